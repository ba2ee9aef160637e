// The memory a run may use: the limits of the control group read from the
// files the system keeps (made here in a scratch folder), the address space
// left under ulimit -v, and the one line that says which limit stops a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunProgram.h"
#include "system/MemoryBudget.h"

namespace vialpolicy {
namespace {

using testing::ScratchFolder;

TEST(MemoryBudget, LimitFilesAsTheSystemWritesThem) {
    struct Case {
        const char* text;
        std::uint64_t bytes;
    };
    for (const Case& c : {Case{"max\n", noMemoryLimit}, Case{"1073741824\n", 1073741824},
                          Case{"9223372036854771712\n", 9223372036854771712u}, Case{"0\n", 0}, Case{"", noMemoryLimit},
                          Case{"12abc\n", noMemoryLimit}}) {
        EXPECT_EQ(cgroupLimitOfText(c.text), c.bytes) << c.text;
    }
}

// A cgroup folder with its limit file, and the folders above it.
void limitFile(const std::filesystem::path& folder, const char* name, const std::string& text) {
    std::filesystem::create_directories(folder);
    testing::writeFile(folder / name, text);
}

TEST(MemoryBudget, CgroupLimitIsTheSmallestOnTheWayToTheRoot) {
    ScratchFolder folder;
    const std::string root = folder.path.string();

    // cgroup v2: the job has no limit of its own, the slice above it has 8 GiB.
    limitFile(folder.path / "unified", "memory.max", "max\n");
    limitFile(folder.path / "unified/slice", "memory.max", "8589934592\n");
    limitFile(folder.path / "unified/slice/job", "memory.max", "max\n");
    const std::string v2Mount = "30 22 0:27 / " + root + "/unified rw,nosuid shared:9 - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(cgroupMemoryLimit("0::/slice/job\n", v2Mount), 8589934592u);
    // Inside a cgroup namespace the mount shows the slice as its root.
    const std::string nsMount = "30 22 0:27 /slice " + root + "/unified/slice rw - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(cgroupMemoryLimit("0::/slice/job\n", nsMount), 8589934592u);

    // cgroup v1: the memory controller, mounted alone or with another.
    limitFile(folder.path / "memory", "memory.limit_in_bytes", "9223372036854771712\n");
    limitFile(folder.path / "memory/batch/job7", "memory.limit_in_bytes", "2147483648\n");
    const std::string v1Mount = "31 22 0:28 / " + root + "/cpu rw - cgroup cgroup rw,cpu\n" +
                                "35 22 0:32 / " + root + "/memory rw,relatime - cgroup cgroup rw,memory\n";
    EXPECT_EQ(cgroupMemoryLimit("5:cpu:/\n4:memory:/batch/job7\n0::/\n", v1Mount), 2147483648u);
    const std::string sharedMount = "35 22 0:32 / " + root + "/memory rw - cgroup cgroup rw,cpuacct,memory\n";
    EXPECT_EQ(cgroupMemoryLimit("4:cpuacct,memory:/batch/job7\n", sharedMount), 2147483648u);

    // Both hierarchies: the smaller limit binds.
    EXPECT_EQ(cgroupMemoryLimit("4:memory:/batch/job7\n0::/slice/job\n", v1Mount + v2Mount), 2147483648u);
    // No limit anywhere, or no cgroup file system at all.
    EXPECT_EQ(cgroupMemoryLimit("0::/\n", v2Mount), noMemoryLimit);
    EXPECT_EQ(cgroupMemoryLimit("0::/slice/job\n", ""), noMemoryLimit);
    EXPECT_EQ(cgroupMemoryLimit("", v2Mount), noMemoryLimit);
}

TEST(MemoryBudget, WhatTheGroupHoldsAlreadyIsNotThereToTake) {
    ScratchFolder folder;
    const std::string root = folder.path.string();
    // v2: the slice allows 8 GiB and its processes hold 6 GiB of it; the job
    // allows 4 GiB and holds 1 GiB. The slice leaves 2 GiB, the job 3 GiB.
    limitFile(folder.path / "unified/slice", "memory.max", "8589934592\n");
    limitFile(folder.path / "unified/slice", "memory.current", "6442450944\n");
    limitFile(folder.path / "unified/slice/job", "memory.max", "4294967296\n");
    limitFile(folder.path / "unified/slice/job", "memory.current", "1073741824\n");
    const std::string v2Mount = "30 22 0:27 / " + root + "/unified rw - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(cgroupMemoryLimit("0::/slice/job\n", v2Mount), 2147483648u);
    // A group already over its limit leaves nothing; one without a limit
    // counts nothing, however much it holds.
    limitFile(folder.path / "unified/full", "memory.max", "1000\n");
    limitFile(folder.path / "unified/full", "memory.current", "5000\n");
    EXPECT_EQ(cgroupMemoryLimit("0::/full\n", v2Mount), 0u);
    limitFile(folder.path / "unified/open", "memory.max", "max\n");
    limitFile(folder.path / "unified/open", "memory.current", "5000\n");
    EXPECT_EQ(cgroupMemoryLimit("0::/open\n", v2Mount), noMemoryLimit);

    // v1: the usage file takes the place of memory.current.
    limitFile(folder.path / "memory/batch", "memory.limit_in_bytes", "2147483648\n");
    limitFile(folder.path / "memory/batch", "memory.usage_in_bytes", "536870912\n");
    const std::string v1Mount = "35 22 0:32 / " + root + "/memory rw - cgroup cgroup rw,memory\n";
    EXPECT_EQ(cgroupMemoryLimit("4:memory:/batch\n", v1Mount), 1610612736u);
}

TEST(MemoryBudget, AddressSpaceLeftAndTheLimitThatBinds) {
    EXPECT_EQ(addressSpaceRoom(noMemoryLimit, 1 << 20), noMemoryLimit);
    EXPECT_EQ(addressSpaceRoom(4000000000u, 1000000000u), 3000000000u);
    EXPECT_EQ(addressSpaceRoom(1000000000u, 2000000000u), 0u);

    const MemoryLimit process = processMemoryLimit();
    EXPECT_LE(process.bytes, physicalMemoryBytes());
    EXPECT_TRUE(fitsInMemory(1 << 20));

    const MemoryLimit cgroup{8589934592u, MemoryLimitKind::cgroupLimit};
    EXPECT_FALSE(findMemoryShortage(8589934592u, cgroup));
    const std::optional<MemoryShortage> shortage = findMemoryShortage(12884901888u, cgroup);
    ASSERT_TRUE(shortage);
    EXPECT_EQ(describeMemoryShortage(*shortage, "vialpolicy-report"),
              "vialpolicy-report: not enough memory: the tables of this run need 12884901888 bytes (12 GiB), the "
              "process may use 8589934592 bytes (8 GiB) (the memory limit of its control group)");
    EXPECT_EQ(describeMemoryShortage({noMemoryLimit, 1073741824u, MemoryLimitKind::addressSpaceLimit}, "vialpolicy"),
              "vialpolicy: not enough memory: the tables of this run need more than 2^64 bytes, the process may use "
              "1073741824 bytes (1 GiB) (the address-space limit, ulimit -v, less what the process already maps)");
    // A need within the room that the system still did not give is not told
    // as a need beyond it.
    EXPECT_EQ(describeMemoryShortage({1013688633u, 1017741312u, MemoryLimitKind::addressSpaceLimit}, "vialpolicy"),
              "vialpolicy: not enough memory: the tables of this run need 1013688633 bytes (0.944 GiB), within the "
              "1017741312 bytes (0.948 GiB) the process may use (the address-space limit, ulimit -v, less what the "
              "process already maps), but the system could not give them now");
}

// Workers under an address-space limit: at most half the room, and room
// left for the largest scenario, so that what fits alone fits beside them.
TEST(MemoryBudget, WorkersLeaveRoomForTheLargestScenario) {
    constexpr std::uint64_t MiB = 1u << 20;
    struct Case {
        std::size_t wanted;
        std::uint64_t room;
        std::uint64_t largest;
        std::size_t started;
    };
    const Case cases[] = {
        {14, 480 * MiB, 6 * MiB, 3},      // 73 MiB each: three within half the room
        {2, 480 * MiB, 6 * MiB, 2},       // fewer asked for than would fit
        {14, 480 * MiB, 300 * MiB, 2},    // 180 MiB beside the largest scenario
        {14, 480 * MiB, 420 * MiB, 0},    // the largest scenario leaves no room: the calling thread alone
        {14, 480 * MiB, 600 * MiB, 0},    // larger than the room (refused anyway)
        {14, 100 * MiB, 0, 0},            // not even one within half the room
        {1000, 100000 * MiB, 0, 684},     // half of it, 73 MiB a thread
    };
    for (const Case& c : cases) {
        EXPECT_EQ(threadsFittingRoom(c.wanted, c.room, 73 * MiB, c.largest), c.started)
            << c.wanted << " threads, " << c.room / MiB << " MiB room, " << c.largest / MiB << " MiB largest";
    }
    EXPECT_EQ(threadsFittingRoom(7, 0, 0, 0), 7u);
}

TEST(MemoryBudget, RunBeyondTheAddressSpaceLimitStopsWithOneLine) {
    // A year of daily sessions with 300,000 vials keeps some 4.4 GB of values;
    // under a limit of 2 GB of address space it is stopped before anything is
    // allocated.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone exceeds any small address-space limit";
#endif
    ScratchFolder folder;
    for (const char* program : {VIALPOLICY_EXECUTABLE, VIALPOLICY_REPORT_EXECUTABLE}) {
        SCOPED_TRACE(program);
        const testing::ProgramRun run =
            testing::runProgram("/bin/sh", {"-c", "ulimit -v 2000000 && exec \"$0\" 365 20000 300000 10 96 8 out-", program},
                                folder.path);
        const std::string name = std::filesystem::path(program).filename().string();
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.errors.rfind(name + ": not enough memory: the tables of this run need ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("(the address-space limit"), std::string::npos) << run.errors;
        EXPECT_EQ(testing::lines(run.errors).size(), 1u) << run.errors;
    }
    EXPECT_EQ(testing::entriesIn(folder.path), 0u);
}

}  // namespace
}  // namespace vialpolicy
