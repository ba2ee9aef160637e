#include "run/SweepRun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "results/FileReplacement.h"
#include "results/SweepMerge.h"
#include "results/SweepTable.h"
#include "run/CommandLine.h"
#include "run/GridFile.h"
#include "run/GridScenario.h"
#include "run/RunSetup.h"
#include "run/ScenarioEvaluation.h"
#include "run/SweepCommandLine.h"
#include "run/SweepProgress.h"

namespace vialpolicy {

namespace {

bool readWhole(const std::string& path, std::string& contents, std::string& reason) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        reason = std::string("cannot read: ") + (errno != 0 ? std::strerror(errno) : "unknown error");
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        reason = "cannot read";
        return false;
    }
    contents = text.str();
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

int runSweep(const SweepOptions& options, std::ostream& errors, bool errorsIsTerminal) {
    std::string text;
    std::string reason;
    if (!readWhole(options.gridPath, text, reason)) {
        errors << sweepProgramName << ": " << options.gridPath << ": " << reason << '\n';
        return statusFailure;
    }
    Grid grid;
    reason = parseGrid(text, grid);
    if (reason.empty()) {
        const std::string reserved = findReservedColumn(grid.columns);
        if (!reserved.empty()) {
            reason = "line 1: the column " + reserved + " is one the sweep writes itself; rename it";
        }
    }
    if (!reason.empty()) {
        errors << sweepProgramName << ": " << options.gridPath << ' ' << reason << '\n';
        return statusRefused;
    }
    const bool shard = options.shardGiven;
    const std::string fingerprint = shard ? gridFingerprint(text, static_cast<std::int64_t>(grid.rows.size())) : "";
    text = std::string();  // the grid's rows hold what is needed of it

    const std::vector<std::size_t> rows = shardRows(grid, options);
    std::vector<ScenarioOutcome> results(rows.size());
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores,
                                                        rows.size()));

    SweepProgress progress;
    startSweepProgress(progress, errors, errorsIsTerminal, static_cast<std::int64_t>(rows.size()));
    // Each thread takes the next scenario not yet taken; each scenario has
    // its own evaluation and its own result entry, so nothing else is shared.
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        for (std::size_t i = next.fetch_add(1); i < rows.size(); i = next.fetch_add(1)) {
            const GridRow& row = grid.rows[rows[i]];
            ModelParameters params;
            std::string fault = convertGridRow(grid, row, params);
            if (fault.empty()) {
                ScenarioOutcome outcome = evaluateScenario(params);
                fault = outcome.fault;
                results[i].summary = outcome.summary;
            }
            if (!fault.empty()) {
                fault = std::string(sweepProgramName) + ": " + options.gridPath + " line " + std::to_string(row.line) +
                        ": " + fault;
            }
            results[i].fault = fault;
            reportScenario(progress, row.line, fault);
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t k = 1; k < threads; ++k) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    finishSweepProgress(progress);

    std::string table = sweepHeaderLine(grid.columns, shard);
    std::size_t refused = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GridRow& row = grid.rows[rows[i]];
        if (!results[i].fault.empty()) {
            ++refused;
            if (shard) {
                table += sweepRefusedRowLine(row.index, grid.columns.size(), fingerprint);
            }
            continue;
        }
        table += sweepRowLine(row.index, row.fields, results[i].summary, fingerprint);
    }
    reason = replaceFile(options.outPath, table);
    if (!reason.empty()) {
        errors << sweepProgramName << ": " << options.outPath << ": " << reason << '\n';
        return statusFailure;
    }
    if (refused > 0) {
        errors << sweepProgramName << ": " << refused << " of " << rows.size()
               << " scenarios refused; " << options.outPath << " holds the other " << rows.size() - refused << '\n';
        return statusFailure;
    }
    return statusSuccess;
}

int runMerge(const SweepOptions& options, std::ostream& errors) {
    std::vector<std::string> tables(options.shardPaths.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        std::string reason;
        if (!readWhole(options.shardPaths[i], tables[i], reason)) {
            errors << sweepProgramName << ": " << options.shardPaths[i] << ": " << reason << '\n';
            return statusFailure;
        }
    }
    std::string merged;
    std::string reason = mergeSweepTables(options.shardPaths, tables, merged);
    if (!reason.empty()) {
        errors << sweepProgramName << ": " << reason << '\n';
        return statusFailure;
    }
    reason = replaceFile(options.outPath, merged);
    if (!reason.empty()) {
        errors << sweepProgramName << ": " << options.outPath << ": " << reason << '\n';
        return statusFailure;
    }
    return statusSuccess;
}

}  // namespace

int runSweepProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& errors,
                    bool errorsIsTerminal) {
    SweepOptions options;
    const std::string fault = parseSweepCommandLine(argc, argv, options);
    if (!fault.empty()) {
        errors << sweepProgramName << ": " << fault << "\n\n";
        writeSweepUsage(errors);
        return statusRefused;
    }
    switch (options.mode) {
        case SweepMode::help:
            writeSweepUsage(out);
            return statusSuccess;
        case SweepMode::version:
            out << sweepProgramName << ' ' << programVersion << '\n';
            return statusSuccess;
        case SweepMode::merge:
            return runMerge(options, errors);
        case SweepMode::sweep:
            break;
    }
    return runSweep(options, errors, errorsIsTerminal);
}

}  // namespace vialpolicy
