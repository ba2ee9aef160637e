#!/usr/bin/env bash
# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# built by clang++ with the libFuzzer targets in the same build (build/sanitize):
# the library is compiled once for both, and the fuzz stage runs the targets.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-dependencies.sh fuzzer
cmake --workflow --preset sanitize
