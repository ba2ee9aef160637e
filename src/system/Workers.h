// How many workers a run starts: the processors the process may actually
// run on. The affinity mask (taskset, a cluster's CPU binding) names the
// processors the scheduler lets it use; the CPU limit of its control group
// (cpu.max in a container or a cluster job) caps the time it gets, and
// workers beyond that limit only wait their turn.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace vialpolicy {

// The processors a CPU limit amounts to, rounded up: for cgroup v2's cpu.max
// ("QUOTA PERIOD", or "max PERIOD" for none), QUOTA / PERIOD. Nothing when
// the text sets no limit or cannot be read.
std::optional<int> processorsOfCpuMax(std::string_view text);

// The smallest CPU limit of the process's control group and its parents (v2
// cpu.max, v1 cpu.cfs_quota_us over cpu.cfs_period_us), in processors, from
// the texts of /proc/self/cgroup and /proc/self/mountinfo. Nothing when none
// is set or found.
std::optional<int> cgroupProcessorLimit(std::string_view procCgroup, std::string_view mountInfo);

// The processors this process may use: those of its affinity mask, no more
// than its control group's CPU limit; at least 1. Read once a process.
int usableProcessors();

// The workers an evaluation (the induction, the simulated horizons) uses by
// default: the environment variable VIALPOLICY_THREADS when it is a whole
// number from 1 to 1024, otherwise usableProcessors().
int defaultWorkers();

// Runs work(worker) on `wanted` workers at once, worker 0 on the calling
// thread and the others on helper threads, and returns once all have
// returned. A helper thread the system cannot give (no thread, or no memory
// for its record) is simply not started: the workers started so far do the
// work, and the calling thread always works, so the work always gets done.
// Returns how many workers took part (at least 1).
template <typename Work>
int runOnWorkers(std::size_t wanted, Work&& work) {
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(wanted > 1 ? wanted - 1 : 0);
        for (std::size_t worker = 1; worker < wanted; ++worker) {
            helpers.emplace_back([&work, worker] { work(static_cast<int>(worker)); });
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    work(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return static_cast<int>(helpers.size()) + 1;
}

}  // namespace vialpolicy
