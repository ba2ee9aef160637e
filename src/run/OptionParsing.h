// The command lines of the programs that take options, read by getopt_long
// as users expect: "-j 2", "-j2", "--jobs=2" and "--jobs 2" are one option,
// options and arguments may come in any order, and a long option may be
// shortened to any prefix that names only it. A word that is a negative
// number ("-5", "-.5") is an argument, not an option, so that a refusal
// names the argument it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/ModelParameters.h"

namespace vialpolicy {

struct OptionSpec {
    std::string name;   // the long name, without "--": "jobs"
    char shortName;     // 'j', or 0 for none
    bool takesValue;
    int code;           // what the option is reported as; above 255
};

struct GivenOption {
    int code;
    std::string word;   // as written for a message: "--jobs", "-j"
    std::string value;  // empty when the option takes none
};

struct ParsedCommandLine {
    std::vector<GivenOption> options;    // in the order given
    std::vector<std::string> arguments;  // every other word, in order
};

// Reads words 1 to argc-1. False, with *err one line without the program's
// name ("unknown option --jbos", "--jobs needs a value"), when a word is not
// one of the options or an option's value is missing.
bool parseCommandLine(int argc, const char* const* argv, const std::vector<OptionSpec>& specs,
                      ParsedCommandLine& parsed, std::string* err);

// The parameter description's model options as option specs, each with the
// code modelOptionCode + its index in the description.
inline constexpr int modelOptionCode = 1000;
std::vector<OptionSpec> modelOptionSpecs();

// The description's option ("--demand-ratio") of a code of modelOptionSpecs;
// empty for another code.
std::string_view modelOptionOf(int code);

// Applies every model option among the parsed ones, in order, each given
// once; false with *err at the first not accepted.
bool applyModelOptions(const ParsedCommandLine& parsed, ModelParameters& params, std::string* err);

}  // namespace vialpolicy
