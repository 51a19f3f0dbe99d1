#!/usr/bin/env bash
# Makes the Debian package from a finished build, unpacks it into a scratch root, and checks what
# it holds: stripped programs, a manual page each and every page of docs/man in its section, the
# documents with what their links lead to, the copyright file with the font's notice, the picture
# file type, and valid desktop entries. Then starts every program from its entry's command in an
# empty home folder, as a desktop does. The clock must draw the time on an installed simulator and
# the text converter must find the glyph table, installed beside them; the installed example show
# must play.
set -euo pipefail

build_dir=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/../support/scratch.sh"
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/../support/simulator.sh"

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
# tvkctl, and the bash completion of its commands and board ids.
"$root/usr/bin/tvkctl" --version | grep -q '^tvkctl ' || fail "tvkctl does not start"
completion=$root/usr/share/bash-completion/completions/tvkctl
[ -f "$completion" ] && bash -n "$completion" || fail "no bash completion for tvkctl"

programs=(tvkclock tvkticker tvkeditor tvktext tvklive tvksim tvkfont tvkplay tvkd)

# Stripped programs, each with its manual page (the agent's among the system's, in section 8).
for program in "${programs[@]}"; do
    binary=$root/usr/bin/$program
    [ -x "$binary" ] || fail "$program is not installed"
    file "$binary" | grep -q ", stripped" || fail "$program is not stripped: $(file "$binary")"
    section=1
    [ "$program" != tvkd ] || section=8
    page=$root/usr/share/man/man$section/$program.$section.gz
    [ -f "$page" ] || fail "no manual page for $program"
    zcat "$page" | grep -q "^\.SH NAME" || fail "the manual page of $program has no NAME"
    zcat "$page" | grep -qF '\-\-help' || fail "the manual page of $program lists no options"
done
echo "stripped, with manual pages: ${programs[*]}"

# Every page of docs/man, the show file's and the suite's included, gzip'd in its own section,
# where man looks for it by name and section.
command -v man >/dev/null || echo "no man here (Debian's man-db): the pages are not looked up by name"
for source in "$source_dir"/docs/man/*.[1-9]; do
    name=$(basename "$source")
    page=$root/usr/share/man/man${name##*.}/$name.gz
    [ -f "$page" ] || fail "docs/man/$name is not installed as ${page#"$root"}"
    zcat "$page" | cmp -s - "$source" || fail "${page#"$root"} is not docs/man/$name"
    if command -v man >/dev/null; then
        found=$(man -M "$root/usr/share/man" -w "${name##*.}" "${name%.*}") ||
            fail "man does not find ${name%.*}(${name##*.}) among the installed pages"
        [ "$found" = "$page" ] || fail "man finds ${name%.*}(${name##*.}) at $found, not $page"
    fi
done
echo "manual pages: $(cd "$root/usr/share/man" && echo man*/*.gz)"

# The documents, with whatever their links lead to: every relative link in the installed README
# and show format reaches an installed file or folder.
docs=$root/usr/share/doc/tarvik
for document in README.md docs/shows.md examples/shop.json examples/logo.tvk examples/hall.json; do
    [ -f "$docs/$document" ] || fail "no $document in /usr/share/doc/tarvik"
done
for document in README.md docs/shows.md; do
    folder=$(dirname "$docs/$document")
    for link in $(grep -o '](\([^)#]*\))' "$docs/$document" | sed 's/^](//; s/)$//' | grep -v '://' | sort -u); do
        [ -e "$folder/$link" ] || fail "$document links to $link, which is not installed"
    done
done
echo "documents: $(cd "$docs" && find . -type f | sort | tr '\n' ' ')"

copyright=$root/usr/share/doc/tarvik/copyright
[ -f "$copyright" ] || fail "no copyright file"
grep -q "Public domain font" "$copyright" || fail "the copyright file lacks the font's notice"
grep -q "xfonts-base" "$copyright" || fail "the copyright file does not say where the font is from"

# The picture type: *.tvk is application/x-tarvik-picture, with its icon, in a MIME database
# built from the package's XML alone.
mime_xml=$root/usr/share/mime/packages/tarvik.xml
[ -f "$mime_xml" ] || fail "no MIME type for pictures"
mkdir -p "$work/mime/packages"
cp "$mime_xml" "$work/mime/packages/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "bad MIME XML"; }
grep -qx "application/x-tarvik-picture:\*.tvk" "$work/mime/globs" || fail "*.tvk is not a picture"
[ -f "$root/usr/share/icons/hicolor/scalable/mimetypes/application-x-tarvik-picture.svg" ] ||
    fail "no icon for pictures"

export QT_QPA_PLATFORM=offscreen
field() { sed -n "s/^$2=//p" "$1" | head -1; }

# The simulator the clock will send to.
start_simulator "$root/usr/bin/tvksim" "$work/frames.log"

# A desktop starts programs in the user's home folder: an empty one here.
export HOME=$work/home XDG_DATA_HOME=$work/xdg XDG_DATA_DIRS=$work/xdg
mkdir -p "$HOME"
folder=$HOME

entries=("$root"/usr/share/applications/*.desktop)
[ ${#entries[@]} -eq 6 ] || fail "expected 6 desktop entries, found ${#entries[@]}"
for entry in "${entries[@]}"; do
    desktop-file-validate "$entry" || fail "invalid desktop entry $(basename "$entry")"
    command=$(field "$entry" Exec | sed 's/ %[fFuU]//')
    [ -z "$(field "$entry" Path)" ] || fail "$(basename "$entry") still sets a working folder"
    [ "$(field "$entry" StartupWMClass)" = "$command" ] ||
        fail "$(basename "$entry"): StartupWMClass is not $command"
    case $command in
        tvkeditor | tvkticker)
            field "$entry" MimeType | grep -q "application/x-tarvik-picture;" ||
                fail "$command does not open pictures"
            ;;
    esac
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

# A frame with lit pixels means the clock found the installed chartable.tvk.
grep -q . "$work/frames.log" || fail "the clock sent no frame"
lit=$(lit_frames "$work/frames.log")
[ "$lit" -gt 0 ] || fail "the clock's frames are dark: it did not find the glyph table"
echo "the installed clock drew the time from the installed glyph table ($lit lit frames)"

# The example show plays from where the package put it, as the documents say.
bash "$source_dir/tests/docs/play_example.sh" "$root/usr/bin/tvksim" "$root/usr/bin/tvkplay" \
    "$docs/examples/shop.json" || fail "the installed example show does not play"
