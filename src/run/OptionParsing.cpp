#include "run/OptionParsing.h"

#include <getopt.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "io/MessageText.h"
#include "io/NameLikeness.h"
#include "run/CommandLine.h"
#include "run/ParameterDescription.h"

namespace vialpolicy {

namespace {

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

// A letter of the Latin alphabet.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The dashes a word processor or a web page puts in place of "-" or "--":
// the hyphen, non-breaking hyphen, figure dash, en dash, em dash,
// horizontal bar (U+2010 to U+2015) and the minus sign (U+2212), in UTF-8.
std::size_t typographicDashLength(std::string_view word) {
    if (word.size() >= 3 && static_cast<unsigned char>(word[0]) == 0xe2) {
        const auto second = static_cast<unsigned char>(word[1]);
        const auto third = static_cast<unsigned char>(word[2]);
        if ((second == 0x80 && third >= 0x90 && third <= 0x95) || (second == 0x88 && third == 0x92)) {
            return 3;
        }
    }
    return 0;
}

// The name a word written like an option gives, without its dashes and its
// "=VALUE": "-keep-open" and "—keep-open=3" give "keep-open"; empty for a
// word that is not written like one. A word is, when it begins with one
// "-" or with typographic dashes, then a letter, and holds only letters,
// digits, "-" and "_" up to an "=": "-5" is a number, "-o/" a prefix and
// "-x.csv" a file name.
std::string_view optionLikeName(std::string_view word) {
    std::size_t start = 0;
    bool typographic = false;
    for (std::size_t length = typographicDashLength(word); length != 0;
         length = typographicDashLength(word.substr(start))) {
        start += length;
        typographic = true;
    }
    if (!typographic) {
        if (word.size() < 2 || word[0] != '-' || word[1] == '-') {
            return {};
        }
        start = 1;
    }
    const std::string_view name = word.substr(start, word.find('=') == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : word.find('=') - start);
    if (name.empty() || !isLetter(name[0])) {
        return {};
    }
    for (const char c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_') {
            return {};
        }
    }
    return name;
}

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
    // "-rules" for "--rules": taken aside as a word, to be refused with the
    // option it names rather than read as a cluster of letters.
    if (const std::string_view name = optionLikeName(word);
        !name.empty() && !optionsNamedBy("--" + std::string(name), specs).empty()) {
        return true;
    }
    const bool number = (word[1] >= '0' && word[1] <= '9') || word[1] == '.';
    const bool cluster = std::all_of(word.begin() + 1, word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    return number || !cluster || dashWords == DashWords::arguments;
}

// A word written like an option with one "-" or a dash: its refusal, and
// whether that names what the user meant (the option it resembles, or
// that "--" is two hyphens) rather than calling it unknown.
struct DashedWordFault {
    std::string line;
    bool namesMeant = false;
};

std::optional<DashedWordFault> dashedWordFault(std::string_view word, const std::vector<OptionSpec>& specs) {
    const std::string_view name = optionLikeName(word);
    if (name.empty()) {
        return std::nullopt;
    }
    const std::string_view written = word.substr(0, word.find('='));
    const std::vector<const OptionSpec*> named = optionsNamedBy("--" + std::string(name), specs);
    std::string meant = named.size() == 1 ? "--" + named[0]->name : resemblingOption(name, specs);
    const bool typographic = typographicDashLength(word) != 0;
    if (meant.empty() && !typographic) {
        return DashedWordFault{"unknown option " + printableText(written), false};
    }
    std::string line = printableText(written) + " is not an option: an option begins with two hyphens \"--\"";
    if (typographic) {
        line += ", not a dash (a word processor may have joined them)";
    }
    return DashedWordFault{meant.empty() ? line : line + ": " + meant, true};
}

// The option an unknown "--name" resembles, as "--option"; empty when none.
std::string meantOption(std::string_view word, const std::vector<OptionSpec>& specs) {
    const std::string_view written = word.substr(0, word.find('='));
    if (written.size() > 2 && written.substr(0, 2) == "--") {
        return resemblingOption(written.substr(2), specs);
    }
    return {};
}

}  // namespace

std::string resemblingOption(std::string_view name, const std::vector<OptionSpec>& specs) {
    // The same letters but for case and punctuation ("keep_open"), else the
    // one option within two slips of typing ("retrun-probability"); a name
    // of a few letters resembles too much to suggest anything.
    const std::string key = letterKey(name);
    if (key.size() < 4) {
        return {};
    }
    for (const OptionSpec& spec : specs) {
        if (letterKey(spec.name) == key) {
            return "--" + spec.name;
        }
    }
    const OptionSpec* closest = nullptr;
    for (const OptionSpec& spec : specs) {
        if (editDistance(key, letterKey(spec.name)) <= 2) {
            if (closest != nullptr) {
                return {};
            }
            closest = &spec;
        }
    }
    return closest != nullptr ? "--" + closest->name : std::string();
}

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
                if (code == '?') {
                    *err = unknownOption(word, specs);
                    parsed.fault = meantOption(word, specs).empty() ? CommandLineFault::unknownOption
                                                                    : CommandLineFault::misspeltOption;
                } else {
                    parsed.fault = CommandLineFault::missingValue;
                    *err = printableText(word) + " needs a value";
                }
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
            *err = unknownOption(last, specs);
            parsed.fault = meantOption(last, specs).empty() ? CommandLineFault::unknownOption
                                                            : CommandLineFault::misspeltOption;
            return false;
        }
        const std::string word = index >= 0 ? "--" + spec->name : std::string("-") + spec->shortName;
        parsed.options.push_back(GivenOption{spec->code, word, spec->takesValue ? original(optarg) : std::string()});
    }
    optind = 0;
    // A word written like an option but with one "-" or a typographic dash
    // is no argument the user meant: read as one, it would be ignored or
    // taken for a number, and the option it was meant to be would be lost.
    for (std::size_t i = 0; i < std::min(parsed.endOfOptions, parsed.arguments.size()); ++i) {
        if (const std::optional<std::string> fault = findDashedWord(parsed.arguments[i], specs)) {
            *err = *fault;
            parsed.fault = dashedWordFault(parsed.arguments[i], specs)->namesMeant ? CommandLineFault::misspeltOption
                                                                                    : CommandLineFault::unknownOption;
            return false;
        }
    }
    return true;
}

std::optional<std::string> findDashedWord(std::string_view word, const std::vector<OptionSpec>& specs) {
    if (std::optional<DashedWordFault> fault = dashedWordFault(word, specs)) {
        return std::move(fault->line);
    }
    return std::nullopt;
}

std::string unknownOption(std::string_view word, const std::vector<OptionSpec>& specs) {
    std::string line = "unknown option " + printableText(word.substr(0, word.find('=')));
    if (const std::string meant = meantOption(word, specs); !meant.empty()) {
        line += ": did you mean " + meant + "?";
    }
    return line;
}

bool namesTheOptionMeant(CommandLineFault fault) { return fault == CommandLineFault::misspeltOption; }

bool commandLineFaultWantsUsage(CommandLineFault fault) {
    return fault == CommandLineFault::unknownOption || fault == CommandLineFault::ambiguousOption;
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

OptionSpec quietOptionSpec() { return OptionSpec{"quiet", 0, false, quietOptionCode}; }

OptionSpec targetShareOptionSpec() { return OptionSpec{"target-share", 0, true, targetShareOptionCode}; }

bool quietGiven(const ParsedCommandLine& parsed) {
    return std::any_of(parsed.options.begin(), parsed.options.end(),
                       [](const GivenOption& option) { return option.code == quietOptionCode; });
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
