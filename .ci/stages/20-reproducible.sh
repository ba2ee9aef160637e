#!/usr/bin/env bash
# Results must not depend on the compiler or on optimisation: the calculator
# is built with g++ and with clang++, each without optimisation (-O0) and at
# the release level (-O3), every build runs the runs of tests/scenarios.txt,
# and all builds must agree byte for byte on every result file, on standard
# output, on standard error and on the exit status.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v clang++ >/dev/null; then
    bash scripts/install-dependencies.sh clang
fi

# The run's compiler cache (.ci/run) tells compilers apart by their name as
# well as by their file. Where c++, the name CMake gives the release builds
# by default, is this g++, the g++ builds use that name, so that the -O3 one
# is made of the release build's objects rather than compiled again.
gxx=g++
if command -v c++ >/dev/null && [[ $(realpath "$(command -v c++)") == "$(realpath "$(command -v g++)")" ]]; then
    gxx=c++
fi

scenarios=tests/scenarios.txt
builds=()
for compiler in g++ clang++; do
    for level in O0 O3; do
        build=build/repro-${compiler%++}-$level
        command=$compiler
        if [[ $compiler == g++ ]]; then command=$gxx; fi
        # Only the optimisation level differs from the release flags; the
        # core library gives -ffp-contract=off to every target that links it.
        cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$command" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_CXX_FLAGS_RELEASE="-$level -DNDEBUG" -DVIALPOLICY_TESTS=OFF -DVIALPOLICY_WERROR=ON >/dev/null
        cmake --build "$build" -j2 --target vialpolicy
        builds+=("$build")
    done
done

# Each run in a fresh folder of its own, with a relative prefix, so that
# whatever a build prints names the same paths.
for build in "${builds[@]}"; do
    rm -rf "$build/scenarios"
    number=0
    while read -r -a arguments; do
        [[ ${#arguments[@]} -eq 0 || ${arguments[0]} == \#* ]] && continue
        number=$((number + 1))
        folder=$build/scenarios/$number
        mkdir -p "$folder"
        printf '%s\n' "${arguments[*]}" >"$folder/arguments"
        status=0
        (cd "$folder" && "../../vialpolicy" "${arguments[@]}" run- >stdout 2>stderr) || status=$?
        echo "$status" >"$folder/status"
    done <"$scenarios"
done

# The first build's runs must have succeeded, so that agreeing means something.
reference=${builds[0]}/scenarios
for folder in "$reference"/*/; do
    if [[ $(cat "$folder/status") != 0 ]] || [[ $(find "$folder" -name 'run-*.CSV' | wc -l) != 5 ]]; then
        echo "run $(cat "$folder/arguments") did not write its five result files:" >&2
        cat "$folder/stderr" >&2
        exit 1
    fi
done

failed=0
for build in "${builds[@]:1}"; do
    if ! diff -r "$reference" "$build/scenarios"; then
        echo "$build writes different bytes from ${builds[0]}" >&2
        failed=1
    fi
done
if ((failed)); then
    exit 1
fi
echo "$(ls "$reference" | wc -l) runs, byte-identical across ${builds[*]}"
