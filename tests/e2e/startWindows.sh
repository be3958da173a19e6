#!/usr/bin/env bash
# The real executable under Xvfb with real message boxes, answered as a user
# would (xdotool presses Return on each): the launcher is shown while the
# acceleration question is up; at the first game frame (stopped there under
# gdb) the render window is shown with its client area where the display's
# mode puts it and the display has a current GL context; a screenshot of the
# screen is kept; the first page is damaged, so the fatal-error box ends the
# run cleanly.
#
# Xvfb offers one video mode (1920 x 1080), so the windowed display takes the
# desktop mode: a 1920 x 1080 client area at 0, 0.
set -euo pipefail
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/game.bash"
e2e_start "$1"
e2e_root damaged
command -v xdotool >/dev/null || e2e_fail "xdotool is missing"
command -v xwininfo >/dev/null || e2e_fail "xwininfo is missing"

# Windows named "Pallwick": id, width, height, x, y (mapped or not).
windows() {
  xwininfo -root -tree 2>/dev/null |
    sed -nE 's/^ *(0x[0-9a-f]+) "Pallwick".* ([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+) .*/\1 \2 \3 \4 \5/p'
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Answers every box with Return; the launcher's state is noted at the first.
answer_boxes() {
  local answered=0
  for _ in $(seq 1 600); do
    while read -r id w h x y; do
      [[ -z "$id" ]] && continue
      if [[ "$w" -lt 1000 && "$w" -ne 360 && "$w" -ne 64 ]] && viewable "$id"; then
        if [[ $answered -eq 0 ]]; then
          windows | while read -r lid lw lh lx ly; do
            if [[ "$lw" -eq 360 && "$lh" -eq 405 ]] && viewable "$lid"; then
              echo "launcher $lw x $lh at $lx, $ly" >"$WORK/launcher.txt"
            fi
          done
        fi
        xdotool windowfocus "$id" 2>/dev/null || true
        xdotool key --window "$id" Return 2>/dev/null || true
        answered=$((answered + 1))
        echo "answered box $answered ($w x $h)" >>"$WORK/answers.txt"
        sleep 0.5
      fi
    done < <(windows)
    sleep 0.2
  done
}

# Run at the first game frame, while the program is stopped there.
cat >"$WORK/atframe.sh" <<SCRIPT
#!/usr/bin/env bash
$(declare -f windows viewable)
windows | while read -r id w h x y; do
  if [[ "\$w" -ge 1000 ]] && viewable "\$id"; then echo "render \$w x \$h at \$x, \$y" >"$WORK/render.txt"; fi
done
import -window root "$ARTEFACTS/e2e-first-frame.png" 2>/dev/null || true
SCRIPT

answer_boxes &
ANSWER_PID=$!
trap 'kill $ANSWER_PID 2>/dev/null || true; e2e_stop' EXIT

# LeakSanitizer does not run under ptrace; leaks are checked by the other run.
export ASAN_OPTIONS="detect_leaks=0"
set +e
if command -v gdb >/dev/null; then
  timeout 180 gdb -q -batch -nx \
    -ex 'set pagination off' -ex 'set confirm off' -ex 'set startup-with-shell off' \
    -ex 'break GameFrame' -ex 'run' \
    -ex "shell bash $WORK/atframe.sh" \
    -ex 'printf "context=%d\n", (int)GraphicsDisplayHasContext(1)' \
    -ex 'printf "current=%d\n", (long)SDL_GL_GetCurrentContext() != 0' \
    -ex 'delete' -ex 'continue' \
    --args "$ROOT/pallwick" -window -sleep 1 >"$WORK/gdb.txt" 2>&1
  status=$?
else
  echo "gdb is missing: the first-frame checks are skipped"
  timeout 180 "$ROOT/pallwick" -window -sleep 1 >"$WORK/gdb.txt" 2>&1
  status=$?
fi
set -e
kill $ANSWER_PID 2>/dev/null || true
cat "$WORK/answers.txt" 2>/dev/null || true
if grep -qE 'ERROR: AddressSanitizer|runtime error' "$WORK/gdb.txt"; then
  grep -A30 -E 'ERROR: AddressSanitizer|runtime error' "$WORK/gdb.txt" >&2
  e2e_fail "sanitizer report"
fi
[[ $status -eq 0 ]] || { tail -20 "$WORK/gdb.txt" >&2; e2e_fail "exit status $status"; }

[[ -f "$WORK/launcher.txt" ]] || e2e_fail "the launcher was not shown with the acceleration question"
cat "$WORK/launcher.txt"
grep -qx "launcher 360 x 405 at 780, 337" "$WORK/launcher.txt" || e2e_fail "launcher placement"
[[ $(wc -l <"$WORK/answers.txt") -eq 2 ]] || e2e_fail "expected two boxes (question, fatal error)"

if command -v gdb >/dev/null; then
  grep -q 'exited normally' "$WORK/gdb.txt" || { tail -20 "$WORK/gdb.txt" >&2; e2e_fail "the program did not exit normally"; }
  [[ -f "$WORK/render.txt" ]] || { tail -20 "$WORK/gdb.txt" >&2; e2e_fail "no render window at the first frame"; }
  cat "$WORK/render.txt"; grep -E "^(context|current)=" "$WORK/gdb.txt" || tail -30 "$WORK/gdb.txt"
  grep -qx "render 1920 x 1080 at 0, 0" "$WORK/render.txt" || e2e_fail "render window placement"
  grep -qx "context=1" "$WORK/gdb.txt" || e2e_fail "the display has no GL context"
  grep -qx "current=1" "$WORK/gdb.txt" || e2e_fail "no GL context is current"
  [[ -f "$ARTEFACTS/e2e-first-frame.png" ]] && echo "screenshot: $ARTEFACTS/e2e-first-frame.png"
fi
e2e_expect_line "$LOGFILE" "Error: AppStateMainInitialEnter - Unable to load main initial script."
echo "PASS"
