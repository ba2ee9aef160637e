/*
 * Runs runSweepProgram as a callback of runWithinMemory, whose result is the exit status; the
 * terminal check here is on standard error.
 */
#include <iostream>

#include "run/RunSteps.h"
#include "run/SweepCommandLine.h"
#include "run/SweepRun.h"
#include "system/Terminal.h"

int main(int argc, char** argv) {
    return vialpolicy::runWithinMemory(vialpolicy::sweepProgramName, std::cout, std::cerr, [&] {
        return vialpolicy::runSweepProgram(argc, argv, std::cout, std::cerr, vialpolicy::standardErrorIsTerminal());
    });
}
