#include "run/OptionParsing.h"

#include <getopt.h>

#include <algorithm>
#include <cstddef>

#include "io/MessageText.h"
#include "run/CommandLine.h"
#include "run/ParameterDescription.h"

namespace vialpolicy {

namespace {

// A word that begins with one "-" is an option where it can be one: when
// it begins with a short option's letter ("-j2"), or, unless such words
// are taken as arguments, could be a cluster of them ("-x", refused as
// unknown). Any other such word is an argument: "-5" a number, "-o/" a
// prefix, as the calculator reads them.
bool isArgumentWord(std::string_view word, const std::vector<OptionSpec>& specs, DashWords dashWords) {
    if (word.size() < 2 || word[0] != '-' || word[1] == '-') {
        return false;
    }
    for (const OptionSpec& spec : specs) {
        if (spec.shortName != 0 && spec.shortName == word[1]) {
            return false;
        }
    }
    const bool number = (word[1] >= '0' && word[1] <= '9') || word[1] == '.';
    const bool cluster = std::all_of(word.begin() + 1, word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    return number || !cluster || dashWords == DashWords::arguments;
}

// The options a word of several that begins with "--" names: "--s" may
// be "--shard" or "--seed", empty: none.
std::string ambiguity(std::string_view word, const std::vector<OptionSpec>& specs) {
    const std::vector<const OptionSpec*> named = optionsNamedBy(word, specs);
    std::string candidates;
    for (std::size_t i = 0; named.size() >= 2 && i < named.size(); ++i) {
        candidates += (i == 0 ? "--" : ", --") + named[i]->name;
    }
    return candidates;
}

}  // namespace

std::vector<const OptionSpec*> optionsNamedBy(std::string_view word, const std::vector<OptionSpec>& specs) {
    std::vector<const OptionSpec*> named;
    if (word.size() <= 2 || word.substr(0, 2) != "--") {
        return named;
    }
    const std::string_view name = word.substr(2, word.find('=') - 2);
    if (name.empty()) {
        return named;
    }
    for (const OptionSpec& spec : specs) {
        if (spec.name == name) {
            return {&spec};
        }
        if (spec.name.compare(0, name.size(), name) == 0) {
            named.push_back(&spec);
        }
    }
    return named;
}

bool parseCommandLine(int argc, const char* const* argv, const std::vector<OptionSpec>& specs,
                      ParsedCommandLine& parsed, std::string* err, DashWords dashWords) {
    parsed = ParsedCommandLine{};
    // getopt_long takes every word that begins with "-" for options; an
    // argument that does (a negative number, a prefix "-o/") is shown to it
    // behind a shield that does not, and taken back from behind it.
    std::vector<std::string> words(argv, argv + argc);
    std::vector<std::string> shields(words.size());
    std::vector<char*> pointers;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && isArgumentWord(words[i], specs, dashWords)) {
            shields[i] = "shielded";
            pointers.push_back(shields[i].data());
        } else {
            pointers.push_back(words[i].data());
        }
    }
    pointers.push_back(nullptr);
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
    longOptions.push_back(option{nullptr, 0, nullptr, 0});

    opterr = 0;
    optind = 0;  // start afresh: another command line may have been read before
    const int count = static_cast<int>(words.size());
    for (;;) {
        int index = -1;
        const int code = getopt_long(count, pointers.data(), shortOptions.c_str(), longOptions.data(), &index);
        if (code == -1) {
            // "--" ends the options: every word after it is an argument.
            parsed.endOfOptions = parsed.arguments.size();
            for (int i = optind; i < count; ++i) {
                parsed.arguments.push_back(original(pointers[static_cast<std::size_t>(i)]));
            }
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
            if (optopt != 0 && optopt < 256) {
                word = std::string("-") + static_cast<char>(optopt);
            } else if (const std::size_t equals = word.find('='); equals != std::string::npos) {
                word.erase(equals);
            }
            if (const std::string candidates = ambiguity(word, specs); code == '?' && !candidates.empty()) {
                parsed.fault = CommandLineFault::ambiguousOption;
                *err = "option " + printableText(word) + " is ambiguous: it may be " + candidates;
            } else {
                parsed.fault = code == '?' ? CommandLineFault::unknownOption : CommandLineFault::missingValue;
                *err = code == '?' ? "unknown option " + printableText(word) : printableText(word) + " needs a value";
            }
            return false;
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : specs) {
            if (candidate.code == code || (candidate.shortName != 0 && candidate.shortName == code)) {
                spec = &candidate;
            }
        }
        if (spec == nullptr) {
            parsed.fault = CommandLineFault::unknownOption;
            *err = "unknown option " + printableText(last);
            return false;
        }
        const std::string word = index >= 0 ? "--" + spec->name : std::string("-") + spec->shortName;
        parsed.options.push_back(GivenOption{spec->code, word, spec->takesValue ? original(optarg) : std::string()});
    }
    optind = 0;
    return true;
}

std::optional<std::string> findIgnoredOption(const ParsedCommandLine& parsed, std::size_t taken) {
    for (std::size_t i = std::max(taken, parsed.endOfOptions); i < parsed.arguments.size(); ++i) {
        if (parsed.arguments[i].substr(0, 2) == "--") {
            return printableText(parsed.arguments[i]) + " comes after \"--\", which ends the options, and would " +
                   "be ignored: give the options before \"--\"";
        }
    }
    return std::nullopt;
}

std::vector<OptionSpec> modelOptionSpecs() {
    std::vector<OptionSpec> specs;
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        specs.push_back(OptionSpec{std::string(parameterDescriptions[p].option.substr(2)), 0, true,
                                   modelOptionCode + static_cast<int>(p)});
    }
    return specs;
}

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

std::string_view modelOptionOf(int code) {
    const int p = code - modelOptionCode;
    if (p < static_cast<int>(positionalParameterCount) || p >= static_cast<int>(parameterDescriptions.size())) {
        return {};
    }
    return parameterDescriptions[static_cast<std::size_t>(p)].option;
}

}  // namespace vialpolicy
