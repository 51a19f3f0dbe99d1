#!/usr/bin/env bash
# The Windows programs end to end under Wine, against Linux peers: the Linux build's tvkd and
# tvksim, and a real mosquitto.
#
# Usage: end_to_end.sh CASE WINDOWS_BIN LINUX_BUILD
#   text   tvktext.exe converts a text with a Cyrillic name into the picture the Linux tvktext makes
#   play   tvkplay.exe plays a show on COM1 (a simulator on a pseudo-terminal): the frames the
#          Linux tvkplay sends for the same show
#   ctl    tvkctl.exe orders a text from a Linux tvkd, which shows it
#   agent  tvkd.exe on COM1 takes an MQTT order (from the Linux tvkctl) and an HTTP order
#   clock  tvkclock.exe drives a board through mqtt:// to a Linux tvkd
#   clock-com1  tvkclock.exe drives a board on COM1 (a simulator on a pseudo-terminal)
#   service  tvkd.exe installed as a service, started and stopped by Wine's service manager
# Ends with 77 (skipped) when the Linux build or mosquitto is missing.
set -euo pipefail

case=$1
bin=$2
linux=$3
here=$(dirname "$0")
source "$here/../support/scratch.sh"
source "$here/../support/simulator.sh"

fail() {
    echo "FAIL: $*"
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

for program in textconv/tvktext show/tvkplay agent/tvkd ctl/tvkctl sim/tvksim; do
    [ -x "$linux/$program" ] || skip "the Linux build ($linux/$program) is needed as the peer"
done
[ -x /usr/sbin/mosquitto ] || skip "mosquitto is not installed"
source "$here/../support/broker.sh"
source "$here/../support/wine_prefix.sh"
cd "$work"

# Waits up to 60 s for a command to succeed: Wine starts slowly on a busy machine.
eventually() {
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Whether LOG has a lit frame, and at least N frames.
has_lit_frame() {
    [ "$(lit_frames "$1")" -gt 0 ]
}
has_frames() {
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]
}

# The last state the board's agent published, as JSON.
board_state() {
    mosquitto_sub -p "$broker_port" -t "tarvik/$1/state" -C 1 -W 5 2>/dev/null
}

state_shows() {
    board_state "$1" | grep -qE "$2"
}

# A Linux tvkd for board $1 on a simulator whose frames go to $work/$1.log.
start_linux_agent() {
    start_simulator "$linux/sim/tvksim" "$work/$1.log"
    "$linux/agent/tvkd" --port "$sim_port" --board "$1" --broker "127.0.0.1:$broker_port" \
        --state-dir "$work/state-$1" --mdns off 2>"$work/tvkd-$1.err" &
    pids+=($!)
    eventually state_shows "$1" '"online":true' || fail "the Linux tvkd never came online"
}

# A simulator on COM1 for a Windows program, its frames in $work/com1.log.
board_on_com1() {
    start_simulator "$linux/sim/tvksim" "$work/com1.log"
    map_com1 "$sim_port"
}

case $case in
text)
    printf 'Привет, табло!\n' >"$work/Привет.txt"
    wine "$bin/tvktext.exe" "Привет.txt" -o "Картинка.tvk" ||
        fail "tvktext.exe failed"
    [ -s "$work/Картинка.tvk" ] || fail "tvktext.exe wrote no Картинка.tvk"
    "$linux/textconv/tvktext" "Привет.txt" -o linux.tvk
    cmp "$work/Картинка.tvk" "$work/linux.tvk" || fail "the Windows picture differs from the Linux one"
    echo "tvktext.exe: Привет.txt became Картинка.tvk, the same $(stat -c %s "$work/linux.tvk") bytes as on Linux"
    ;;
play)
    printf '{"items": [{"text": "Табло 1", "seconds": 1}, {"text": "Два", "seconds": 1}]}\n' \
        >"$work/show.json"
    board_on_com1
    # Wine cannot set the board's 14400 baud on a pseudo-terminal; the bytes go through as they are.
    wine "$bin/tvkplay.exe" show.json --port COM1 --once 2>"$work/play.err" ||
        fail "tvkplay.exe failed: $(cat "$work/play.err")"
    eventually has_frames "$work/com1.log" 2 || fail "the frames did not arrive"
    start_simulator "$linux/sim/tvksim" "$work/linux.log"
    "$linux/show/tvkplay" show.json --port "$sim_port" --once 2>/dev/null
    eventually has_frames "$work/linux.log" 2 || fail "the Linux frames did not arrive"
    # The distinct frames in the order they came (a still picture may be sent again).
    frames() { awk '{ print $2 }' "$1" | uniq; }
    [ "$(frames "$work/com1.log")" = "$(frames "$work/linux.log")" ] ||
        fail "the frames on COM1 differ from the Linux tvkplay's: $(frames "$work/com1.log" | wc -l) against $(frames "$work/linux.log" | wc -l)"
    echo "tvkplay.exe: $(frames "$work/com1.log" | wc -l) pictures on COM1, whole and the same as the Linux player's"
    ;;
ctl)
    start_broker
    start_linux_agent hall
    wine "$bin/tvkctl.exe" --broker "127.0.0.1:$broker_port" text hall "Окно 3" ||
        fail "tvkctl.exe: the order was not answered as taken"
    eventually state_shows hall '"text":"Окно 3"' || fail "the Linux tvkd does not show the text"
    eventually has_lit_frame "$work/hall.log" || fail "no lit frame reached the board"
    echo "tvkctl.exe: the Linux tvkd took the order and its board shows it"
    ;;
agent)
    start_broker
    board_on_com1
    http_port=$(free_port)
    wine "$bin/tvkd.exe" --port COM1 --board shop --broker "127.0.0.1:$broker_port" \
        --http "127.0.0.1:$http_port" --state-dir state --mdns off 2>"$work/tvkd.err" &
    pids+=($!)
    eventually state_shows shop '"online":true' || fail "tvkd.exe never came online: $(cat "$work/tvkd.err")"
    "$linux/ctl/tvkctl" --broker "127.0.0.1:$broker_port" text shop "Скидки" ||
        fail "tvkd.exe did not answer the MQTT order"
    eventually state_shows shop '"text":"Скидки"' || fail "tvkd.exe does not show the MQTT order"
    answer=$(curl -s -X POST --data-binary "Обед" -H 'Content-Type: text/plain' \
        "http://127.0.0.1:$http_port/api/text")
    grep -q '"ok":true' <<<"$answer" || fail "tvkd.exe refused the HTTP order: $answer"
    eventually state_shows shop '"text":"Обед"' || fail "tvkd.exe does not show the HTTP order"
    curl -s "http://127.0.0.1:$http_port/api/state" | grep -qF '"text":"Обед"' ||
        fail "tvkd.exe's console does not tell the text"
    eventually has_lit_frame "$work/com1.log" || fail "no lit frame reached COM1"
    [ -s "$work/state/show.json" ] || fail "tvkd.exe kept no show in its state folder"
    echo "tvkd.exe: an MQTT order and an HTTP order shown on COM1, the show kept on disk"
    ;;
clock)
    start_broker
    start_linux_agent desk
    wine "$bin/tvkclock.exe" --port "mqtt://127.0.0.1:$broker_port/desk" \
        --send 2>"$work/clock.err" &
    pids+=($!)
    # The clock's frames are the agent's live picture, lit and whole.
    eventually state_shows desk '"item":"live"' ||
        fail "the Linux tvkd does not show tvkclock.exe's live picture: $(cat "$work/clock.err")"
    eventually has_lit_frame "$work/desk.log" ||
        fail "no frame of tvkclock.exe reached the board: $(cat "$work/clock.err")"
    awk 'length($2) != 360 { bad++ } END { exit bad > 0 }' "$work/desk.log" ||
        fail "a frame that is not 180 bytes reached the board"
    echo "tvkclock.exe: its frames reached the Linux tvkd's board whole through mqtt://"
    ;;
clock-com1)
    board_on_com1
    wine "$bin/tvkclock.exe" --port COM1 --send 2>"$work/clock.err" &
    pids+=($!)
    # A new second is a new picture: two lit frames, each whole.
    eventually has_lit_frame "$work/com1.log" ||
        fail "no frame of tvkclock.exe reached COM1: $(cat "$work/clock.err")"
    eventually has_frames "$work/com1.log" 2 ||
        fail "tvkclock.exe sent one frame and no more: $(cat "$work/clock.err")"
    awk 'length($2) != 360 { bad++ } END { exit bad > 0 }' "$work/com1.log" ||
        fail "a frame that is not 180 bytes reached COM1"
    echo "tvkclock.exe: $(wc -l <"$work/com1.log") whole frames on COM1"
    ;;
service)
    start_broker
    board_on_com1
    printf 'port = COM1\nboard = hall\nbroker = 127.0.0.1:%s\nstate-dir = %s\nmdns = off\n' \
        "$broker_port" "Z:${work//\//\\}\\state" >"$work/tvkd.conf"
    # Wine's own server may start here: what it says goes to the file, not into the test's output.
    wine "$bin/tvkd.exe" --install-service tarvik-hall --config tvkd.conf 2>"$work/install.err" ||
        fail "tvkd.exe did not install the service: $(cat "$work/install.err")"
    # Remove it however the test ends, so that the prefix's next start does not run it.
    trap 'wine "$bin/tvkd.exe" --remove-service tarvik-hall >/dev/null 2>&1 || true; cleanup_scratch' EXIT
    wine net start tarvik-hall >/dev/null 2>&1 || fail "the service manager did not start tvkd.exe"
    eventually state_shows hall '"online":true' || fail "the service never came online"
    "$linux/ctl/tvkctl" --broker "127.0.0.1:$broker_port" text hall "Служба" ||
        fail "the service did not answer the order"
    eventually has_lit_frame "$work/com1.log" || fail "no lit frame reached COM1"
    wine net stop tarvik-hall >/dev/null 2>&1 || fail "the service manager did not stop tvkd.exe"
    eventually state_shows hall '"online": ?false' || fail "the service did not end cleanly"
    grep -qF "Служба" "$work/state/show.json" || fail "the service kept no show for the next start"
    wine "$bin/tvkd.exe" --remove-service tarvik-hall || fail "tvkd.exe did not remove the service"
    echo "tvkd.exe as a service: started and stopped by the service manager, the order kept"
    ;;
*)
    fail "no case $case"
    ;;
esac
