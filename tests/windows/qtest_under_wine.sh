#!/usr/bin/env bash
# Runs a QtTest program built for Windows under Wine on Qt's offscreen platform and shows its
# log. Wine does not hand QT_* variables to a Windows program, so the platform is given as an
# argument; and a QtTest program's log written to a pipe is lost, so it goes to a file, printed
# once the program ends.
# Usage: qtest_under_wine.sh WINE PROGRAM.exe [QtTest arguments...]
set -u
wine=$1
program=$2
shift 2
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
"$wine" "$program" -platform offscreen -o "$log,txt" "$@"
status=$?
cat "$log"
exit $status
