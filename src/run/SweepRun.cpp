#include "run/SweepRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "Version.h"
#include "io/FileReplacement.h"
#include "io/GridFile.h"
#include "io/MessageText.h"
#include "results/ShardFingerprint.h"
#include "results/SweepMerge.h"
#include "results/SweepTable.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "run/DemandRange.h"
#include "run/GridScenario.h"
#include "run/MemoryAdmission.h"
#include "run/OptionParsing.h"
#include "run/RunSteps.h"
#include "run/ScenarioEvaluation.h"
#include "run/SweepCommandLine.h"
#include "run/SweepProgress.h"
#include "system/MemoryBudget.h"
#include "system/Workers.h"

namespace vialpolicy {

namespace {

// The whole of a file the sweep reads: the grid or a shard's table. A
// folder is no such file, whatever the system lets a stream open.
bool readWhole(const std::string& path, std::string& contents, std::string& reason) {
    const auto failed = [&](int error) {
        reason = std::string("cannot read: ") + std::strerror(error);
        return false;
    };
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return failed(errno);
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        close(descriptor);
        return failed(error);
    }
    std::string text;
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        text.reserve(static_cast<std::size_t>(status.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(descriptor, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            close(descriptor);
            return failed(error);
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(descriptor);
    contents = std::move(text);
    return true;
}

// The scenarios of the shard, indexes into grid.rows, in grid order.
std::vector<std::size_t> shardRows(const Grid& grid, const SweepOptions& options) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < grid.rows.size(); ++i) {
        if (grid.rows[i].index % options.shardCount == options.shardIndex) {
            rows.push_back(i);
        }
    }
    return rows;
}

// Whether two paths name one file: the same device and inode when both
// exist (through links of either kind), else the same absolute path.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    std::error_code error;
    const std::filesystem::path left = std::filesystem::absolute(a, error).lexically_normal();
    const std::filesystem::path right = std::filesystem::absolute(b, error).lexically_normal();
    return !error && left == right;
}

// One row of the grid from its parameters to its outcome: once its tables
// fit beside those of the scenarios running now, its evaluation. needed:
// the bytes its tables take, counted before the workers started.
ScenarioOutcome runScenario(const ModelParameters& params, std::uint64_t needed, MemoryAdmission& admission,
                            bool withRules, const std::function<bool()>& stopRequested,
                            const std::vector<double>* shares, std::string_view targetShare,
                            const std::function<void(ScenarioPart, double)>& progress) {
    const AdmittedMemory admitted(admission, needed);
    if (!admitted.held()) {
        ScenarioOutcome outcome;
        outcome.fault = "not enough memory: beside the sweep's workers";
        outcome.memoryShortage = true;
        return outcome;
    }
    ScenarioOutcome outcome = evaluateScenario(params, withRules, stopRequested, progress, shares, targetShare);
    outcome.pricePerDose = params.pricePerDose;
    return outcome;
}

int runSweep(const SweepOptions& options, std::ostream& errors, bool errorsIsTerminal) {
    const std::string gridName = printableText(options.gridPath);
    const std::string outName = printableText(options.outPath);
    if (sameFile(options.gridPath, options.outPath)) {
        errors << sweepProgramName << ": " << outName << " is the grid itself; give the table another name\n";
        return statusRefused;
    }
    std::string text;
    std::string reason;
    if (!readWhole(options.gridPath, text, reason)) {
        errors << sweepProgramName << ": " << gridName << ": " << reason << '\n';
        return statusFailure;
    }
    Grid grid;
    if (!readSweepGrid(text, grid, &reason)) {
        errors << sweepProgramName << ": " << gridName << ' ' << reason << '\n';
        return statusRefused;
    }
    const std::string fingerprint =
        options.shardGiven
            ? shardFingerprint(text, static_cast<std::int64_t>(grid.rows.size()), options.pricePerDose,
                               options.demandShares ? std::optional(options.demandRange) : std::nullopt,
                               options.targetShare)
            : "";
    text = std::string();  // the grid's rows hold what is needed of it

    // The table's temporary file is made before any scenario runs, so that
    // an output that cannot be created (no such folder, no name) is told at
    // once rather than after the whole sweep.
    OutputFile output;
    if (!openOutput(output, options.outPath)) {
        errors << sweepProgramName << ": " << outName << ": " << output.reason << '\n';
        return statusFailure;
    }

    const std::size_t rows = shardRows(grid, options).size();
    SweepProgress progress;
    startSweepProgress(progress, errors, errorsIsTerminal, static_cast<std::int64_t>(rows), options.quiet);
    SweepWatch watch;
    watch.scenarioDone = [&](std::int64_t line, const std::string& fault) {
        reportScenario(progress, line,
                       fault.empty() ? fault
                                     : std::string(sweepProgramName) + ": " + gridName + " line " +
                                           std::to_string(line) + ": " + fault);
    };
    const SweepTableRun run = sweepGrid(grid, options, fingerprint, watch);
    finishSweepProgress(progress);
    for (const SweepRowFault& fault : run.faults) {
        // Faults whose text could not be made while the scenarios ran are told now.
        if (!fault.toldWhileRunning) {
            errors << sweepProgramName << ": " << gridName << " line " << fault.line << ": " << fault.reason << '\n';
        }
    }
    if (!writeOutput(output, run.table) || !finishOutput(output)) {
        errors << sweepProgramName << ": " << outName << ": " << output.reason << '\n';
        return statusFailure;
    }
    if (!run.faults.empty()) {
        errors << sweepProgramName << ": " << run.faults.size() << " of " << rows << " scenarios refused; " << outName
               << " holds the other " << rows - run.faults.size() << '\n';
        return statusFailure;
    }
    return statusSuccess;
}

int runMerge(const SweepOptions& options, std::ostream& errors) {
    std::vector<std::string> names;
    for (const std::string& path : options.shardPaths) {
        if (sameFile(path, options.outPath)) {
            errors << sweepProgramName << ": " << printableText(options.outPath)
                   << " is one of the shard tables; give the merged table another name\n";
            return statusRefused;
        }
        names.push_back(printableText(path));
    }
    std::vector<std::string> tables(options.shardPaths.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        std::string reason;
        if (!readWhole(options.shardPaths[i], tables[i], reason)) {
            errors << sweepProgramName << ": " << names[i] << ": " << reason << '\n';
            return statusFailure;
        }
    }
    std::string merged;
    std::string reason;
    if (!mergeSweepTables(names, tables, merged, &reason)) {
        errors << sweepProgramName << ": " << reason << '\n';
        return statusFailure;
    }
    if (!replaceFile(options.outPath, merged, &reason)) {
        errors << sweepProgramName << ": " << printableText(options.outPath) << ": " << reason << '\n';
        return statusFailure;
    }
    return statusSuccess;
}

// The help or version text; a standard output that cannot take it (a full
// disk, /dev/full) is a failure like any other file's.
int writeText(void (*write)(std::ostream&), std::ostream& out, std::ostream& errors) {
    write(out);
    errno = 0;
    if (!out.flush()) {
        errors << sweepProgramName << ": cannot write to standard output"
               << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
        return statusFailure;
    }
    return statusSuccess;
}

void writeVersion(std::ostream& out) { out << sweepProgramName << ' ' << programVersion << '\n'; }

}  // namespace

bool readSweepGrid(std::string_view text, Grid& grid, std::string* reason) {
    reason->clear();
    if (parseScenarioGrid(text, grid, reason)) {
        if (const std::optional<std::string> reserved = findReservedColumn(grid.columns)) {
            *reason = "line 1: the column " + printableText(*reserved) + " is one the sweep writes itself; rename it";
        }
    }
    return reason->empty();
}

bool convertSweepRow(const Grid& grid, const GridRow& row, std::optional<double> pricePerDose,
                     ModelParameters& params, std::string* fault) {
    if (!convertGridRow(grid, row, params, fault)) {
        return false;
    }
    // The command line's price serves the rows without one of their own.
    if (!params.pricePerDose) {
        params.pricePerDose = pricePerDose;
    }
    if (const std::optional<ArgumentFault> found = findArgumentFault(params)) {
        *fault = describeInGrid(*found);
        return false;
    }
    return true;
}

namespace {

thread_local void* volatile firstAllocation = nullptr;

// Holds the sweep's workers at their start until the room they leave is
// known: each makes its first allocation (its own malloc arena, under an
// address-space limit the larger part of what a thread takes) and says so
// before the next is started, so that the room measured afterwards is the
// same from one run to the next.
struct WorkerStart {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t ready = 0;
    bool go = false;

    void arrive() {
        // A first allocation, kept from being optimised away by its address
        // going out of reach: the thread's arena stays once it is made.
        firstAllocation = std::malloc(64);
        std::free(firstAllocation);
        std::unique_lock<std::mutex> hold(lock);
        ++ready;
        changed.notify_all();
        changed.wait(hold, [this] { return go; });
    }
    void waitFor(std::size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return ready >= count; });
    }
    void open() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            go = true;
        }
        changed.notify_all();
    }
};

constexpr std::uint64_t uncounted = std::numeric_limits<std::uint64_t>::max();

}  // namespace

SweepTableRun sweepGrid(const Grid& grid, const SweepOptions& options, std::string_view fingerprint,
                        const SweepWatch& watch) {
    const std::vector<std::size_t> rows = shardRows(grid, options);
    std::vector<ScenarioOutcome> results(rows.size());
    std::vector<char> outOfMemory(rows.size(), 0);
    const std::size_t cores = static_cast<std::size_t>(usableProcessors());
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores,
                                                        rows.size()));

    // What each scenario's tables take, counted before any worker starts,
    // against the room the process has then: a scenario that does not fit
    // it is refused whatever else runs, and the largest that does decides
    // how many workers leave room for it.
    const MemoryLimit alone = processMemoryLimit();
    const std::vector<double>* shares = options.demandShares ? &*options.demandShares : nullptr;
    std::vector<std::uint64_t> needs(rows.size(), uncounted);
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (watch.stopRequested && watch.stopRequested()) {
            break;
        }
        try {
            ModelParameters params;
            std::string fault;
            if (convertSweepRow(grid, grid.rows[rows[i]], options.pricePerDose, params, &fault) &&
                (shares == nullptr || !findDemandRangeFault(params, *shares))) {
                needs[i] = scenarioMemoryBytes(params, options.rules, shares, alone.bytes);
                if (needs[i] <= alone.bytes) {
                    largest = std::max(largest, needs[i]);
                }
            }
        } catch (const std::exception&) {
            // Counted again, and told, when the row's turn comes.
        }
    }

    MemoryAdmission admission;
    // Rows to evaluate once the workers are gone, one at a time: those that
    // fit alone but not beside the workers, and those whose memory ran out
    // while others ran beside them.
    std::vector<char> aloneLater(rows.size(), 0);

    // Each thread takes the next scenario not yet taken; each scenario has
    // its own evaluation and its own result entry, so nothing else is shared
    // but the memory they may hold together.
    std::atomic<std::size_t> next{0};
    auto evaluateRow = [&](std::size_t i, bool besideOthers) {
        const GridRow& row = grid.rows[rows[i]];
        std::function<void(ScenarioPart, double)> progress;
        if (watch.scenarioProgress) {
            watch.scenarioProgress(i, ScenarioPart::policies, 0.0);
            progress = [&watch, i](ScenarioPart part, double share) { watch.scenarioProgress(i, part, share); };
        }
        ModelParameters params;
        // A range of true demands asked for must hold for every row.
        std::optional<std::string> outside;
        if (convertSweepRow(grid, row, options.pricePerDose, params, &results[i].fault) && shares != nullptr) {
            outside = findDemandRangeFault(params, *shares);
            if (outside) {
                results[i].fault = *outside;
            }
        }
        if (results[i].fault.empty()) {
            const std::uint64_t needed =
                needs[i] != uncounted ? needs[i] : scenarioMemoryBytes(params, options.rules, shares, alone.bytes);
            if (needed == uncounted) {
                // Counting the scenario's tables could not have the little it needs.
                results[i].fault =
                    "not enough memory: an allocation failed while the scenario's tables were counted";
                results[i].memoryShortage = true;
            } else if (needed > alone.bytes) {
                results[i].fault = scenarioMemoryShortage(needed, alone);
                results[i].memoryShortage = true;
            } else if (besideOthers && needed > admission.room) {
                aloneLater[i] = 1;
                return;
            } else {
                results[i] = runScenario(params, needed, admission, options.rules, watch.stopRequested, shares,
                                         options.targetShare, progress);
                if (besideOthers && results[i].memoryShortage && results[i].fault != scenarioStopped) {
                    aloneLater[i] = 1;
                    return;
                }
            }
        }
        if (watch.scenarioDone) {
            watch.scenarioDone(row.line, results[i].fault);
        }
    };
    auto work = [&]() noexcept {
        for (std::size_t i = next.fetch_add(1); i < rows.size(); i = next.fetch_add(1)) {
            if (watch.stopRequested && watch.stopRequested()) {
                return;
            }
            try {
                evaluateRow(i, true);
            } catch (const std::exception&) {
                // Not even the fault's text could be made beside the others:
                // tried again alone.
                aloneLater[i] = 1;
            }
        }
    };
    // A thread that cannot be had leaves its share to the threads there are;
    // the calling thread works too, so the sweep always goes on. Under an
    // address-space limit no more threads are started than leave room for
    // the largest scenario and for the scenarios beside them. They are
    // started one at a time, each waiting until all have started and the
    // room they leave is measured: that is the room the scenarios share.
    WorkerStart start;
    std::vector<std::thread> workers;
    try {
        const std::size_t helpers = threadsWithinAddressSpace(threads - 1, largest);
        workers.reserve(helpers);
        for (std::size_t k = 0; k < helpers; ++k) {
            workers.emplace_back([&] {
                start.arrive();
                work();
            });
            start.waitFor(workers.size());
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    try {
        admission.room = processMemoryLimit().bytes;
    } catch (const std::exception&) {
        admission.room = 0;  // every scenario then runs alone, after the workers
    }
    start.open();
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    workers.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (aloneLater[i] == 0) {
            continue;
        }
        if (watch.stopRequested && watch.stopRequested()) {
            break;
        }
        // Nothing else holds memory now: the room is what the scenario fits
        // alone, as the calculator's own check finds it.
        results[i] = ScenarioOutcome{};
        admission.room = alone.bytes;
        try {
            evaluateRow(i, false);
        } catch (const std::exception&) {
            outOfMemory[i] = 1;
        }
    }

    // The costs come with a price per dose: on the command line or in the grid.
    const bool priced = options.pricePerDose.has_value() ||
                        std::find(grid.columns.begin(), grid.columns.end(), "price_per_dose") != grid.columns.end();
    SweepColumns columns{options.rules, priced, options.demandShares.has_value()};
    columns.vialsToOrder = !options.targetShare.empty();
    SweepTableRun run;
    run.table = sweepHeaderLine(grid.columns, columns, fingerprint);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GridRow& row = grid.rows[rows[i]];
        if (outOfMemory[i] != 0) {
            results[i].fault = "not enough memory";
            results[i].memoryShortage = true;
        }
        if (!results[i].fault.empty()) {
            run.faults.push_back(
                SweepRowFault{row.index, row.line, results[i].fault, results[i].memoryShortage, outOfMemory[i] == 0});
            if (!fingerprint.empty()) {
                run.table += sweepRefusedRowLine(row.index, grid.columns.size(), columns, fingerprint);
            }
            continue;
        }
        SweepRowResults found{results[i].demand, results[i].summary, results[i].bestLastSlot,
                              results[i].pricePerDose, {}, 0, results[i].vialsToOrder};
        if (results[i].demands) {
            found.worstShares = results[i].demands->worstShares;
            found.robustLastSlot = results[i].demands->robustLastSlot;
        }
        run.table += sweepRowLine(row.index, row.fields, columns, found, fingerprint);
    }
    return run;
}

int runSweepProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& errors,
                    bool errorsIsTerminal) {
    // What the sweep needs beside the scenarios' tables (the grid, the
    // table, the threads) is small, but when even that cannot be had the
    // sweep ends with a message rather than an abort.
    try {
        SweepOptions options;
        if (std::string fault; !parseSweepCommandLine(argc, argv, options, &fault)) {
            if (namesTheOptionMeant(options.fault)) {
                errors << sweepProgramName << ": " << fault << '\n';
                return statusRefused;
            }
            errors << sweepProgramName << ": " << fault << "\n\n";
            writeSweepUsage(errors);
            return statusRefused;
        }
        switch (options.mode) {
            case SweepMode::help:
                return writeText(writeSweepUsage, out, errors);
            case SweepMode::version:
                return writeText(writeVersion, out, errors);
            case SweepMode::merge:
                return runMerge(options, errors);
            case SweepMode::sweep:
                break;
        }
        return runSweep(options, errors, errorsIsTerminal);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    errors << sweepProgramName << ": not enough memory\n";
    return statusFailure;
}

}  // namespace vialpolicy
