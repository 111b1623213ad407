#!/usr/bin/env bash
# A full installation of the build BUILD_DIR into a temporary root under /usr, as the
# package has it: the file-system layout, then the installed program started twice as a
# new user (offscreen, ending at the first set-up dialog): the first start prepares the
# user's working folder (with a copy of the demo exam databases) and registry store, the
# second changes nothing. Last, the staged one-folder layout is still what the "stage"
# component installs.
# Usage: install-layout.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >"$tmp/install.log"
usr=$tmp/root/usr
for file in vellora libvellora-platform.so libvellora-charts.so libvellora-print.so libtvspeech.so crypto.so \
    ardenix.so mvregsvr; do
    [ -f "$usr/lib/vellora/$file" ] || fail "lib/vellora/$file is missing"
done
# The modules the program loads on first use find every library they need from there.
for module in libvellora-charts.so libvellora-print.so; do
    ! ldd "$usr/lib/vellora/$module" | grep -q "not found" || fail "lib/vellora/$module lacks a library"
done
[ "$(readlink "$usr/bin/vellora")" = "../lib/vellora/vellora" ] || fail "bin/vellora is not a link to the program"
# Installed program files find the project's libraries beside themselves, never in the build tree.
for file in "$usr"/lib/vellora/*; do
    [ -L "$file" ] || [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" != 7f454c46 ] && continue
    search=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
    [ "$search" = '$ORIGIN' ] || fail "$(basename "$file") searches libraries in \"$search\""
done
[ -x "$usr/bin/mvreg" ] || fail "bin/mvreg does not lead to the tool"
ls "$usr/share/vellora/Subject/"*.txt >/dev/null || fail "share/vellora/Subject holds no topic"
[ -L "$usr/lib/vellora/Subject" ] && [ -d "$usr/lib/vellora/Subject" ] || fail "lib/vellora/Subject does not lead to the data"
[ ! -e "$usr/share/vellora/vellora" ] || fail "a program file went into the data folder"
[ ! -e "$usr/vellora" ] && [ ! -e "$tmp/root/vellora" ] || fail "one-folder files at the top of the installation"
[ -f "$usr/share/applications/org.morvane.Vellora.desktop" ] || fail "no desktop entry"
[ -f "$usr/share/icons/hicolor/scalable/apps/org.morvane.Vellora.svg" ] || fail "no scalable icon"
[ -f "$usr/share/metainfo/org.morvane.Vellora.metainfo.xml" ] || fail "no AppStream metadata"
for db in exam.db exam2.db; do
    [ -f "$usr/share/vellora/Exam/$db" ] || fail "share/vellora/Exam/$db (demo exam database) is missing"
    [ "$(stat -c %a "$usr/share/vellora/Exam/$db")" = 444 ] || fail "the shipped $db is writable"
done

# A new user: nothing in the home folder, the registry store in its default place.
export HOME=$tmp/home
mkdir -p "$HOME" "$tmp/run"
chmod 700 "$tmp/run"
unset MORVANE_HOME XDG_DATA_HOME XDG_CONFIG_HOME
export XDG_RUNTIME_DIR=$tmp/run QT_QPA_PLATFORM=offscreen VELLORA_EXIT_AT_SETUP=1 VELLORA_NO_SPLASH_WAIT=1
export TVSPEECH_WAVEOUT=none
work=$HOME/.local/share/vellora
store=$HOME/.config/morvane

# Everything the user has, with contents and times: a second start must leave it as it is.
state() {
    find "$work" "$store" -printf '%p %y %l %m %T@\n' | sort
    find "$work" "$store" -type f -exec md5sum {} + | sort
}

(cd "$tmp" && timeout 60 "$usr/bin/vellora" NoUpdate) || fail "first start failed (status $?)"
[ -d "$work/Subject" ] && [ ! -L "$work/Subject" ] || fail "no copy of the topics in $work"
ls "$work/Subject/"*.txt >/dev/null || fail "the topic copy is empty"
[ -d "$work/Exam" ] || fail "no reports folder"
[ -f "$work/Vellora.ini" ] || fail "no settings file"
[ -f "$store/HKCU.json" ] && [ -f "$store/HKCR.json" ] || fail "nothing written to the user's registry store"
grep -q "$usr/lib/vellora/crypto.so" "$store/HKCR.json" || fail "crypto.so is not registered from the installation"
# Each exam server is the user's copy of its demo database; the home pages are the help.
key='HKCU\Software\Morvane\Vellora'
value() { "$usr/bin/mvreg" query "$key" /v "$1" | awk -v name="$1" '$1 == name && $2 == "REG_SZ" { print $3 }'; }
for pair in Connection:exam.db Connection2:exam2.db; do
    name=${pair%%:*} db=${pair#*:}
    cmp -s "$usr/share/vellora/Exam/$db" "$work/Exam/$db" || fail "no copy of the demo $db in $work/Exam"
    [ -w "$work/Exam/$db" ] || fail "the user's $db is not writable"
    plain=$("$usr/bin/mvdisp" Crypto.Encryption.1 2 "$(value "$name")")
    [ "$plain" = "Driver=SQLite;Database=$work/Exam/$db" ] || fail "$name is \"$plain\""
done
for name in Portal Portal2; do
    page=$(value "$name")
    file=${page#file://} file=${file%%#*} section=${page#*#}
    [ -f "$file" ] && grep -q "id=\"$section\"" "$file" || fail "$name leads to no help section: $page"
done
before=$(state)

(cd "$tmp" && timeout 60 "$usr/bin/vellora" NoUpdate) || fail "second start failed (status $?)"
after=$(state)
[ "$before" = "$after" ] || fail "the second start changed the user's files: $(diff <(echo "$before") <(echo "$after"))"

# The staged one-folder layout is unchanged: the program and its data side by side.
cmake --install "$build" --prefix "$tmp/stage" --component stage >/dev/null
[ -x "$tmp/stage/vellora" ] && [ -d "$tmp/stage/Subject" ] || fail "the stage component is not one folder"
[ ! -e "$tmp/stage/lib/vellora" ] && [ ! -e "$tmp/stage/share" ] || fail "the stage component has the installed layout"
echo "installation layout and first start: ok"
