#include "run/CommandLine.h"

#include <algorithm>

#include "io/MessageText.h"
#include "io/NumberText.h"
#include "results/ResultFiles.h"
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
    for (std::size_t p = 0; p < positionalParameterCount; ++p) {
        parameterDescriptions[p].read(texts[p], params, nullptr);
    }
    // The options keep the model's defaults, which are their descriptions'
    // (the tests hold the two together).
    return params;
}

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
        given->emplace_back(option);
    }
    std::string accepted;
    if (!entry->read(value, params, &accepted)) {
        *err = std::string(option) + " takes " + accepted + "; read: " + printableText(value);
        return false;
    }
    return true;
}

bool readModelOptions(int count, const char* const* words, ModelParameters& params, std::string* err,
                      CommandLineFault* fault) {
    // The words after the seventh, read as the other programs read theirs:
    // the options by the one parser; other words, "-h" among them, are
    // ignored, as they always were, but an option given after "--" is not.
    std::vector<const char*> all{programName};
    all.insert(all.end(), words, words + std::max(count, 0));
    ParsedCommandLine parsed;
    const bool read = parseCommandLine(static_cast<int>(all.size()), all.data(), modelOptionSpecs(), parsed, err,
                                       DashWords::arguments);
    if (read) {
        parsed.fault = CommandLineFault::refusedValue;  // the fault of what follows, if any
    }
    std::optional<std::string> ignored;
    const bool done = read && !(ignored = findIgnoredOption(parsed, 0)) && applyModelOptions(parsed, params, err);
    if (ignored) {
        *err = *ignored;
    }
    if (fault != nullptr) {
        *fault = done ? CommandLineFault::none : parsed.fault;
    }
    return done;
}

std::optional<std::string> findMisplacedOption(int argc, const char* const* argv) {
    for (int p = 1; p < std::min(argc, 8); ++p) {
        // One of the model's options, shortened or not, or --help or --version.
        const std::string_view word = argv[p];
        const std::string_view name = word.substr(0, word.find('='));
        if (name == "--help" || name == "--version" || !optionsNamedBy(word, modelOptionSpecs()).empty()) {
            return std::string(name) + " is an option, given as argument " + std::to_string(p) +
                   ": options go after the seven arguments";
        }
    }
    return std::nullopt;
}

}  // namespace vialpolicy
