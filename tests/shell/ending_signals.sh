#!/bin/bash
# The desktop program asked to end by a signal while it shows a photo: the temporary files of the
# photo's embedded images are removed and the program ends as the signal does (exit status 128 +
# the signal's number). The window holds those files for as long as it shows the photo, so the
# test waits until they are there; a program that holds none a minute on fails the test.
# Usage: ending_signals.sh WINDOW_PROGRAM PHOTO
set -u
program=$1
photo=$2
if [ ! -f "$photo" ]; then
    echo "no corpus: skipped"
    exit 0
fi
# Job control on: a background job of a script would otherwise start with SIGINT and SIGQUIT
# ignored, and an ignored signal stays ignored.
set -m
ulimit -c 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The files of the folder but the small icon the window leaves there on purpose for the maker's
# other programs (pelvncheck.ico).
held_files() {
    ls -A "$1" | grep -v '^pelvncheck\.ico$'
}

fail() {
    echo "FAIL ($1): $2"
    failures=$((failures + 1))
}

for signal in TERM HUP INT QUIT; do
    temp="$work/temp-$signal"
    mkdir -p "$temp" "$work/settings-$signal"
    TEMP="$temp" XDG_CONFIG_HOME="$work/settings-$signal" QT_QPA_PLATFORM=offscreen \
        "$program" "$photo" >"$work/out-$signal.txt" 2>&1 &
    pid=$!
    held=no
    for _ in $(seq 6000); do
        if [ -n "$(held_files "$temp")" ]; then
            held=yes
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    if [ "$held" != yes ]; then
        fail "$signal" "the window held no temporary file"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        continue
    fi
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" -eq "$expected" ] || fail "$signal" "exit status $status, expected $expected"
    leftovers=$(held_files "$temp")
    [ -z "$leftovers" ] || fail "$signal" "temporary files left: $leftovers"
done

[ "$failures" -eq 0 ] && echo "every signal removed the temporary files"
exit "$failures"
