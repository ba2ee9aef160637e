/*
 * Hands the command line and the standard streams to runVialPolicy, whose result becomes the exit
 * status.
 */
#include <iostream>

#include "run/RunSequence.h"

int main(int argc, char** argv) { return vialpolicy::runVialPolicy(argc, argv, std::cout, std::cerr); }
