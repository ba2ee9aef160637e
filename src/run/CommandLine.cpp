/*
 * Turns the words of a command line into model parameters and the calculator's own options, and
 * writes the usage text. separateEndOfOptions and findMisplacedOption look at the seven argument
 * places, convertArguments reads the parameters from them, and readModelOptions handles the words
 * that follow. convertArguments starts from fresh defaults while readModelOptions changes the
 * parameters it is handed, so the arguments must be converted first. Refusals are returned as text
 * for the caller to show.
 */
#include "run/CommandLine.h"

#include <algorithm>

#include "io/MessageText.h"
#include "io/NumberText.h"
#include "results/ResultFiles.h"
#include "results/VialsToOrder.h"
#include "run/ArgumentConversion.h"
#include "run/OptionParsing.h"
#include "run/ParameterDescription.h"

namespace vialpolicy {

void writeUsage(std::ostream& out) {
    out << "usage: vialpolicy " << argumentSynopsis() << " PREFIX [OPTION]...\n"
           "\n"
           "Evaluates, for a clinic giving doses from multi-dose vials, the optimal policy\n"
           "(open a new vial for a late patient, or close for the rest of the session)\n"
           "against the greedy one (always open), and writes five CSV tables.\n"
           "\n";
    writeArgumentHelp(out);
    out << "  PREFIX         put in front of each result file name; end it with / to\n"
           "                 name a folder (the folder must exist), or give \"\" for none\n"
           "\n"
           "Options, after the seven arguments, as --name VALUE or --name=VALUE, each once:\n";
    writeModelOptionHelp(out);
    out << "  --target-share=S\n"
           "      once the files are written, say how many vials to order: the smallest\n"
           "      stocks whose expected vaccinations, as the files write them, reach the\n"
           "      share S (above 0, at most 1) of DEMAND, for each policy\n"
           "  --quiet\n"
           "      show no progress: nothing on standard output but what --target-share\n"
           "      says; faults on standard error\n";
    // The names come from resultFileNames, so the help follows that list.
    std::string files = "Files:";
    for (const std::string_view name : resultFileNames) {
        files.append(" ").append(name);
    }
    out << "\n" << wrappedText(files, 80, 7)
        << "Exit status: 0 success, 1 a file could not be written or not enough memory,\n"
           "             2 wrong arguments.\n"
           "\n"
           "example: vialpolicy 10 100 20 10 20 2 out/\n";
}

// There is no count to check against: words must point to at least as many entries as
// ArgumentTexts holds.
ArgumentTexts copyArgumentTexts(const char* const* words) {
    ArgumentTexts texts;
    std::copy(words, words + texts.size(), texts.begin());
    return texts;
}

ArgumentTexts copyArgumentTexts(const std::string* words) {
    ArgumentTexts texts;
    std::copy(words, words + texts.size(), texts.begin());
    return texts;
}

ModelParameters convertArguments(const ArgumentTexts& texts) {
    ModelParameters params;
    // The positional parameters stand first in parameterDescriptions, so p indexes both arrays;
    // the result prefix is not a parameter and is not read here. What read returns is not looked
    // at: ranges are the business of findArgumentFault.
    for (std::size_t p = 0; p < positionalParameterCount; ++p) {
        parameterDescriptions[p].read(texts[p], params, nullptr);
    }
    // The options keep the model's defaults, which are their descriptions'
    // (the tests hold the two together).
    return params;
}

// given carries the option names seen so far from call to call; with a null given, repeats are not
// noticed.
bool applyModelOption(std::string_view option, std::string_view value, ModelParameters& params,
                      std::vector<std::string>* given, std::string* err) {
    const ParameterDescription* entry = findParameterByOption(option);
    if (entry == nullptr) {
        *err = "unknown option " + printableText(option);
        return false;
    }
    if (given != nullptr) {
        if (std::find(given->begin(), given->end(), option) != given->end()) {
            *err = std::string(option) + " is given twice";
            return false;
        }
        // Noted before the value is read, so an option whose value is refused still counts as
        // given.
        given->emplace_back(option);
    }
    std::string accepted;
    if (!entry->read(value, params, &accepted)) {
        *err = std::string(option) + " takes " + accepted + "; read: " + echoedValue(value);
        return false;
    }
    return true;
}

bool readModelOptions(int count, const char* const* words, ModelParameters& params, std::string* err,
                      CommandLineFault* fault, bool afterEndOfOptions, CalculatorOptions* calculator) {
    // The words after the seventh, read as the other programs read theirs:
    // the options by the one parser; other words are ignored, as they always
    // were, but not an option given after "--", nor a word written like an
    // option with one "-" or a dash.
    std::vector<const char*> all{programName};
    // Puts the end-of-options mark back in front of the words, so that the parser knows they came
    // after it.
    if (afterEndOfOptions) {
        all.push_back("--");
    }
    // A negative count is taken as no words; it would otherwise put the end of the range before
    // its start.
    all.insert(all.end(), words, words + std::max(count, 0));
    ParsedCommandLine parsed;
    std::vector<OptionSpec> specs = modelOptionSpecs();
    // --quiet and --target-share are offered only to a caller that passes calculator; for others
    // the parser gets the model's options alone.
    if (calculator != nullptr) {
        specs.push_back(quietOptionSpec());
        specs.push_back(targetShareOptionSpec());
    }
    const bool read =
        parseCommandLine(static_cast<int>(all.size()), all.data(), specs, parsed, err, DashWords::arguments);
    // Copied before the result is tested, so that the caller learns the kind of fault when parsing
    // fails too.
    if (fault != nullptr) {
        *fault = parsed.fault;
    }
    if (!read) {
        return false;
    }
    if (fault != nullptr) {
        *fault = CommandLineFault::refusedValue;  // the fault of what follows, if any
    }
    if (calculator != nullptr) {
        calculator->quiet = quietGiven(parsed);
        for (const GivenOption& option : parsed.options) {
            if (option.code != targetShareOptionCode) {
                continue;
            }
            std::string accepted;
            // An empty targetShare stands for "not given yet". This works because readTargetShare
            // refuses an empty text, but the caller must hand in calculator with the field empty,
            // or the first --target-share is reported as a repeat.
            if (!calculator->targetShare.empty()) {
                *err = "--target-share is given twice";
                return false;
            }
            if (!readTargetShare(option.value, &accepted)) {
                *err = "--target-share takes " + accepted + "; read: " + echoedValue(option.value);
                return false;
            }
            // The text is kept as typed, not as a double, because the comparison with the target
            // is made in decimal digits.
            calculator->targetShare = option.value;
        }
    }
    // Comes before applyModelOptions, so params is still unchanged when this refuses the line;
    // calculator may already be filled in.
    if (const std::optional<std::string> ignored = findIgnoredOption(parsed, 0)) {
        *err = *ignored;
        return false;
    }
    if (!applyModelOptions(parsed, params, err)) {
        return false;
    }
    // Cleared only here, after the last step that can refuse, so each earlier return leaves a
    // fault set.
    if (fault != nullptr) {
        *fault = CommandLineFault::none;
    }
    return true;
}

CalculatorWords separateEndOfOptions(int argc, const char* const* argv) {
    CalculatorWords words;
    words.words.assign(argv, argv + std::max(argc, 0));
    // Without a "--" among the argument places this stays at the number of words, one past the
    // last.
    words.endOfOptions = static_cast<int>(words.words.size());
    // Index 0 is the program, and 1 to 7 are the argument places; a later "--" is left in the
    // list.
    for (int p = 1; p < std::min(argc, 8); ++p) {
        if (std::string_view(argv[p]) == "--") {
            // The words behind it move down one place: in "vialpolicy -- 10 100" the 10 becomes
            // word 1 and endOfOptions is 1. Words from that index on came after the mark. The loop
            // must stop here, since p indexes argv, which no longer lines up with the shortened
            // list.
            words.words.erase(words.words.begin() + p);
            words.endOfOptions = p;
            break;
        }
    }
    return words;
}

// An option in an argument place would otherwise be taken for a number, and a text that does not
// begin with one converts to zero.
std::optional<std::string> findMisplacedOption(int argc, const char* const* argv) {
    for (int p = 1; p < std::min(argc, 8); ++p) {
        // One of the model's options, shortened or not, or --help or --version.
        const std::string_view word = argv[p];
        // Without "=" find gives npos and the whole word is the name. The message shows the name
        // alone, so "--quiet" in front of the numbers is reported as argument 1.
        const std::string_view name = word.substr(0, word.find('='));
        std::vector<OptionSpec> specs = modelOptionSpecs();
        specs.push_back(quietOptionSpec());
        specs.push_back(targetShareOptionSpec());
        if (name == "--help" || name == "--version" || !optionsNamedBy(word, specs).empty()) {
            return std::string(name) + " is an option, given as argument " + std::to_string(p) +
                   ": options go after the seven arguments";
        }
    }
    return std::nullopt;
}

}  // namespace vialpolicy
