#!/usr/bin/env bash
# Fresh machine to running program: installs what is missing, builds, stages and starts
# the program in its staged folder with the embedded demo set-up.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
"$root/scripts/build.sh" "$build"
"$root/scripts/stage.sh" "$build" "$build/stage"
cd "$build/stage"
export MORVANE_HOME="$build/stage/registry"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the program on a virtual screen (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1024x768x24" ./vellora "$@"
fi
exec ./vellora "$@"
