// The progress of a sweep on standard error: on a terminal a bar rewritten
// in place (scenarios done of all, time elapsed and time left), otherwise
// one plain line per finished scenario, as a log wants it. Worker threads
// report through it; a lock keeps their lines whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

namespace vialpolicy {

struct SweepProgress {
    std::ostream* out = nullptr;
    bool terminal = false;
    bool quiet = false;  // --quiet: the faults only, no bar and no line per scenario
    std::int64_t total = 0;
    std::int64_t done = 0;
    std::chrono::steady_clock::time_point started;
    std::mutex lock;
};

void startSweepProgress(SweepProgress& progress, std::ostream& out, bool terminal, std::int64_t total,
                        bool quiet = false);

// A scenario has finished, from grid line `line`; fault is empty when it was evaluated.
void reportScenario(SweepProgress& progress, std::int64_t line, const std::string& fault);

// Ends the bar's line on a terminal.
void finishSweepProgress(SweepProgress& progress);

// Seconds as "m:ss", or "h:mm:ss" from an hour on.
std::string clockText(double seconds);

}  // namespace vialpolicy
