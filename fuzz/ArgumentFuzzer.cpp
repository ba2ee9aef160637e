// The checks of the command line on any seven texts and the words after them
// (separated by zero bytes in the input), the model options among them: a
// run is either refused with one line, or it lies within
// the model's requirements, its memory estimate is made without creating its
// tables, and, when it is small, its tables are created and its kernels
// computed and checked without fault, by the full check and by the early one.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/KernelRange.h"
#include "policy/ModelEvaluation.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "system/MemoryBudget.h"

namespace {

using namespace vialpolicy;

// The arrival profile holds three numbers per session, made before the
// estimate; beyond this many sessions the fuzzer stops at the checks.
constexpr std::int32_t profiledSessions = 1 << 16;
// Runs whose tables take at most this many bytes are also created and
// their kernels computed.
constexpr std::uint64_t computedBytes = 1 << 18;

bool isProbability(double x) { return x >= 0.0 && x <= 1.0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts(7);
    std::size_t which = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            ++which;
            if (which >= texts.size()) {
                texts.emplace_back();
            }
        } else {
            texts[which].push_back(static_cast<char>(data[i]));
        }
    }

    ModelParameters params = convertArguments(copyArgumentTexts(texts.data()));
    std::vector<const char*> words;
    for (std::size_t i = 7; i < texts.size(); ++i) {
        words.push_back(texts[i].c_str());
    }
    std::string err;
    if (!readModelOptions(static_cast<int>(words.size()), words.data(), params, &err)) {
        if (err.empty() || err.find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    if (const std::optional<ArgumentFault> fault = findArgumentFault(params)) {
        const std::string line = describeArgumentFault(programName, *fault);
        const bool argument = fault->position >= 1 && fault->position <= 6 && fault->options.empty() &&
                              line.rfind("vialpolicy: argument ", 0) == 0;
        const bool option = fault->position == 0 && !fault->options.empty() && line.rfind("vialpolicy: --", 0) == 0;
        if ((!argument && !option) || line.find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }

    const bool within = params.Nses >= 0 && params.IInv >= 0 && params.VSize >= 1 && params.hhat >= 0 &&
                        params.hhat <= params.Timeslot && std::isfinite(params.TDem) && params.TDem >= 0.0;
    if (!within) {
        std::abort();
    }
    if (params.Nses > profiledSessions) {
        return 0;
    }

    ModelEvaluation evaluation;
    // A run that does not fit the machine is stopped before its sessions are
    // visited to count the kernel sets, and before anything is made.
    if (!fitsInMemory(bytesBeforeKernels(params, 1))) {
        return 0;
    }
    const std::uint64_t needed = evaluationBytes(params, 1);
    if (!fitsInMemory(needed)) {
        return 0;
    }
    // Every profile that fits has probabilities; only small runs go on to
    // their kernels.
    if (needed > computedBytes) {
        allocateArrivalProfile(evaluation.profile, params);
        computeArrivalProfile(evaluation.profile, params);
    } else if (!allocateEvaluation(evaluation, params, 1)) {
        std::abort();
    }
    // Every session expects a finite number of patients, and every slot it
    // has (opening slots, later slots) holds one with a probability.
    for (std::int32_t t = 1; t <= params.Nses; ++t) {
        const double rate = evaluation.profile.arrivalRate[t];
        if (!std::isfinite(rate) || rate < 0.0 ||
            (params.Timeslot > params.hhat && !isProbability(evaluation.profile.slotProb[t])) ||
            (params.hhat >= 1 && !isProbability(evaluation.profile.openingSlotProb[t]))) {
            std::abort();
        }
    }
    if (needed > computedBytes) {
        return 0;
    }
    computeKernels(evaluation, params);
    // Sessions this short are well inside the range of double precision, and
    // the check made before the kernels exist says so too.
    if (findKernelRangeFault(evaluation.kernels, params)) {
        std::abort();
    }
    const EarlyRangeVerdict early = findEarlyKernelRangeFault(params);
    if (early.fault) {
        std::abort();
    }
    return 0;
}
