// The command lines of the programs that take options, read by getopt_long
// as users expect: "-j 2", "-j2", "--jobs=2" and "--jobs 2" are one option,
// options and arguments may come in any order, and a long option may be
// shortened to any prefix that names only it. A word that is a negative
// number ("-5", "-.5") is an argument, not an option, so that a refusal
// names the argument it holds. The calculator reads the words after its
// seven arguments with the same parser, the other programs every word.
#pragma once

#include <cstddef>
#include <optional>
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

// What a command line was refused for, as the programs decide on it (a
// program shows its usage for a word it does not know as an option): an
// unknown or an ambiguous option, a word meant as an option but written
// otherwise (misspelt, or with one "-" or a dash: the refusal names the
// option meant), an option without its value, or a value or a repetition
// the option does not accept.
enum class CommandLineFault { none, unknownOption, ambiguousOption, misspeltOption, missingValue, refusedValue };

struct ParsedCommandLine {
    CommandLineFault fault = CommandLineFault::none;  // set when parseCommandLine returns false
    std::vector<GivenOption> options;    // in the order given
    std::vector<std::string> arguments;  // every other word, in order
    // The arguments from this one on came after "--" (none did when it is
    // the number of arguments or more).
    std::size_t endOfOptions = static_cast<std::size_t>(-1);
};

// Reads words 1 to argc-1. False, with *err one line without the program's
// name ("unknown option --jbos", "--jobs needs a value", "option --s is
// ambiguous: it may be --seed, --shard"), when a word is not one of the
// options or an option's value is missing. A word that begins with one "-"
// is an option when it begins with a short option's letter, or could be a
// cluster of them ("-x": unknown) unless dashWords says such words are
// arguments; otherwise ("-5", "-o/") it is an argument. "--" ends the
// options, every word after it being an argument. A word before "--"
// written like an option with one "-" or a typographic dash ("-keep-open",
// "—keep-open") is refused (findDashedWord), whatever dashWords says.
enum class DashWords { options, arguments };
bool parseCommandLine(int argc, const char* const* argv, const std::vector<OptionSpec>& specs,
                      ParsedCommandLine& parsed, std::string* err, DashWords dashWords = DashWords::options);

// The options a word names as getopt_long reads it ("--demand=2" the option
// --demand-ratio): its own option where one has that name, else every
// option whose name it begins; none for a word that does not begin with
// "--" and a name.
std::vector<const OptionSpec*> optionsNamedBy(std::string_view word, const std::vector<OptionSpec>& specs);

// The option a name not among the specs resembles ("keep_open", "retrun-
// probability"), as "--keep-open"; empty when none does, or several.
std::string resemblingOption(std::string_view name, const std::vector<OptionSpec>& specs);

// "unknown option WORD", WORD without its "=VALUE", followed by ": did you
// mean --OPTION?" when the name resembles one of the specs.
std::string unknownOption(std::string_view word, const std::vector<OptionSpec>& specs);

// The refusal of a word written like an option with one "-" ("-keep-open",
// "-k") or with typographic dashes ("—keep-open", as a word processor
// writes "--"), naming the option it was likely meant to be; nothing for a
// word that is not written so ("-5", "-o/", "-", "x"). parseCommandLine
// refuses such a word among the arguments before "--".
std::optional<std::string> findDashedWord(std::string_view word, const std::vector<OptionSpec>& specs);

// Whether a refusal of the parser names the option the user likely meant
// (a misspelt or one-dash option): the whole usage would only bury it.
bool namesTheOptionMeant(CommandLineFault fault);

// Whether a refusal of the parser is best followed by the usage: an
// unknown option without a suggestion, or an ambiguous one.
bool commandLineFaultWantsUsage(CommandLineFault fault);

// For a program that ignores the arguments after its first `taken`: the
// first ignored one that begins with "--" (an option given after "--"),
// as one line without the program's name; nothing when there is none. An
// option never goes unread without a word.
std::optional<std::string> findIgnoredOption(const ParsedCommandLine& parsed, std::size_t taken);

// The parameter description's model options as option specs, each with the
// code modelOptionCode + its index in the description.
inline constexpr int modelOptionCode = 1000;
std::vector<OptionSpec> modelOptionSpecs();

// --quiet, which every program takes: no progress shown (and no summary
// printed by the simulator), only the files and the faults.
inline constexpr int quietOptionCode = 999;
OptionSpec quietOptionSpec();
// Whether --quiet is among the parsed options.
bool quietGiven(const ParsedCommandLine& parsed);

// --target-share S, the calculator's and the report's: the vials to order
// for that share of the demand.
inline constexpr int targetShareOptionCode = 998;
OptionSpec targetShareOptionSpec();

// The description's option ("--demand-ratio") of a code of modelOptionSpecs;
// empty for another code.
std::string_view modelOptionOf(int code);

// Applies every model option among the parsed ones, in order, each given
// once; false with *err at the first not accepted.
bool applyModelOptions(const ParsedCommandLine& parsed, ModelParameters& params, std::string* err);

}  // namespace vialpolicy
