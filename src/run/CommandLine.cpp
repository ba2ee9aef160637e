#include "run/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <type_traits>

#include "model/ArrivalProfile.h"
#include "io/MessageText.h"
#include "policy/ModelEvaluation.h"
#include "io/NumberText.h"
#include "run/ArgumentConversion.h"
#include "run/OptionParsing.h"
#include "run/ParameterDescription.h"
#include "run/SlotProbabilityFault.h"
#include "system/MemoryBudget.h"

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
    out << "\n"
           "Files: OptimalClose.CSV ExpectedVaccinations.CSV GreedyExpectedVaccinations.CSV\n"
           "       ExpectedOpen.CSV GreedyExpectedOpen.CSV\n"
           "Exit status: 0 success, 1 a file could not be written or not enough memory,\n"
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

bool readModelOptions(int count, const char* const* words, ModelParameters& params, std::string* err) {
    // The words after the seventh, read as the other programs read theirs:
    // the options by the one parser; other words, "-h" among them, are
    // ignored, as they always were, but an option given after "--" is not.
    std::vector<const char*> all{programName};
    all.insert(all.end(), words, words + std::max(count, 0));
    ParsedCommandLine parsed;
    if (!parseCommandLine(static_cast<int>(all.size()), all.data(), modelOptionSpecs(), parsed, err,
                          DashWords::arguments)) {
        return false;
    }
    if (const std::optional<std::string> ignored = findIgnoredOption(parsed, 0)) {
        *err = *ignored;
        return false;
    }
    return applyModelOptions(parsed, params, err);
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

namespace {

// A fault of argument K, called by its description's meaning.
ArgumentFault fault(int position, const std::string& value, const std::string& accepted) {
    return ArgumentFault{position, std::string(positionalParameter(position).meaning), value, accepted, {}, 0};
}

// Argument K's least value, from its description: "0 or more".
bool belowLeast(int position, double value) { return value < positionalParameter(position).minimum; }
std::string fromLeast(int position) {
    return std::to_string(static_cast<long long>(positionalParameter(position).minimum)) + " or more";
}

template <typename Number>
std::string text(Number value) {
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) {
            return "a number double precision cannot hold";
        }
    }
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

}  // namespace

std::string describeArgumentFault(std::string_view program, const ArgumentFault& fault) {
    std::ostringstream line;
    line << program << ": ";
    if (fault.position != 0) {
        line << "argument " << fault.position << " (" << fault.meaning << ") is read as " << fault.value;
    } else {
        for (std::size_t i = 0; i < fault.options.size(); ++i) {
            line << (i == 0 ? "" : " and ") << fault.options[i];
        }
        if (fault.session != 0) {
            line << " takes the " << fault.meaning << " of session " << fault.session << " to " << fault.value;
        } else {
            line << " (" << fault.meaning << ") " << fault.value;
        }
    }
    line << "; accepted: " << fault.accepted;
    return line.str();
}

namespace {

// Visiting this many sessions takes a few milliseconds.
constexpr std::int32_t sessionsVisitedWhateverTheMemory = 1 << 20;

}  // namespace

std::optional<ArgumentFault> findArgumentFault(const ModelParameters& params) {
    const std::int32_t T = params.Nses;
    const std::int32_t N = params.Timeslot;
    // Each argument's own least value is its description's; the bounds
    // between arguments follow.
    if (belowLeast(1, T)) {
        return fault(1, text(T), fromLeast(1));
    }
    if (!std::isfinite(params.TDem) || belowLeast(2, params.TDem)) {
        return fault(2, text(params.TDem), "a finite number, " + fromLeast(2));
    }
    if (belowLeast(3, params.IInv)) {
        return fault(3, text(params.IInv), fromLeast(3));
    }
    if (belowLeast(4, params.VSize)) {
        return fault(4, text(params.VSize), fromLeast(4));
    }
    if (belowLeast(5, N)) {
        return fault(5, text(N), fromLeast(5));
    }
    if (params.hhat < 0 || params.hhat > N) {
        return fault(6, text(params.hhat), "0 to the slots per session, " + text(N));
    }
    if (T >= 1 && N == 0) {
        return fault(5, text(N), "1 or more when there is a session");
    }
    if (!params.sessionDemand.empty()) {
        ArgumentFault list;
        list.options = {"--session-demand"};
        list.meaning = "session demand";
        if (params.rateRatio != 1.0) {
            list.value = "is given with --demand-ratio " + text(params.rateRatio);
            list.accepted = "--demand-ratio 1 or none (both describe the spread of the demand)";
            return list;
        }
        if (params.sessionDemand.size() != static_cast<std::size_t>(T)) {
            list.value = "has " + text(params.sessionDemand.size()) + " numbers";
            list.accepted = "one number per session, " + text(T);
            return list;
        }
    }

    // The probabilities are checked session by session, in time that grows
    // with the horizon: two billion sessions of a demand ratio take seconds.
    // A horizon that long whose tables cannot fit in the memory the process
    // may use is refused for that before anything is made, by every run, so
    // its sessions are not visited here.
    if (T > sessionsVisitedWhateverTheMemory && !fitsInMemory(bytesBeforeKernels(params, 1))) {
        return std::nullopt;
    }
    return findSlotProbabilityFault(params);
}

}  // namespace vialpolicy
