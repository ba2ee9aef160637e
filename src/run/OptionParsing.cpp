/*
 * Turns a command line into options and arguments with getopt_long, then applies those that are
 * model options to the parameters. The model options' specs are made from the parameter
 * description, and each one's code carries its index there. That code is the link back:
 * parseCommandLine reports it, modelOptionOf turns it into the option's name, and
 * applyModelOptions uses the name to set the value. getopt_long keeps its state in globals, so two
 * command lines cannot be read at the same time.
 */
#include "run/OptionParsing.h"

#include <getopt.h>

#include <cstddef>

#include "io/MessageText.h"
#include "run/CommandLine.h"
#include "run/ParameterDescription.h"

namespace vialpolicy {

namespace {

// Only the first two characters count: "-5", "-.5" and also "-5x" are taken as numbers, while "-"
// and "-j" are not. A short option that is a digit could therefore not be recognised.
bool isNegativeNumber(std::string_view word) {
    return word.size() >= 2 && word[0] == '-' && ((word[1] >= '0' && word[1] <= '9') || word[1] == '.');
}

}  // namespace

bool parseCommandLine(int argc, const char* const* argv, const std::vector<OptionSpec>& specs,
                      ParsedCommandLine& parsed, std::string* err) {
    parsed = ParsedCommandLine{};
    // getopt_long takes every word that begins with "-" for options; a
    // negative number is shown to it behind a shield that does not, and
    // taken back from behind it.
    std::vector<std::string> words(argv, argv + argc);
    // Sized once and never grown, because pointers into these strings are handed to getopt_long.
    // An empty entry means that the word was not shielded.
    std::vector<std::string> shields(words.size());
    std::vector<char*> pointers;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && isNegativeNumber(words[i])) {
            shields[i] = "shielded";
            pointers.push_back(shields[i].data());
        } else {
            pointers.push_back(words[i].data());
        }
    }
    // getopt_long expects the null pointer that ends a real argv.
    pointers.push_back(nullptr);
    // Compares addresses, not characters, so a word the user really wrote as "shielded" is not
    // mistaken for a shield. It also works after a shield was taken as an option's value: in
    // "--jobs -5" optarg points at the shield and "-5" is returned.
    const auto original = [&](const char* text) -> std::string {
        for (std::size_t i = 0; i < shields.size(); ++i) {
            if (!shields[i].empty() && text == shields[i].data()) {
                return words[i];
            }
        }
        return text;
    };

    // "-" first: every argument comes back in its place (as code 1); ":"
    // next: a missing value comes back as ':', not as an unknown option.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
    for (const OptionSpec& spec : specs) {
        if (spec.shortName != 0) {
            shortOptions += spec.shortName;
            if (spec.takesValue) {
                shortOptions += ':';
            }
        }
        longOptions.push_back(option{spec.name.c_str(), spec.takesValue ? required_argument : no_argument, nullptr,
                                     spec.code});
    }
    // The all-zero record marks the end of the list for getopt_long.
    longOptions.push_back(option{nullptr, 0, nullptr, 0});

    // Keeps getopt_long from printing messages of its own; the fault goes to *err instead.
    opterr = 0;
    optind = 0;  // start afresh: another command line may have been read before
    const int count = static_cast<int>(words.size());
    for (;;) {
        int index = -1;
        const int code = getopt_long(count, pointers.data(), shortOptions.c_str(), longOptions.data(), &index);
        if (code == -1) {
            break;
        }
        // The word that held the option, for messages.
        const std::string last = optind >= 1 && optind <= count ? original(pointers[optind - 1]) : std::string();
        if (code == 1) {
            parsed.arguments.push_back(original(optarg));
            continue;
        }
        if (code == '?' || code == ':') {
            std::string word = last;
            // optopt holds the letter of a short option. For a long one it is 0 when unknown, or
            // the spec's code, above 255, when the value is missing; the word itself is then
            // shown, cut at "=" so that "--jbos=2" is reported as "--jbos".
            if (optopt != 0 && optopt < 256) {
                word = std::string("-") + static_cast<char>(optopt);
            } else if (const std::size_t equals = word.find('='); equals != std::string::npos) {
                word.erase(equals);
            }
            *err = code == '?' ? "unknown option " + printableText(word) : printableText(word) + " needs a value";
            return false;
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : specs) {
            // A long option comes back as its spec's code, a short one as its letter. Codes above
            // 255 keep the two apart.
            if (candidate.code == code || (candidate.shortName != 0 && candidate.shortName == code)) {
                spec = &candidate;
            }
        }
        if (spec == nullptr) {
            *err = "unknown option " + printableText(last);
            return false;
        }
        // index is set only for a long option. A shortened "--jo" is recorded under its full name
        // "--jobs".
        const std::string word = index >= 0 ? "--" + spec->name : std::string("-") + spec->shortName;
        parsed.options.push_back(GivenOption{spec->code, word, spec->takesValue ? original(optarg) : std::string()});
    }
    optind = 0;
    return true;
}

// substr(2) drops the leading "--", which getopt_long does not want in a name. With six arguments
// ahead of them, the options' codes start at 1006.
std::vector<OptionSpec> modelOptionSpecs() {
    std::vector<OptionSpec> specs;
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        specs.push_back(OptionSpec{std::string(parameterDescriptions[p].option.substr(2)), 0, true,
                                   modelOptionCode + static_cast<int>(p)});
    }
    return specs;
}

// Codes of other options give an empty name and are skipped. The list of names given lives across
// the whole loop, so that a repeat can be noticed. Nothing is rolled back when an option is
// refused.
bool applyModelOptions(const ParsedCommandLine& parsed, ModelParameters& params, std::string* err) {
    std::vector<std::string> given;
    for (const GivenOption& option : parsed.options) {
        const std::string_view name = modelOptionOf(option.code);
        if (!name.empty() && !applyModelOption(name, option.value, params, &given, err)) {
            return false;
        }
    }
    return true;
}

// The bounds are compared as signed numbers, because a code below 1000 makes p negative. 1005
// would be an argument and gives an empty name; 1006 gives the first option.
std::string_view modelOptionOf(int code) {
    const int p = code - modelOptionCode;
    if (p < static_cast<int>(positionalParameterCount) || p >= static_cast<int>(parameterDescriptions.size())) {
        return {};
    }
    return parameterDescriptions[static_cast<std::size_t>(p)].option;
}

}  // namespace vialpolicy
