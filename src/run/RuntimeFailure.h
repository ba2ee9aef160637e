// The last stop of a run that the C++ runtime itself cannot carry on. Under
// a tight address-space limit (ulimit -v) the runtime may have had no memory
// even for its reserve of exception objects: a failed allocation then cannot
// be thrown at all, and the runtime ends the process through
// std::terminate. That is a shortage of memory like any other, told in one
// line with status 1 rather than as an abort.
#pragma once

namespace vialpolicy {

// From now on, std::terminate without an exception in flight, or with a
// std::bad_alloc in flight (one that escaped a thread), writes
// "PROGRAM: not enough memory: ..." and ends the process with status 1.
// Any other exception ends it as before.
void endShortagesInOrder(const char* program);

// Whether a progress line without a line end stands on standard error (the
// report's steps, shown there when standard output is not a terminal): the
// message above then starts on a line of its own.
void markProgressLineOnErrors(bool open);

}  // namespace vialpolicy
