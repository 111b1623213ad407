#!/usr/bin/env bash
# Fresh machine to test results: installs what is missing, builds everything, runs every
# test, then runs the logic tests again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Services the tests need are started by the tests' fixtures
# or below.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Paths inside the tree are hashed relative to it, so another clone or work tree builds
# from the same compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 600

# Pure-logic tests (label "logic") under the sanitizers; no data generation, no benchmarks.
asan="$root/build-asan"
if [ ! -f "$asan/build.ninja" ]; then
    cmake -S "$root" -B "$asan" -G Ninja -DVELLORA_SANITIZE=address,undefined \
        -DVELLORA_BUILD_DATA=OFF -DVELLORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
fi
cmake --build "$asan" --target logic-tests
# No logic test found means the tests lost their labels: a fault, not a pass.
if ! ctest --test-dir "$asan" -N -L logic | grep -q 'Total Tests: [1-9]'; then
    echo "error: the sanitizer build has no tests labelled logic" >&2
    exit 1
fi
ctest --test-dir "$asan" --output-on-failure -j "$jobs" -L logic --timeout 600
