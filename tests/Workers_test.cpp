// The processors a run uses: the control group's CPU limit read from the
// files the system keeps (made here in a scratch folder), rounded up to
// whole processors, the smallest on the way to the root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunProgram.h"
#include "system/Workers.h"

namespace vialpolicy {
namespace {

using testing::ScratchFolder;

TEST(Workers, CpuMaxAsTheSystemWritesIt) {
    struct Case {
        const char* text;
        std::optional<int> processors;
    };
    for (const Case& c : {Case{"max 100000\n", std::nullopt}, Case{"200000 100000\n", 2},
                          Case{"150000 100000\n", 2}, Case{"50000 100000\n", 1}, Case{"100000 100000\n", 1},
                          Case{"", std::nullopt}, Case{"100000\n", std::nullopt}, Case{"-1 100000\n", std::nullopt},
                          Case{"12x 100000\n", std::nullopt}}) {
        EXPECT_EQ(processorsOfCpuMax(c.text), c.processors) << c.text;
    }
}

void cpuFile(const std::filesystem::path& folder, const char* name, const std::string& text) {
    std::filesystem::create_directories(folder);
    testing::writeFile(folder / name, text);
}

TEST(Workers, CgroupLimitIsTheSmallestOnTheWayToTheRoot) {
    ScratchFolder folder;
    const std::string root = folder.path.string();
    // v2: the slice allows 3.5 processors, the job 6: the slice binds, as 4.
    cpuFile(folder.path / "unified/slice", "cpu.max", "350000 100000\n");
    cpuFile(folder.path / "unified/slice/job", "cpu.max", "600000 100000\n");
    const std::string v2Mount = "30 22 0:27 / " + root + "/unified rw - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(cgroupProcessorLimit("0::/slice/job\n", v2Mount), 4);
    cpuFile(folder.path / "unified/free", "cpu.max", "max 100000\n");
    EXPECT_EQ(cgroupProcessorLimit("0::/free\n", v2Mount), std::nullopt);

    // v1: quota over period, -1 for none.
    cpuFile(folder.path / "cpu/batch", "cpu.cfs_quota_us", "200000\n");
    cpuFile(folder.path / "cpu/batch", "cpu.cfs_period_us", "100000\n");
    cpuFile(folder.path / "cpu/batch/job", "cpu.cfs_quota_us", "-1\n");
    cpuFile(folder.path / "cpu/batch/job", "cpu.cfs_period_us", "100000\n");
    const std::string v1Mount = "31 22 0:28 / " + root + "/cpu rw - cgroup cgroup rw,cpu,cpuacct\n";
    EXPECT_EQ(cgroupProcessorLimit("5:cpu,cpuacct:/batch/job\n", v1Mount), 2);
    EXPECT_EQ(cgroupProcessorLimit("", v1Mount), std::nullopt);
}

TEST(Workers, AtLeastOneAndTheEnvironmentFirst) {
    EXPECT_GE(usableProcessors(), 1);
    setenv("VIALPOLICY_THREADS", "3", 1);
    EXPECT_EQ(defaultWorkers(), 3);
    setenv("VIALPOLICY_THREADS", "0", 1);
    EXPECT_EQ(defaultWorkers(), usableProcessors());
    unsetenv("VIALPOLICY_THREADS");
    EXPECT_EQ(defaultWorkers(), usableProcessors());
}

}  // namespace
}  // namespace vialpolicy
