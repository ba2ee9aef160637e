/*
 * Answers for both standard streams through one descriptor check, made by node's stream objects
 * under Emscripten and by isatty elsewhere.
 */
#include "system/Terminal.h"

#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace vialpolicy {

namespace {

// Pass only 1 or 2: the node branch takes every descriptor but 1 for stderr.
bool isTerminal(int descriptor) {
#if defined(__EMSCRIPTEN__)
    // process.stdout / process.stderr under node; in a browser no stream is one.
    return EM_ASM_INT(
               {
                   if (typeof process === 'undefined' || !process.stdout || !process.stderr) {
                       // Without typeof, an undeclared process would throw here.
                       return 0;
                   }
                   return ($0 === 1 ? process.stdout : process.stderr).isTTY ? 1 : 0;
               },
               descriptor) == 1;
#else
    // A closed descriptor gives 0 too, so counts as no terminal.
    return isatty(descriptor) == 1;
#endif
}

}  // namespace

bool standardOutputIsTerminal() { return isTerminal(STDOUT_FILENO); }
bool standardErrorIsTerminal() { return isTerminal(STDERR_FILENO); }

}  // namespace vialpolicy
