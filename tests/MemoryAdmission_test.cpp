// Scenarios hold memory together only up to the room: one that fits alone
// waits for memory to be given back, one that never fits is turned away,
// and every wait ends.
#include "run/MemoryAdmission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vialpolicy {
namespace {

TEST(MemoryAdmission, AScenarioWaitsUntilItsMemoryIsFree) {
    MemoryAdmission admission;
    admission.room = 100;

    EXPECT_FALSE(admitMemory(admission, 101));  // never fits: refused at once
    EXPECT_EQ(admission.admitted, 0u);

    ASSERT_TRUE(admitMemory(admission, 60));
    std::atomic<bool> second{false};
    std::thread waiting([&] {
        EXPECT_TRUE(admitMemory(admission, 50));  // 60 + 50 > 100: waits
        second = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second);
    EXPECT_TRUE(admitMemory(admission, 40));  // 60 + 40 fits beside the first
    releaseMemory(admission, 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second);  // 60 + 50 still does not fit
    releaseMemory(admission, 60);
    waiting.join();
    EXPECT_TRUE(second);
    EXPECT_EQ(admission.admitted, 50u);
    releaseMemory(admission, 50);
    EXPECT_EQ(admission.admitted, 0u);
}

// Many workers, each admitting scenarios of every size up to the room:
// whatever the order in which they come, together they never hold more than
// the room, each one that fits alone is admitted, and the workers all end
// (a wait that nobody ends would hold the join for ever).
TEST(MemoryAdmission, EveryScenarioThatFitsAloneIsAdmittedAndNoWaitIsForEver) {
    MemoryAdmission admission;
    admission.room = 1000;
    std::atomic<std::uint64_t> most{0};
    std::atomic<int> admitted{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 12; ++w) {
        workers.emplace_back([&, w] {
            for (int k = 0; k < 200; ++k) {
                const std::uint64_t bytes = static_cast<std::uint64_t>((w * 389 + k * 211) % 1101);
                const AdmittedMemory held(admission, bytes);
                if (!held.held()) {
                    ++refused;
                    EXPECT_GT(bytes, 1000u);
                    continue;
                }
                ++admitted;
                std::uint64_t now = 0;
                {
                    const std::lock_guard<std::mutex> hold(admission.lock);
                    now = admission.admitted;
                }
                std::uint64_t seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_LE(most.load(), 1000u);
    EXPECT_EQ(admission.admitted, 0u);
    int expectedRefused = 0;
    for (int w = 0; w < 12; ++w) {
        for (int k = 0; k < 200; ++k) {
            expectedRefused += (w * 389 + k * 211) % 1101 > 1000 ? 1 : 0;
        }
    }
    EXPECT_EQ(refused.load(), expectedRefused);
    EXPECT_EQ(admitted.load() + refused.load(), 12 * 200);
}

}  // namespace
}  // namespace vialpolicy
