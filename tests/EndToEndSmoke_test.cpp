/*
 * Runs the program once in a scratch folder, checking exit status, progress output and a result.
 */
#include <gtest/gtest.h>

#include "support/RunProgram.h"

using namespace vialpolicy::testing;

TEST(EndToEndSmoke, ExampleRunWritesFiveFiles) {
    ScratchFolder folder;
    const ProgramRun run = runVialpolicy({"1", "2", "1", "1", "3", "0", ""}, folder.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Calculating... 0%\b\b50%\b\b\b100%");
    // Three slots filled with chance 2/3, one single dose: 1 - (1/3)^3 = 26/27.
    EXPECT_EQ(readFile(folder.path / "ExpectedVaccinations.CSV"), "0.962963,\n");
}
