#!/usr/bin/env bash
# The game on a desktop: a window manager (openbox) runs on the test's own X
# server. The system pointer is put on the screen before the game starts and
# not moved: the first picture of the main menu shows the game's pointer
# there. The launcher and the render window carry the game's icon in every
# size of its icon file. Minimised, the game rests (under 15% of one core
# over three seconds) and draws nothing (no writes to the X server);
# restored, it draws the main menu again at once.
# Moving the system pointer onto the window's frame takes the game's pointer
# off the picture.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
command -v openbox >/dev/null || e2e_skip "openbox is missing (setup.sh installs it)"
command -v xprop >/dev/null || e2e_fail "xprop is missing"
openbox >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
trap 'kill $WM_PID 2>/dev/null || true; e2e_stop' EXIT
sleep 1
kill -0 $WM_PID 2>/dev/null || e2e_fail "openbox did not start"

e2e_root loose
e2e_configured

# Screen point the system pointer rests on: over the night sky of the menu,
# away from the title and the buttons.
PX=300 PY=620
xdotool mousemove $PX $PY
e2e_launch
e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60

# The window's client area on the screen (the window manager adds a frame).
read -r WID WW WH WX WY < <(e2e_window)
[[ -n "$WID" ]] || e2e_fail "no render window"
echo "render window $WID: $WW x $WH at $WX, $WY"

# Pixels of the pointer's cream face in a 40 x 40 box below and right of a
# screen point, in screenshot NAME.
cream_pixels() {
  convert "$ARTEFACTS/e2e-$1.png" -crop "40x40+$2+$3" +repage -fx 'r > 0.8 && g > 0.75 && b > 0.65 ? 1 : 0' \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# --- the pointer where the system pointer is -----------------------------------------
sleep 2  # the menu's fade-in
e2e_shot desktop-first-pointer
at_start=$(cream_pixels desktop-first-pointer $PX $PY)
echo "cream pixels at the system pointer: $at_start"
[[ "$at_start" -ge 20 ]] || e2e_fail "the game's pointer is not drawn where the system pointer is ($at_start pixels)"

# --- the icon ----------------------------------------------------------------------------
xprop -id "$WID" _NET_WM_ICON >"$WORK/icon.txt" 2>&1 || true
for size in 16 24 32 48 64; do
  grep -q "Icon ($size x $size)" "$WORK/icon.txt" || { head -3 "$WORK/icon.txt" >&2; e2e_fail "the render window's icon has no $size x $size picture"; }
done
echo "render window icon: $(grep -c '^[[:space:]]*Icon (' "$WORK/icon.txt") sizes"
launcher=$(xwininfo -root -tree | sed -nE 's/^ *(0x[0-9a-f]+) "Pallwick".* 360x405\+.*/\1/p' | head -1)
[[ -n "$launcher" ]] || e2e_fail "no launcher window"
xprop -id "$launcher" _NET_WM_ICON | grep -q "Icon (64 x 64)" || e2e_fail "the launcher has no icon"

# --- minimised: no frames, next to no CPU -------------------------------------------------
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"; }
xdotool windowminimize "$WID"
sleep 1
xprop -id "$WID" WM_STATE | grep -q "Iconic" || e2e_fail "the window manager did not minimise the window"
before=$(cpu_ticks)
sleep 3
after=$(cpu_ticks)
ticks=$((after - before))
hz=$(getconf CLK_TCK)
echo "performance: minimised for 3 s: $((ticks * 1000 / hz)) ms of CPU ($((ticks * 100 / (3 * hz)))% of one core)"
((ticks * 100 < 15 * 3 * hz)) || e2e_fail "minimised, the game used $ticks ticks of CPU in 3 s"
# Every frame sends its picture to the X server; a minimised game sends
# nothing (strace counts the writes on its sockets for two seconds).
x_writes() {
  timeout -s INT 2 strace -f -qq -e trace=writev,sendmsg,sendto,write -p "$GAME_PID" -o "$WORK/strace-$1.txt" 2>/dev/null || true
  grep -cvE '^[0-9]+ +write\(2,' "$WORK/strace-$1.txt" 2>/dev/null || true
}
if command -v strace >/dev/null; then
  minimised_writes=$(x_writes minimised)
  echo "writes while minimised: $minimised_writes"
  [[ "$minimised_writes" -le 2 ]] || { head -5 "$WORK/strace-minimised.txt" >&2; e2e_fail "a minimised game still draws"; }
fi

# --- restored: the menu is drawn again ------------------------------------------------------
xdotool windowactivate "$WID" 2>/dev/null || xdotool windowmap "$WID"
e2e_shot_bright desktop-restored 200x40+$((WX + WW / 2 - 100))+$((WY + WH / 4)) 5 ||
  e2e_fail "the main menu is not drawn after the restore"
if command -v strace >/dev/null; then
  drawing_writes=$(x_writes restored)
  echo "writes while restored: $drawing_writes"
  [[ "$drawing_writes" -ge 20 ]] || e2e_fail "the restored game does not draw ($drawing_writes writes in 2 s)"
fi

# --- the pointer leaves the window ----------------------------------------------------------
xdotool mousemove $((PX + 200)) $PY
sleep 0.5
xdotool mousemove $PX $PY
sleep 0.5
e2e_shot desktop-pointer-inside
inside=$(cream_pixels desktop-pointer-inside $PX $PY)
[[ "$inside" -ge 20 ]] || e2e_fail "the game's pointer does not follow the mouse back ($inside pixels)"
# Onto the title bar, just above the client area: the game's pointer is not
# left at the window's top edge.
xdotool mousemove $PX $((WY - 8))
sleep 0.8
e2e_shot desktop-pointer-outside
edge=$(cream_pixels desktop-pointer-outside $PX "$WY")
echo "cream pixels at the top edge with the pointer on the frame: $edge"
[[ "$edge" -lt 5 ]] || e2e_fail "the game's pointer stays at the window's edge ($edge pixels)"

# --- a clean end ------------------------------------------------------------------------------
kill -TERM "$GAME_PID"
e2e_wait_exit 30
e2e_expect_clean_exit
echo "PASS"
