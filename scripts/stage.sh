#!/usr/bin/env bash
# Stages the built program into one folder: program, libraries, modules, data, and a
# registry store (registry/) with the modules registered and the program's values.
# Usage: scripts/stage.sh [BUILD_DIR] [STAGE_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
stage=${2:-$build/stage}
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --component stage >/dev/null
stage=$(cd "$stage" && pwd)
export MORVANE_HOME="$stage/registry"
mkdir -p "$MORVANE_HOME"
for module in crypto.so ardenix.so; do
    if [ -f "$stage/$module" ]; then
        "$stage/mvregsvr" "$stage/$module"
    fi
done
if [ -x "$stage/mvdisp" ] && [ -x "$stage/mvreg" ]; then
    key='HKCU\Software\Morvane\Vellora'
    connection=$("$stage/mvdisp" Crypto.Encryption.1 1 "Driver=SQLite;Database=$stage/Exam/exam.db")
    connection2=$("$stage/mvdisp" Crypto.Encryption.1 1 "Driver=SQLite;Database=$stage/Exam/exam2.db")
    "$stage/mvreg" add "$key" /v Connection /t REG_SZ /d "$connection" /f
    "$stage/mvreg" add "$key" /v Connection2 /t REG_SZ /d "$connection2" /f
    "$stage/mvreg" add "$key" /v BuildDay /t REG_SZ /d "$(date +%Y/%m/%d)" /f
    "$stage/mvreg" add "$key" /v CurVersion /t REG_DWORD /d 1 /f
    "$stage/mvreg" add "$key" /v CurRevision /t REG_DWORD /d 1 /f
    # The two home-page buttons of the set-up dialog open the clerk sections of the help.
    "$stage/mvreg" add "$key" /v Portal /t REG_SZ /d "file://$stage/Doc/Help.htm#records-clerk" /f
    "$stage/mvreg" add "$key" /v Portal2 /t REG_SZ /d "file://$stage/Doc/Help.htm#admin-clerk" /f
fi
# The demo exam databases the two connections name.
if [ -x "$stage/vellora-examdb" ]; then
    "$root/scripts/demo-examdb.sh" "$stage" >/dev/null
fi
echo "Staged in $stage"
