/*
 * Passes the arguments and standard streams to runReport and returns its result.
 */
#include <iostream>

#include "run/ReportRun.h"
#include "system/Terminal.h"

int main(int argc, char** argv) {
    return vialpolicy::runReport(argc, argv, std::cout, std::cerr, vialpolicy::standardOutputIsTerminal());
}
