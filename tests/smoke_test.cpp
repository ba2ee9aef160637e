/*
 * Links one model function into a test: 2.0 multiplied ten times is exactly 1024.0.
 */
#include <gtest/gtest.h>

#include "model/integerPower.h"

TEST(Smoke, Builds) { EXPECT_EQ(vialpolicy::integerPower(2.0, 10), 1024.0); }
