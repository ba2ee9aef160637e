#!/usr/bin/env bash
# The web stage's WebAssembly build (preset wasm, Debian's Emscripten, the
# page's bundler from npm), which needs nothing from any other stage. The web
# stage runs it itself; .ci/run also starts it with the run, as idle work
# (see there), so that by the web stage little or nothing of it is left to
# do.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh emscripten
if ! command -v npm >/dev/null; then
    bash scripts/install-dependencies.sh npm
fi
# Debian's Emscripten runs its helpers with the system's node, which finds
# Debian's node modules (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j2
