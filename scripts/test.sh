#!/usr/bin/env bash
# Fresh machine to test results: installs what is missing, builds everything, runs every
# test, then runs the logic tests again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Services the tests need are started by the tests' fixtures
# or below.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 600

# Pure-logic tests (label "logic") under the sanitizers; no data generation, no benchmarks.
"$root/scripts/build.sh" "$root/build-asan" -DVELLORA_SANITIZE=address,undefined \
    -DVELLORA_BUILD_DATA=OFF -DVELLORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
if ctest --test-dir "$root/build-asan" -N -L logic | grep -q 'Total Tests: [1-9]'; then
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -L logic --timeout 600
fi
