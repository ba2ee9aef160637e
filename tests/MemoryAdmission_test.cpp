// Scenarios hold memory together only up to the limit: one that fits alone
// waits for memory to be given back, one that never fits is turned away.
#include "run/MemoryAdmission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vialpolicy {
namespace {

TEST(MemoryAdmission, AScenarioWaitsUntilItsMemoryIsFree) {
    MemoryAdmission admission;
    admission.fits = [](std::uint64_t bytes) { return bytes <= 100; };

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

}  // namespace
}  // namespace vialpolicy
