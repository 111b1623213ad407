#!/usr/bin/env bash
# Builds the Debian package vellora_VERSION_ARCH.deb: installs what is missing, builds the
# program with its data (reading tables and voices are generated here, from Debian
# packages), then packs the full installation (under /usr) with CPack. Dependencies are
# Debian packages; no library is bundled.
# Usage: scripts/package.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR (default build-deb/) is a build of the product alone: no tests, no benchmarks.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-deb}
out=${2:-$build/package}
"$root/scripts/build.sh" "$build" -DVELLORA_BUILD_DATA=ON -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
for needed in SPKTAB/OKMAIN.WAV SPKTAB/S2P.TAB Subject; do
    if [ ! -e "$build/bin/$needed" ]; then
        echo "error: the build has no $needed; the package would lack its data" >&2
        exit 1
    fi
done
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")
ls "$out"/vellora_*.deb
