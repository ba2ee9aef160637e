/*
 * Calls runSimulate through runWithinMemory, which gets the program's name and both streams; its
 * result is the exit status.
 */
#include <iostream>

#include "run/RunSteps.h"
#include "run/SimulateRun.h"

int main(int argc, char** argv) {
    return vialpolicy::runWithinMemory(vialpolicy::simulateProgramName, std::cout, std::cerr,
                                       [&] { return vialpolicy::runSimulate(argc, argv, std::cout, std::cerr); });
}
