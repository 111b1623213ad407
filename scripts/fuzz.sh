#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a while.
# Usage: scripts/fuzz.sh AREA [SECONDS] [extra libFuzzer options...]
#   AREA names the target fuzz_AREA (scoring, textmodel, ...); SECONDS defaults to 60.
# The build lives in build-fuzz/ (VELLORA_FUZZ_BUILD moves it); the corpus grown by a
# run is kept in build-fuzz/fuzz-corpus/AREA and reused by the next one. A crash leaves
# its input in the current directory and the script returns non-zero.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
area=${1:?usage: scripts/fuzz.sh AREA [SECONDS] [libFuzzer options...]}
seconds=${2:-60}
shift $(($# >= 2 ? 2 : 1))
build=${VELLORA_FUZZ_BUILD:-$root/build-fuzz}

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVELLORA_FUZZ=ON \
        -DVELLORA_BUILD_DATA=OFF -DVELLORA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target "fuzz_$area" -- -j2

corpus="$build/fuzz-corpus/$area"
mkdir -p "$corpus"
exec "$build/fuzz-bin/fuzz_$area" -max_total_time="$seconds" -print_final_stats=1 "$@" "$corpus"
