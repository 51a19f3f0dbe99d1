#!/usr/bin/env bash
# Runs the Win32 port tests under Wine with COM1 mapped onto a pseudo-terminal, then checks what
# the pseudo-terminal received and how the program left its line settings.
set -euo pipefail

test_program=$1
source "$(dirname "$0")/../support/scratch.sh"
source "$(dirname "$0")/../support/wine_prefix.sh"

# A pseudo-terminal whose other side socat copies into a file; $1 names the link and the file.
start_line() {
    socat -u PTY,link="$work/$1",rawer OPEN:"$work/$1.received",creat,trunc &
    pids+=($!)
    line_reader=$!
    for _ in $(seq 50); do [ -e "$work/$1" ] && break; sleep 0.1; done
    # Holding the terminal side open keeps its settings alive after the program closes it.
    sleep 600 <"$work/$1" &
    pids+=($!)
    map_com1 "$work/$1"
}

want_settings() {
    local settings
    settings=$(stty -F "$work/com1" -a)
    for expected in "$@"; do
        grep -qw -- "$expected" <<<"$settings" || { echo "line settings: want $expected in: $settings"; exit 1; }
    done
}

start_line com1
# Start from settings the program must change (2 stop bits, parity checking) or leave alone
# (odd parity, hardware flow control). A pseudo-terminal is always 8 bits without parity.
stty -F "$work/com1" 9600 cstopb inpck parodd crtscts

# While the port is open the test program waits for us: its line must be 8N1 at the rate asked
# for, with parity mode and flow control kept. Once it has closed, the old settings are back.
flag="$work/port-open"
status=0
# Wine cannot set 14400 baud on a pseudo-terminal, and then applies no setting at all; 19200 it can.
TVK_TEST_BAUD=19200 TVK_TEST_HANDSHAKE="Z:${flag//\//\\}" wine "$test_program" &
program=$!
for _ in $(seq 300); do [ -e "$flag" ] && break; sleep 0.1; done
[ -e "$flag" ] || { echo "the test program never opened the port"; kill $program; exit 1; }
want_settings 19200 cs8 -cstopb -inpck parodd crtscts
rm -f "$flag"
wait $program || status=$?
[ $status -eq 0 ] || { echo "the Win32 port tests failed"; exit 1; }
want_settings 9600 cstopb inpck parodd crtscts

sleep 0.5  # let socat copy the last bytes
for i in $(seq 0 179); do printf "\\$(printf %03o "$i")"; done >"$work/expected"
if ! cmp "$work/expected" "$work/com1.received"; then
    echo "received $(stat -c %s "$work/com1.received") bytes, want the 180 bytes 0..179 once"
    od -An -tu1 "$work/com1.received" | head -20
    exit 1
fi

# A reader that stops: the sender must not hang.
start_line stalled
kill -STOP "$line_reader"
TVK_TEST_BAUD=19200 TVK_TEST_STALL=1 wine "$test_program" --gtest_filter='*Stalled*' || status=$?
kill -CONT "$line_reader"
rm -f "$com1_link"
[ $status -eq 0 ] || { echo "the Win32 stalled-line test failed"; exit 1; }
echo "Win32 port: one frame of 180 bytes arrived in column order; line set to 8N1 while open and restored at close; a stalled line holds a send for about a second at most"
