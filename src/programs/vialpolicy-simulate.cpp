#include <iostream>

#include "run/SimulateRun.h"

int main(int argc, char** argv) { return vialpolicy::runSimulate(argc, argv, std::cout, std::cerr); }
