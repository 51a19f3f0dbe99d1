#!/usr/bin/env bash
# Makes the Debian package from a finished build, unpacks it into a scratch root, validates its
# desktop entries, and starts every program from its entry's command and working folder (moved
# under the scratch root). The clock must draw the time on an installed simulator and the text
# converter must find the glyph table, which both read from that folder.
set -euo pipefail

build_dir=$1
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the package"; }
package=$(ls "$work"/package/*.deb)
echo "package: $(basename "$package")"
dpkg-deb --field "$package" Depends | grep -q libqt6widgets6 || fail "the package does not depend on Qt"
root=$work/root
dpkg-deb -x "$package" "$root"
[ "$(stat -c %s "$root/usr/share/tvk/chartable.tvk")" = 1536 ] || fail "no glyph table in share/tvk"
# The sign agent: its service unit, an example config, a broker recommended.
grep -q '^ExecStart=/usr/bin/tvkd --config /etc/tvk/tvkd-%i.conf$' "$root/usr/lib/systemd/system/tvkd@.service" ||
    fail "no tvkd@.service starting /usr/bin/tvkd"
[ -f "$root/usr/share/doc/tarvik/tvkd.conf.example" ] || fail "no example tvkd config"
dpkg-deb --field "$package" Recommends | grep -q mosquitto || fail "mosquitto is not recommended"
"$root/usr/bin/tvkd" --version | grep -q '^tvkd ' || fail "tvkd does not start"

export QT_QPA_PLATFORM=offscreen
field() { sed -n "s/^$2=//p" "$1" | head -1; }

# The simulator the clock will send to.
"$root/usr/bin/tvksim" --headless --log "$work/frames.log" >"$work/sim.out" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
sim_port=$(head -1 "$work/sim.out")
[ -n "$sim_port" ] || fail "tvksim printed no port"

entries=("$root"/usr/share/applications/*.desktop)
[ ${#entries[@]} -eq 6 ] || fail "expected 6 desktop entries, found ${#entries[@]}"
for entry in "${entries[@]}"; do
    desktop-file-validate "$entry" || fail "invalid desktop entry $(basename "$entry")"
    command=$(field "$entry" Exec | sed 's/ %[fFuU]//')
    folder=$root$(field "$entry" Path)
    icon=$(field "$entry" Icon)
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon for $icon"
    program=$root/usr/bin/$command
    [ -x "$program" ] || fail "$(basename "$entry") starts $command, which is not installed"
    case $command in
        tvktext)
            # The command-line form needs no window and shows whether the table was found.
            (cd "$folder" && printf 'A\n' | "$program" - -o "$work/a.tvk") ||
                fail "tvktext did not convert from $folder"
            [ -n "$(tr -d '\0' <"$work/a.tvk")" ] || fail "tvktext drew no glyph: no table?"
            continue
            ;;
        tvkclock) arguments=(--port "$sim_port" --send) ;;
        tvksim) arguments=(--headless) ;;
        *) arguments=() ;;
    esac
    status=0
    (cd "$folder" && exec timeout 3 "$program" "${arguments[@]}" >"$work/$command.out" 2>&1) ||
        status=$?
    # Still running when the time ran out is what a window program does.
    [ $status -eq 124 ] || { cat "$work/$command.out"; fail "$command ended with status $status"; }
    echo "started: $command"
done

# A frame with lit pixels means the clock found chartable.tvk in its entry's folder.
grep -q . "$work/frames.log" || fail "the clock sent no frame"
lit=$(awk '{ if ($2 !~ /^0+$/) n++ } END { print n + 0 }' "$work/frames.log")
[ "$lit" -gt 0 ] || fail "the clock's frames are dark: it did not find the glyph table"
echo "the installed clock drew the time from the installed glyph table ($lit lit frames)"
