#include <unistd.h>

#include <iostream>

#include "run/ReportRun.h"

int main(int argc, char** argv) {
    return vialpolicy::runReport(argc, argv, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
