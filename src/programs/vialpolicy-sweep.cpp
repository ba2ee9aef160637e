#include <unistd.h>

#include <iostream>

#include "run/SweepRun.h"

int main(int argc, char** argv) {
    return vialpolicy::runSweepProgram(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
