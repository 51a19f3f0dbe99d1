# Sourced by the scripts that run Windows programs under Wine: the tests' Wine prefix, made once.
#
# Wine maps COM1 to the device named in its registry (by default the machine's own /dev/ttyS0);
# the prefix points it once at a link of ours, $com1_link, which `map_com1 DEVICE` aims at a
# pseudo-terminal for each run. Wine hands no QT_* variable of the host to a Windows program, so
# the prefix's own environment puts the window programs on Qt's offscreen platform.
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/tvk-wine}
com1_link=$WINEPREFIX-com1
if [ ! -e "$WINEPREFIX/tvk-prefix-set" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot --init >/dev/null 2>&1 || true
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$com1_link" /f >/dev/null 2>&1
    wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/tvk-prefix-set"
fi

map_com1() {
    ln -sfn "$1" "$com1_link"
}
