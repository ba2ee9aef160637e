/*
 * Takes one simulation from command line to result table. runSimulate drives it:
 * parseSimulateOptions turns the words into a SimulateOptions, with parsePolicy reading the
 * policy. The model options wait in options.model until the positional arguments have become
 * parameters, and choosePolicy then fits the policy to those parameters. The checks run before the
 * costly steps, so bad words, a bad folder or too many horizons are told before the model is
 * evaluated. The table is written before the summary is printed, and the returned status tells
 * refused input from a run that failed.
 */
#include "run/SimulateRun.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "io/FileReplacement.h"
#include "io/MessageText.h"
#include "io/NumberText.h"
#include "io/OutputFolder.h"
#include "policy/InductionDriver.h"
#include "policy/ModelEvaluation.h"
#include "results/SimulationSummary.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/OptionParsing.h"
#include "run/ParameterDescription.h"
#include "run/RunSteps.h"
#include "system/MemoryBudget.h"
#include "system/Workers.h"

namespace vialpolicy {

namespace {

// A decimal number in fixed notation ("0.25", "1", ".5") and nothing else.
bool parseFixed(std::string_view text, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // from_chars stops at the first character it cannot use, so "0.5x" yields 0.5 with end one
    // short of the text, and the comparison below refuses it. "1e-1" fails the same way, since
    // fixed notation stops at the e. It does take "inf" and "nan", so a caller that needs a range
    // must test it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
#else
    // Without floating-point from_chars: strtod, given only what from_chars
    // would take whole (an optional minus, digits and one point, or inf/nan).
    const std::string copy(text);
    // strtod also takes leading blanks, a plus sign, exponents and hexadecimal, which from_chars
    // in fixed notation does not; this filter keeps them out. A misplaced sign as in "1-2" passes
    // here and is caught by the end test.
    const bool plain = !copy.empty() && copy.find_first_not_of("-0123456789.") == std::string::npos;
    const bool special = copy == "inf" || copy == "-inf" || copy == "nan" || copy == "-nan";
    if (!plain && !special) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    // When strtod converts nothing, as for "-" or ".", end stays at the start of the copy and the
    // comparison fails.
    return end == copy.c_str() + copy.size();
#endif
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

}  // namespace

bool parsePolicy(std::string_view text, PolicyChoice& policy) {
    // Filled aside and copied out only at the end, so a refused text leaves the caller's policy as
    // it was.
    PolicyChoice parsed;
    if (text == "optimal") {
        parsed.kind = SimulatedPolicy::Kind::optimal;
    } else if (text == "greedy") {
        parsed.kind = SimulatedPolicy::Kind::greedy;
    } else if (startsWith(text, "last-slot=")) {
        parsed.kind = SimulatedPolicy::Kind::rule;
        parsed.ruleKind = ClinicRule::Kind::lastOpeningSlot;
        // 10 is the length of "last-slot=", so "last-slot=12" leaves "12". The number is not held
        // to a range here, because the range depends on the clinic; choosePolicy checks it.
        if (!readWholeNumber(text.substr(10), parsed.lastSlot)) {
            return false;
        }
    } else if (startsWith(text, "min-use=")) {
        parsed.kind = SimulatedPolicy::Kind::rule;
        parsed.ruleKind = ClinicRule::Kind::minimumUse;
        const std::string_view number = text.substr(8);
        // The range is tested as a negated "inside" rather than as "outside", because parseFixed
        // lets "nan" through and every ordered comparison with NaN is false. Written as fraction <
        // 0 or fraction > 1, the test would accept it.
        if (!parseFixed(number, parsed.fraction) || !(parsed.fraction >= 0.0 && parsed.fraction <= 1.0)) {
            return false;
        }
    } else {
        return false;
    }
    // The whole text is kept, number included, since the summary names the policy by it.
    parsed.name = std::string(text);
    policy = parsed;
    return true;
}

bool parseSimulateOptions(int argc, const char* const* argv, SimulateOptions& options, std::string* err) {
    // Starts from the defaults, so nothing from an earlier use of the same object survives.
    options = SimulateOptions{};
    // Codes from 256 up cannot coincide with the character code of a one-letter option.
    enum Code { horizons = 256, seed, policy, threads };
    std::vector<OptionSpec> specs{{"horizons", 0, true, horizons},
                                  {"seed", 0, true, seed},
                                  {"policy", 0, true, policy},
                                  {"threads", 0, true, threads}};
    const std::vector<OptionSpec> model = modelOptionSpecs();
    // The model options join the same table, so a single pass reads both kinds in any order.
    specs.insert(specs.end(), model.begin(), model.end());
    specs.push_back(quietOptionSpec());
    ParsedCommandLine parsed;
    if (!parseCommandLine(argc, argv, specs, parsed, err)) {
        options.fault = parsed.fault;
        return false;
    }
    // Set before the checks so that each early return below carries it; the last lines clear it
    // once everything has passed.
    options.fault = CommandLineFault::refusedValue;  // the fault of what follows, if any
    options.positional = parsed.arguments;
    std::vector<int> given;
    for (const GivenOption& option : parsed.options) {
        // Repeats are found by code, not by spelling or value: "--seed 1 --seed=1" is refused
        // although both agree. Model options and --quiet fall under the same rule, since they come
        // through this loop too.
        if (std::find(given.begin(), given.end(), option.code) != given.end()) {
            *err = option.word + " is given twice";
            return false;
        }
        given.push_back(option.code);
        const std::string_view value = option.value;
        if (option.code == horizons) {
            // The number must be read before its range is tested; the || order ensures that the
            // comparisons see a value only after a successful read.
            if (!readWholeNumber(value, options.horizons) || options.horizons < 1 || options.horizons > mostHorizons) {
                *err = "--horizons takes a whole number of horizons, 1 to " + std::to_string(mostHorizons);
                return false;
            }
        } else if (option.code == seed) {
            // No range test follows, as the whole range of the unsigned 64-bit seed is accepted.
            if (!readWholeNumber(value, options.seed)) {
                *err = "--seed takes a whole number, 0 to 18446744073709551615";
                return false;
            }
        } else if (option.code == policy) {
            if (!parsePolicy(value, options.policy)) {
                *err = "--policy takes optimal, greedy, last-slot=C (a whole slot number) or min-use=F "
                       "(a number from 0 to 1)";
                return false;
            }
        } else if (option.code == quietOptionCode) {
            options.quiet = true;
        } else if (option.code == threads) {
            // An explicit 0 is refused because 0 in options.threads already means that no number
            // was given, which runSimulate replaces by defaultWorkers().
            if (!readWholeNumber(value, options.threads) || options.threads < 1 || options.threads > 1024) {
                *err = "--threads takes a whole number of threads, 1 to 1024";
                return false;
            }
        }
    }
    // The model options are checked now and applied once the arguments are.
    ModelParameters checked;
    // A trial on throwaway parameters: it reports a bad model option early, and its result is
    // dropped because the real parameters do not exist yet.
    if (!applyModelOptions(parsed, checked, err)) {
        return false;
    }
    // Moved only now, after the loop and the trial have read it. runSimulate applies these options
    // a second time, to the converted arguments.
    options.model = std::move(parsed);
    options.fault = CommandLineFault::none;
    return true;
}

std::optional<PolicySlotFault> choosePolicy(const PolicyChoice& choice, const ModelParameters& params,
                                            SimulatedPolicy& policy) {
    // Clears what an earlier choice may have left; for the optimal and greedy kinds the rule then
    // keeps its default values.
    policy = SimulatedPolicy{};
    policy.kind = choice.kind;
    if (policy.kind == SimulatedPolicy::Kind::rule) {
        policy.rule.kind = choice.ruleKind;
        policy.rule.fraction = choice.fraction;
        if (policy.rule.kind == ClinicRule::Kind::lastOpeningSlot) {
            // Both ends are allowed: with 2 opening slots and 12 slots per session, 2 and 12 pass
            // while 1 and 13 return the fault. The parameters must have been checked before, or
            // the range itself means nothing.
            if (choice.lastSlot < params.hhat || choice.lastSlot > params.Timeslot) {
                return PolicySlotFault{choice.lastSlot, params.hhat, params.Timeslot};
            }
            // The narrowing loses nothing, since the test above has held the slot between two
            // 32-bit values.
            policy.rule.lastSlot = static_cast<std::int32_t>(choice.lastSlot);
        }
    }
    return std::nullopt;
}

std::string describePolicySlotFault(std::string_view option, const PolicySlotFault& fault) {
    return std::string(option) + " last-slot=C takes a slot from the opening slots, " + std::to_string(fault.lowest) +
           ", to the slots per session, " + std::to_string(fault.highest);
}

// The horizons' outcomes, their sorted copies and the table's text are held
// in memory at once.
std::optional<MemoryShortage> findHorizonsShortage(std::int64_t horizons) {
    // The conversion comes before the multiplication, so the product is formed in unsigned 64
    // bits: mostHorizons times 128 is 12800000000, more than 32 bits hold. The number of horizons
    // must not be negative, as it would wrap to a huge one.
    return findMemoryShortage(static_cast<std::uint64_t>(horizons) * bytesPerHorizon);
}

std::string describeHorizonsShortage(const MemoryShortage& shortage, std::int64_t horizons, const char* program) {
    // The division rounds down, so a partly fitting horizon is not promised: 1000 available bytes
    // give 7 horizons, and 100 bytes give 0, which has its own wording below.
    const std::uint64_t fit = shortage.availableBytes / bytesPerHorizon;
    return describeMemoryShortage(shortage, program, "the outcomes of " + std::to_string(horizons) + " horizons") +
           ": " +
           (fit == 0 ? std::string("not one horizon fits")
                     : "at most " + std::to_string(fit) + (fit == 1 ? " horizon fits" : " horizons fit"));
}

// The limits and defaults in this text are typed out, not taken from mostHorizons,
// defaultHorizons, defaultSeed or the thread limit in parseSimulateOptions, so a change to one of
// those needs a change here.
void writeSimulateUsage(std::ostream& out) {
    out << "usage: vialpolicy-simulate " << argumentSynopsis() << " PREFIX\n"
           "                           [--horizons H] [--seed S] [--policy P] [--threads N]\n"
           "                           [--quiet] [MODEL_OPTION]...\n"
           "\n"
           "Evaluates the model as vialpolicy does, with the same seven arguments, then plays\n"
           "H horizons of the clinic slot by slot under one policy, each from the full stock,\n"
           "and writes one row per horizon to PREFIX followed by Simulation.CSV: vaccinations,\n"
           "vials opened, doses wasted, patients turned away, and the session (1 = first) by\n"
           "whose end no unopened vial was left, or nothing when vials were left. Prints the\n"
           "mean, its standard error and the 5th, 50th and 95th percentiles (nearest rank)\n"
           "of each. The same seed gives the same bytes, whatever the number of threads.\n"
           "\n"
           "  --horizons H  horizons to play, 1 to 100000000 (default 10000)\n"
           "  --seed S      a whole number from 0 to 2^64-1 (default 1)\n"
           "  --policy P    optimal (default): the evaluated optimal choice;\n"
           "                greedy: always open a vial while one is left;\n"
           "                last-slot=C: open only at slots up to C (OPENING_SLOTS to SLOTS);\n"
           "                min-use=F: open only if the patient and the later slots' expected\n"
           "                arrivals use at least a fraction F of the vial (0 to 1)\n"
           "  --threads N   threads for the evaluation and the horizons, 1 to 1024\n"
           "                (default: the processors this process may use)\n"
           "  --quiet       print no summary: write the table only\n"
           "The model options, as vialpolicy takes them:\n";
    writeModelOptionHelp(out);
    out << "Each option may be given once, as --name VALUE or --name=VALUE, in any place.\n"
           "\n"
           "Exit status: 0 success, 1 the file could not be written or not enough memory,\n"
           "             2 wrong arguments or options.\n"
           "\n"
           "example: vialpolicy-simulate 10 100 20 10 20 2 out/ --horizons 1000 --policy greedy\n";
}

int runSimulate(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
    const ProgramIdentity simulate{simulateProgramName, writeSimulateUsage};
    // A single word may be a request that is answered without a run. When it is not, no status
    // comes back and the word goes through the ordinary parsing below, which finds too few
    // arguments.
    if (argc == 2) {
        if (const std::optional<int> answered = answerWithoutRun(simulate, argc, argv, out, errors)) {
            return *answered;
        }
    }
    SimulateOptions options;
    if (std::string fault; !parseSimulateOptions(argc, argv, options, &fault)) {
        errors << simulateProgramName << ": " << fault << '\n';
        // The usage follows only an option that is not known; for a bad value or a repeat the
        // one-line fault is enough.
        if (options.fault == CommandLineFault::unknownOption) {
            writeSimulateUsage(errors);
        }
        return statusRefused;
    }
    if (options.positional.size() < 7) {
        writeSimulateUsage(errors);
        return statusRefused;
    }
    if (options.positional.size() > 7) {
        errors << simulateProgramName << ": takes seven arguments and the options, but "
               << options.positional.size() << " arguments are given\n";
        return statusRefused;
    }

    const std::vector<std::string>& words = options.positional;
    // The order matters: the conversion yields a new ModelParameters, so model options applied any
    // earlier would be lost. findArgumentFault comes after both and so judges arguments and
    // options together.
    ModelParameters params = convertArguments(copyArgumentTexts(words.data()));
    std::string unused;
    applyModelOptions(options.model, params, &unused);  // accepted when parsed
    if (std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        errors << describeRunStop(simulateProgramName, RunStop{statusRefused, std::move(*fault)}) << '\n';
        return statusRefused;
    }
    // Waits for the argument check, because the slot range it uses comes from the parameters.
    SimulatedPolicy policy;
    if (const std::optional<PolicySlotFault> slotFault = choosePolicy(options.policy, params, policy)) {
        errors << simulateProgramName << ": " << describePolicySlotFault("--policy", *slotFault) << '\n';
        return statusRefused;
    }

    // A folder the table cannot go to is told before anything is computed.
    if (const std::optional<std::string> folder = findOutputFolderFault(words[6])) {
        errors << simulateProgramName << ": " << *folder << '\n';
        return statusFailure;
    }

    // A number of horizons that cannot fit is refused before anything is
    // evaluated.
    if (const std::optional<MemoryShortage> shortage = findHorizonsShortage(options.horizons)) {
        errors << describeHorizonsShortage(*shortage, options.horizons, simulateProgramName) << '\n';
        return statusFailure;
    }

    // The optimal policy's choice at every step is kept by the induction;
    // the other policies need only the model's probabilities.
    const int threads = options.threads != 0 ? options.threads : defaultWorkers();
    const bool optimal = policy.kind == SimulatedPolicy::Kind::optimal;
    ModelEvaluation evaluation;
    // The last argument asks for the decisions to be kept, and is true only for the optimal
    // policy; playHorizons gets a null pointer in their place otherwise.
    if (const std::optional<RunStop> stop = prepareModel(params, evaluation, threads, optimal)) {
        errors << describeRunStop(simulateProgramName, *stop) << '\n';
        return stop->status;
    }
    // Has to stand between prepareModel and playHorizons, which reads the decisions the induction
    // leaves in the workspace.
    runInduction(evaluation, params, InductionProgress{});

    // Plain joining, with no separator added: the prefix "out/" puts the table inside that folder,
    // while "out" makes it the start of the file's name.
    const std::string path = words[6] + simulationFileName;
    std::string summary;
    std::string reason;
    // The earlier memory check works from a figure per horizon, so an allocation can still fail
    // here. Both exceptions get the same message: bad_alloc when memory runs out, length_error
    // when a container is asked for more than it can ever hold.
    try {
        std::vector<HorizonOutcome> outcomes(static_cast<std::size_t>(options.horizons));
        // With deliveries the stock can run out and come back: each session's stock-outs too.
        std::vector<std::uint64_t> stockOuts;
        const bool delivered = !params.deliveries.empty();
        playHorizons(params, evaluation.profile, optimal ? &evaluation.workspace.decisions : nullptr, policy,
                     options.seed, outcomes, threads, {}, {}, delivered ? &stockOuts : nullptr);
        // Built here because the outcomes end with this block, but printed only after the table
        // has been written.
        summary = simulationSummary(outcomes, params.VSize, options.policy.name, options.seed, params.TDem);
        if (delivered) {
            summary += stockOutShares(stockOuts, outcomes.size());
        }
        replaceFile(path, simulationTable(outcomes, params.VSize), &reason);
    } catch (const std::bad_alloc&) {
        errors << simulateProgramName << ": not enough memory for " << options.horizons << " horizons\n";
        return statusFailure;
    } catch (const std::length_error&) {
        errors << simulateProgramName << ": not enough memory for " << options.horizons << " horizons\n";
        return statusFailure;
    }
    // An empty reason means that the table was written. Returning here keeps the summary from
    // being printed for a table that does not exist.
    if (!reason.empty()) {
        errors << simulateProgramName << ": " << printableText(path) << ": " << reason << '\n';
        return statusFailure;
    }
    if (options.quiet) {
        return statusSuccess;
    }
    // Cleared so that an error left by an earlier call is not blamed on the output. The flush
    // forces the text out now, so a full disk or closed pipe shows in the exit status.
    errno = 0;
    out << summary << std::flush;
    if (!out) {
        errors << simulateProgramName << ": cannot write to standard output"
               << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
        return statusFailure;
    }
    return statusSuccess;
}

}  // namespace vialpolicy
