#!/usr/bin/env bash
# Runs the Win32 port tests under Wine with COM1 mapped onto a pseudo-terminal, then checks what
# the pseudo-terminal received and how the program left its line settings.
set -euo pipefail

test_program=$1
source "$(dirname "$0")/../support/scratch.sh"

export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/tvk-wine}
# Wine maps COM1 to the device named in its registry (by default the machine's own /dev/ttyS0);
# point it once at a link of ours, which each run aims at a fresh pseudo-terminal.
com1_link=$WINEPREFIX-com1
if [ ! -e "$WINEPREFIX/tvk-ports-set" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot --init >/dev/null 2>&1 || true
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$com1_link" /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/tvk-ports-set"
fi

# socat copies everything written to the pseudo-terminal into a file.
socat -u PTY,link="$work/com1",rawer OPEN:"$work/received",creat,trunc &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.1; done
# Holding the terminal side open keeps its settings alive after the program closes it.
sleep 600 <"$work/com1" &
pids+=($!)
# Start from settings the program must change (2 stop bits, parity checking) or leave alone
# (odd parity, hardware flow control). A pseudo-terminal is always 8 bits without parity.
stty -F "$work/com1" 9600 cstopb inpck parodd crtscts

ln -sfn "$work/com1" "$com1_link"
status=0
# Wine cannot set 14400 baud on a pseudo-terminal, and then applies no setting at all; 19200 it can.
TVK_TEST_BAUD=19200 wine "$test_program" || status=$?
rm -f "$com1_link"
[ $status -eq 0 ] || { echo "the Win32 port tests failed"; exit 1; }

settings=$(stty -F "$work/com1" -a)
grep -q "speed 19200 baud" <<<"$settings" || { echo "line settings: want 19200 baud in: $settings"; exit 1; }
for expected in cs8 -cstopb -inpck parodd crtscts; do
    grep -qw -- "$expected" <<<"$settings" || { echo "line settings: want $expected in: $settings"; exit 1; }
done

sleep 0.5  # let socat copy the last bytes
for i in $(seq 0 179); do printf "\\$(printf %03o "$i")"; done >"$work/expected"
if ! cmp "$work/expected" "$work/received"; then
    echo "received $(stat -c %s "$work/received") bytes, want the 180 bytes 0..179 once"
    od -An -tu1 "$work/received" | head -20
    exit 1
fi
echo "Win32 port: one frame of 180 bytes arrived in column order; line set to 8N1"
