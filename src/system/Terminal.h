// Whether the process's standard output or standard error is a terminal,
// where a person watches a progress line. Under node (the WebAssembly build
// of the programs) the C library's isatty says yes for every standard
// stream, redirected or not; node's own streams know.
#pragma once

namespace vialpolicy {

bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

}  // namespace vialpolicy
