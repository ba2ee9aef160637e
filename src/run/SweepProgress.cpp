#include "run/SweepProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "run/SweepCommandLine.h"

namespace vialpolicy {

namespace {

constexpr int barWidth = 30;

double elapsedSeconds(const SweepProgress& progress) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started).count();
}

// Time left, assuming the scenarios still to come take as long as the ones done.
std::string remainingText(const SweepProgress& progress, double elapsed) {
    if (progress.done == 0) {
        return "?";
    }
    const double perScenario = elapsed / static_cast<double>(progress.done);
    return clockText(perScenario * static_cast<double>(progress.total - progress.done));
}

void drawBar(SweepProgress& progress) {
    const double elapsed = elapsedSeconds(progress);
    const int filled = progress.total == 0 ? barWidth
                                           : static_cast<int>(barWidth * progress.done / progress.total);
    // Carriage return, the bar, and an erase of whatever the line held beyond
    // it, put together first and written at once: standard error writes
    // every piece given to it on its own, and a sweep of small scenarios
    // draws the bar a million times.
    std::string bar = "\r[";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(barWidth - filled), '.');
    bar += "] " + std::to_string(progress.done) + '/' + std::to_string(progress.total) + " scenarios  " +
           clockText(elapsed) + " elapsed  " + remainingText(progress, elapsed) + " left\x1b[K";
    *progress.out << bar << std::flush;
}

}  // namespace

std::string clockText(double seconds) {
    const auto whole = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

void startSweepProgress(SweepProgress& progress, std::ostream& out, bool terminal, std::int64_t total, bool quiet) {
    progress.out = &out;
    progress.quiet = quiet;
    progress.terminal = terminal && !quiet;
    progress.total = total;
    progress.done = 0;
    progress.started = std::chrono::steady_clock::now();
    if (progress.terminal) {
        drawBar(progress);
    }
}

void reportScenario(SweepProgress& progress, std::int64_t line, const std::string& fault) {
    const std::lock_guard<std::mutex> guard(progress.lock);
    ++progress.done;
    if (progress.quiet) {
        if (!fault.empty()) {
            *progress.out << fault << '\n' << std::flush;
        }
        return;
    }
    if (progress.terminal) {
        if (!fault.empty()) {
            // The fault takes the bar's line; the bar is drawn again below it.
            *progress.out << "\r\x1b[K" << fault << '\n';
        }
        drawBar(progress);
        return;
    }
    // The fault, if any, and the line of progress, written at once.
    std::string lines = fault.empty() ? std::string() : fault + '\n';
    const double elapsed = elapsedSeconds(progress);
    lines += std::string(sweepProgramName) + ": line " + std::to_string(line) + (fault.empty() ? " done" : " refused") +
             ", " + std::to_string(progress.done) + " of " + std::to_string(progress.total) + " scenarios, " +
             clockText(elapsed) + " elapsed, " + remainingText(progress, elapsed) + " left\n";
    *progress.out << lines << std::flush;
}

void finishSweepProgress(SweepProgress& progress) {
    const std::lock_guard<std::mutex> guard(progress.lock);
    if (progress.terminal) {
        *progress.out << '\n' << std::flush;
    }
}

}  // namespace vialpolicy
