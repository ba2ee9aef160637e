// The calculator's command line: the seven positional arguments and their
// conversion into the model's parameters, and the options after them.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Version.h"
#include "model/ModelParameters.h"
#include "run/OptionParsing.h"
#include "run/ParameterDescription.h"

namespace vialpolicy {

inline constexpr const char* programName = "vialpolicy";

// Arguments 1 to 6 are copied into these texts first (the copies strNses,
// strTDem, strIInv, strVSize, strTimeslot and strhhat), then converted in
// order: the text of argument K is element K - 1, read by the description's
// entry of position K.
using ArgumentTexts = std::array<std::string, positionalParameterCount>;

// Copies the six words that hold arguments 1 to 6 (argv + 1 of a program).
ArgumentTexts copyArgumentTexts(const char* const* words);
ArgumentTexts copyArgumentTexts(const std::string* words);

void writeUsage(std::ostream& out);

// Converts the six model arguments, in order, each as its description says,
// and sets the model's constants to their defaults; the prefix is left empty
// (it is taken only when the result files are written).
ModelParameters convertArguments(const ArgumentTexts& texts);

// The model options after the seven arguments of the calculator, read by
// the parser the other programs use (run/OptionParsing.h): words beginning
// with "--" must be options of the parameter description, each name
// shortened or not, as "--name VALUE" or "--name=VALUE", each given once;
// other words are ignored, but not an option after "--". False, with *err
// set to one line without the program's name, when a word is not such an
// option, is ambiguous, or its value is not accepted; *fault, when not null,
// tells which.
// afterEndOfOptions: the words come after a "--" among the seven arguments,
// so none of them is an option.
// The calculator's options that are not the model's: --quiet (no progress
// line) and --target-share S (the vials to order for that share, said once
// the files are written).
struct CalculatorOptions {
    bool quiet = false;
    std::string targetShare;  // empty: not given
};
// calculator, when not null, receives those options (refused otherwise).
bool readModelOptions(int count, const char* const* words, ModelParameters& params, std::string* err,
                      CommandLineFault* fault = nullptr, bool afterEndOfOptions = false,
                      CalculatorOptions* calculator = nullptr);

// The calculator's words with "--" taken out where it stands among the
// seven arguments: it ends the options there as in the other programs
// (no word after it is an option) and is no argument itself, so that
// "vialpolicy -- -5 ..." reads -5 as SESSIONS. After the seventh argument
// the parser reads "--" itself. endOfOptions: the first word after "--",
// or the number of words when none was taken out.
struct CalculatorWords {
    std::vector<const char*> words;  // argv with "--" taken out
    int endOfOptions = 0;
};
CalculatorWords separateEndOfOptions(int argc, const char* const* argv);

// The first of the seven arguments of the calculator's command line
// (argv[1] to argv[7]) that names an option, "--demand-ratio" or
// "--demand=1.02" (or --help, --version), as one line without the
// program's name; nothing when none is. Read as an argument, such a word
// would run a clinic not asked for.
std::optional<std::string> findMisplacedOption(int argc, const char* const* argv);

// Applies one option of the parameter description ("--demand-ratio") with
// its text; false, with *err set, when either is not accepted. given, when
// not null, holds the options applied so far: each may be given once.
bool applyModelOption(std::string_view option, std::string_view value, ModelParameters& params,
                      std::vector<std::string>* given, std::string* err);

}  // namespace vialpolicy
