#include "results/ResultFiles.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "io/FileReplacement.h"
#include "io/MessageText.h"
#include "io/NumberText.h"
#include "system/Workers.h"

namespace vialpolicy {

namespace {

// What one file holds: which table, and whether it has a row for every
// session or only the first session of the horizon, without a line end.
struct ResultFile {
    std::string_view fname;
    const Table2<std::int32_t>* thresholds;  // the close threshold, written as integers, or
    const Table2<double>* expectations;      // an expectation, written with six digits
    bool everySession;
};

// The rows are formed in a large buffer and handed to the system in pieces
// of that size, rather than number by number.
constexpr std::size_t bufferBytes = std::size_t{1} << 20;

bool stopped(const std::function<bool()>& stopRequested) { return stopRequested && stopRequested(); }

// False when stopped on the way.
bool writeRows(OutputFile& file, const ResultFile& layout, std::int32_t T, std::int32_t D, std::vector<char>& buffer,
               const std::function<bool()>& stopRequested) {
    char* const start = buffer.data();
    char* const refill = start + buffer.size() - numberTextRoom - 2;
    char* out = start;
    // Rows from the first session of the horizon (t = T) to the last (t = 1),
    // or the row of t = T alone (session index 0 when there is no session).
    const std::int32_t lastRow = layout.everySession ? 1 : T;
    for (std::int32_t t = T; t >= lastRow; --t) {
        for (std::int32_t d = D; d >= 1; --d) {
            out = layout.thresholds != nullptr ? writeInteger(out, layout.thresholds->at(t, d))
                                               : writeSixDigits(out, layout.expectations->at(t, d));
            *out++ = ',';
            if (out >= refill) {
                if (!writeOutput(file, {start, static_cast<std::size_t>(out - start)})) {
                    return true;
                }
                out = start;
                if (stopped(stopRequested)) {
                    return false;
                }
            }
        }
        if (layout.everySession) {
            *out++ = '\n';
        }
    }
    writeOutput(file, {start, static_cast<std::size_t>(out - start)});
    return true;
}

}  // namespace

bool writeResultFiles(const std::string& dirpath, std::int32_t Nses, std::int32_t IInv, const ResultTables& results,
                      std::vector<std::string>* faults, const std::function<bool()>& stopRequested, int workers) {
    const std::int32_t T = Nses;
    const std::int32_t D = IInv;
    // The values at the opening with nobody carried over (j = 0). The greedy
    // expectation of vaccinations is given for the first session only.
    const ResultFile files[] = {
        {resultFileNames[0], &results.optimalClose, nullptr, true},
        {resultFileNames[1], nullptr, &results.expectedVaccinations, true},
        {resultFileNames[2], nullptr, &results.greedyExpectedVaccinations, false},
        {resultFileNames[3], nullptr, &results.expectedOpen, true},
        {resultFileNames[4], nullptr, &results.greedyExpectedOpen, true},
    };

    // Room for the largest file whole, up to bufferBytes: a small run does
    // not pay for a buffer it never fills.
    const std::uint64_t fields = (static_cast<std::uint64_t>(T) + 1) * (static_cast<std::uint64_t>(D) + 1);
    const std::uint64_t room = fields > bufferBytes ? bufferBytes : fields * (numberTextRoom + 2) + 64;
    const std::size_t bufferSize = static_cast<std::size_t>(room < bufferBytes ? room : bufferBytes);
    std::vector<char> buffer(bufferSize);
    // Every file is written, and its way to the disk started, before any is
    // finished: the five reach the disk together rather than one after
    // another. A file written through (a FIFO, a device) is written and
    // finished at once, in its turn, so that its reader sees its end before
    // the next file is opened; the files renamed into place are written
    // once all are open, side by side where there are workers for them.
    constexpr std::size_t fileCount = std::size(files);
    // A stop abandons the outputs: their temporary files go as they do.
    OutputFile outputs[fileCount];
    faults->clear();
    std::size_t renamed[fileCount];
    std::size_t renamedCount = 0;
    for (std::size_t i = 0; i < fileCount; ++i) {
        const std::string fpath = dirpath + std::string(files[i].fname);
        if (openOutput(outputs[i], fpath)) {
            if (replacesTarget(outputs[i])) {
                renamed[renamedCount++] = i;
                continue;
            }
            if (!writeRows(outputs[i], files[i], T, D, buffer, stopRequested)) {
                return false;
            }
            finishOutput(outputs[i]);
        }
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    const std::function<bool()> stopOrOther = [&] {
        if (stop.load(std::memory_order_relaxed) || stopped(stopRequested)) {
            stop.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    };
    const auto writeRenamed = [&](std::vector<char>& rows) {
        for (std::size_t k = next.fetch_add(1); k < renamedCount && !stop.load(); k = next.fetch_add(1)) {
            const std::size_t i = renamed[k];
            if (!writeRows(outputs[i], files[i], T, D, rows, stopRequested ? stopOrOther : stopRequested)) {
                return;
            }
            startFlush(outputs[i]);
        }
    };
    const std::size_t writers = std::min<std::size_t>(renamedCount, static_cast<std::size_t>(std::max(workers, 1)));
    runOnWorkers(std::max<std::size_t>(writers, 1), [&](int worker) {
        if (worker == 0) {
            writeRenamed(buffer);
            return;
        }
        // A worker whose buffer cannot be had leaves the files to the others.
        std::vector<char> own;
        try {
            own.resize(bufferSize);
        } catch (const std::bad_alloc&) {
            return;
        }
        writeRenamed(own);
    });
    if (stop.load()) {
        return false;
    }
    // A writing that may be stopped has every file reach the disk first and
    // then all renamed into place, which takes no time to speak of, so that
    // a stop leaves the old files together rather than a mix of old and new.
    // Otherwise each goes into place as soon as it is on the disk.
    for (std::size_t i = 0; stopRequested && i < fileCount; ++i) {
        if (stopped(stopRequested)) {
            return false;
        }
        settleOutput(outputs[i]);
    }
    for (std::size_t i = 0; i < fileCount; ++i) {
        finishOutput(outputs[i]);
        if (!outputs[i].reason.empty()) {
            faults->push_back(printableText(outputs[i].path) + ": " + outputs[i].reason);
        }
    }
    return faults->empty();
}

}  // namespace vialpolicy
