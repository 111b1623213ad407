#!/usr/bin/env bash
# Installs what is missing, configures (once) and builds the project with Ninja.
# Usage: scripts/build.sh [BUILD_DIR] [extra cmake -D options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Paths inside the tree are hashed relative to it, so another clone or work tree builds
# from the same compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
build=${1:-$root/build}
shift || true
"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja "$@"
elif [ $# -gt 0 ]; then
    cmake "$build" "$@"
fi
cmake --build "$build"
