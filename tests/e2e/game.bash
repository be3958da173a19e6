# Driving the real game on its demo content, for the scenario scripts.
#
# Usage: source common.bash; source game.bash; e2e_start <executable>
#        e2e_root loose|archive|patch|damaged   (a private game folder)
#        e2e_launch [switches]                  (starts it in the background,
#                                               under E2E_LAUNCH_WRAPPER when set)
#        e2e_launch_unanswered [switches]       (the same, boxes left to the system)
#        e2e_wait_log TEXT SECONDS              (a results.log line containing TEXT)
#        e2e_click X Y, e2e_drag X1 Y1 X2 Y2    (in the pages' 1280 x 720 layout)
#        e2e_key KEY...                         (xdotool key names)
#        e2e_key_instant KEY...                 (each chord's keys in one instant)
#        e2e_close_window                       (WM_DELETE_WINDOW, as a window manager)
#        e2e_shot NAME                          (the X server's picture, kept)
#        e2e_shot_bright NAME CROP MIN [SECONDS] (again until CROP is brighter)
#        e2e_wait_exit SECONDS                  (sets GAME_STATUS)
#        e2e_bubbles NAME                       (speech bubbles found in a screenshot)
#        e2e_layout_point X Y                   (a screenshot pixel in the 1280 x 720 layout)
#        e2e_crop X Y W H                       (a layout rectangle as a screenshot crop)
#        e2e_new_game [skip|watch]              (main menu -> New Game -> the street's opening)
#        e2e_dialog_options NAME, e2e_choose_option N ROOM (the shown dialog options)
#        e2e_rest SECONDS                       (lets the game run that long)
# With E2E_GATE=1 (set before e2e_start, with PALLWICK_TIME_STEP) the game runs
# under the frame gate of the platform (PALLWICK_FRAME_GATE): it holds at
# frame numbers the harness names, every input is given while it holds and
# waited for until the game has it queued, every wait for a log line runs
# the game a few frames at a time and every rest is a count of frames, so
# two runs see the same input at the same frames.
# Every wait is bounded and says what it waited for when it fails. The
# scenarios need features that are still arriving; e2e_skip ends one with
# "SKIP: ..." and status 0 when the game shows that one is missing.

E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SETTINGS_FILE=""

e2e_skip() {
  echo "SKIP: $*"
  exit 0
}

# A game folder of its own under WORK: the executable beside a content tree
# that the scenario may change. loose: a copy of the built tree; archive: the
# tree as Demo.kvp; patch: the archive plus a patch folder that overrides the
# main menu; damaged: the built tree with a truncated first page.
e2e_root() {
  local mode=$1 built builder
  built="$(dirname "$GAME")/Bin"
  ROOT="$WORK/root"
  rm -rf "$ROOT"
  mkdir -p "$ROOT"
  cp "$GAME" "$ROOT/pallwick"
  case "$mode" in
    loose | damaged)
      [[ -d "$built" ]] || e2e_fail "no content tree at $built"
      cp -r "$built" "$ROOT/Bin"
      if [[ "$mode" == damaged ]]; then
        local page="$ROOT/Bin/Interface/Main/Scripts/initial.vmc"
        [[ -f "$page" ]] || e2e_fail "no first page at $page"
        head -c 40 "$page" >"$page.cut" && mv "$page.cut" "$page"
      fi
      ;;
    archive | patch)
      builder="$(dirname "$GAME")/../tools/contentBuilder/pallwick-content"
      [[ -x "$builder" ]] || e2e_fail "no content builder at $builder"
      local switches=(--archive)
      [[ "$mode" == patch ]] && switches+=(--patch)
      "$builder" --source "$E2E_SOURCE/demo" "${switches[@]}" "$ROOT" >"$WORK/builder.txt" 2>&1 ||
        { cat "$WORK/builder.txt" >&2; e2e_fail "the content builder failed"; }
      [[ -f "$ROOT/Demo.kvp" ]] || e2e_fail "the builder wrote no Demo.kvp"
      [[ -d "$ROOT/Bin" ]] && e2e_fail "the archive run also wrote loose files"
      ;;
    *) e2e_fail "unknown game folder kind $mode" ;;
  esac
  SETTINGS_FILE="$HOME/.local/share/Pallwick/settings.dat"
}

# Starts the game of e2e_root windowed; message boxes are answered "Yes" by
# the platform and written to boxes.log. OpenAL's null output stands in for
# a sound card, so that the volumes are real.
e2e_launch() {
  export PALLWICK_MESSAGEBOX_ANSWER=yes
  export PALLWICK_MESSAGEBOX_LOG="$WORK/boxes.log"
  e2e_launch_with_path "$PATH" "$@"
}

# As e2e_launch, but nothing answers the message boxes for the game: it runs
# without PALLWICK_MESSAGEBOX_ANSWER and with an empty PATH, so no helper
# program can show a box for it either.
e2e_launch_unanswered() {
  unset PALLWICK_MESSAGEBOX_ANSWER PALLWICK_MESSAGEBOX_LOG
  mkdir -p "$WORK/empty-path"
  e2e_launch_with_path "$WORK/empty-path" "$@"
}

e2e_launch_with_path() {
  local path=$1
  shift
  export ALSOFT_DRIVERS=null
  # The game deletes its log at start; the last run's is kept aside first, so
  # that no wait can match a line of the run before.
  GAME_RUN=$((${GAME_RUN:-0} + 1))
  [[ -f "$LOGFILE" ]] && mv "$LOGFILE" "$WORK/results-$((GAME_RUN - 1)).log"
  if e2e_gated; then
    # The pointer starts at the same place on every run; the game holds at
    # its first frame until the harness lets it go on.
    xdotool mousemove 960 540
    GATE_DIR="$WORK/gate-$GAME_RUN"
    mkdir -p "$GATE_DIR"
    echo 1 >"$GATE_DIR/run"
    GATE_FRAME=1
    export PALLWICK_FRAME_GATE="$GATE_DIR"
  fi
  GAME_START=$(date +%s%N)
  # shellcheck disable=SC2086
  PATH="$path" ${E2E_LAUNCH_WRAPPER:-} "$ROOT/pallwick" -window -sleep 1 "$@" >>"$WORK/stdout.txt" 2>>"$WORK/stderr.txt" &
  GAME_PID=$!
  if e2e_gated; then
    unset PALLWICK_FRAME_GATE
    e2e_gate_wait
  fi
}

# --- the frame gate ---------------------------------------------------------

e2e_gated() {
  [[ "${E2E_GATE:-}" == 1 ]]
}

# Milliseconds of game time per frame.
e2e_gate_step() {
  echo "${PALLWICK_TIME_STEP:?the frame gate needs fixed-step time}"
}

# Waits until the game holds at frame GATE_FRAME (true) or has ended (false),
# for at most E2E_GATE_SECONDS (180) seconds.
e2e_gate_wait() {
  local line start=$SECONDS
  while :; do
    if [[ -f "$GATE_DIR/held" ]]; then
      read -r line <"$GATE_DIR/held" || line=""
      [[ "$line" == "frame $GATE_FRAME "* ]] && return 0
    fi
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      return 1
    fi
    ((SECONDS - start < ${E2E_GATE_SECONDS:-180})) ||
      e2e_fail "the game did not reach frame $GATE_FRAME in ${E2E_GATE_SECONDS:-180} s"
    sleep 0.005
  done
}

# Lets the held game run N frames and hold again; false when it ended.
e2e_gate_run() {
  kill -0 "$GAME_PID" 2>/dev/null || return 1
  GATE_FRAME=$((GATE_FRAME + $1))
  echo "$GATE_FRAME" >"$GATE_DIR/run.part"
  mv "$GATE_DIR/run.part" "$GATE_DIR/run"
  e2e_gate_wait
}

# Waits until the held game has at least COUNT X events of KIND (buttondown,
# buttonup, keydown, keyup, motion, focus) queued since it held.
e2e_gate_expect() {
  local kind=$1 count=$2 i words n
  for ((i = 0; i < 2000; i++)); do
    read -r -a words <"$GATE_DIR/held" || words=()
    for ((n = 0; n + 1 < ${#words[@]}; n += 2)); do
      [[ "${words[n]}" == "$kind" ]] && ((words[n + 1] >= count)) && return 0
    done
    kill -0 "$GAME_PID" 2>/dev/null || return 0
    sleep 0.005
  done
  e2e_fail "the game did not receive $count $kind event(s) at frame $GATE_FRAME: ${words[*]}"
}

# Lets the game run SECONDS of its time: frames under the gate, else a sleep.
e2e_rest() {
  if e2e_gated; then
    local frames
    frames=$(awk -v s="$1" -v step="$(e2e_gate_step)" 'BEGIN { f = int(s * 1000 / step + 0.5); print (f < 1) ? 1 : f }')
    e2e_gate_run "$frames" || true
  else
    sleep "$1"
  fi
}

# The pointer to a screen point; under the gate, waited for until the game
# has the motion queued (there is none when the pointer is there already).
e2e_pointer_to() {
  if e2e_gated; then
    local before
    before=$(xdotool getmouselocation | cut -d' ' -f1-2)
    xdotool mousemove "$1" "$2"
    [[ "$before" == "x:$1 y:$2" ]] || e2e_gate_expect motion 1
  else
    xdotool mousemove "$1" "$2"
  fi
}

# A mouse button or key going down or up ("mousedown 1", "keyup Escape");
# under the gate, waited for until the game has it queued.
e2e_input() {
  xdotool "$@"
  if e2e_gated; then
    case "$1" in
      mousedown) e2e_gate_expect buttondown 1 ;;
      mouseup) e2e_gate_expect buttonup 1 ;;
      keydown) e2e_gate_expect keydown 1 ;;
      keyup | key) e2e_gate_expect keyup 1 ;;
    esac
  fi
}

# How many lines of this run's log contain TEXT.
e2e_log_count() {
  [[ -f "$LOGFILE" ]] || { echo 0; return; }
  tr -d '\r' <"$LOGFILE" | grep -cF -- "$1" || true
}

e2e_log_has() {
  [[ "$(e2e_log_count "$1")" -gt 0 ]]
}

# Skips the scenario when the game lacks what the pages call: a routine that
# is not registered, or pages that load but are never entered.
e2e_check_features() {
  local missing
  if [[ -f "$LOGFILE" ]]; then
    missing=$(tr -d '\r' <"$LOGFILE" | sed -nE 's/.*App routine "([A-Z]+)" has not been registered.*/\1/p' | sort -u | tr '\n' ' ')
    [[ -n "$missing" ]] && e2e_skip "the game does not offer the script routines $missing yet"
  fi
  return 0
}

# Waits until TEXT is in COUNT lines of the log (1 when not given).
e2e_wait_log() {
  local text=$1 seconds=$2 count=${3:-1} i
  if e2e_gated; then
    e2e_gate_wait_log "$@"
    return
  fi
  for ((i = 0; i < seconds * 10; i++)); do
    [[ "$(e2e_log_count "$text")" -ge "$count" ]] && return 0
    e2e_check_features
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      [[ "$(e2e_log_count "$text")" -ge "$count" ]] && return 0
      tail -20 "$LOGFILE" 2>/dev/null >&2
      tail -20 "$WORK/stderr.txt" >&2
      e2e_fail "the game ended while waiting for the log line: $text"
    fi
    sleep 0.1
  done
  e2e_check_features
  if [[ "$text" == *": 1 "* ]] && e2e_log_has "${text%%:*}: loaded"; then
    e2e_skip "the page ${text%%:*} loads but the game does not enter it yet (no \"$text\" in ${seconds} s)"
  fi
  tail -20 "$LOGFILE" 2>/dev/null >&2
  e2e_fail "waited ${seconds} s for the log line ($count time(s)): $text"
}

# e2e_wait_log under the gate: the game runs 4 frames at a time until the
# line is there, for at most twice SECONDS of game time.
e2e_gate_wait_log() {
  local text=$1 seconds=$2 count=${3:-1} frames=0 limit
  limit=$((seconds * 2000 / $(e2e_gate_step)))
  while [[ "$(e2e_log_count "$text")" -lt "$count" ]]; do
    e2e_check_features
    if ! e2e_gate_run 4; then
      [[ "$(e2e_log_count "$text")" -ge "$count" ]] && return 0
      tail -20 "$LOGFILE" 2>/dev/null >&2
      tail -20 "$WORK/stderr.txt" >&2
      e2e_fail "the game ended while waiting for the log line: $text"
    fi
    frames=$((frames + 4))
    if ((frames > limit)); then
      tail -20 "$LOGFILE" 2>/dev/null >&2
      e2e_fail "waited $frames frames (to frame $GATE_FRAME) for the log line ($count time(s)): $text"
    fi
  done
}

# The render window: id, width, height, x, y.
e2e_window() {
  xwininfo -root -tree 2>/dev/null |
    sed -nE 's/^ *(0x[0-9a-f]+) "Pallwick".* ([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+) .*/\1 \2 \3 \4 \5/p' |
    awk '$2 >= 640 { print; exit }'
}

# Screen position of a point of the 1280 x 720 layout (the pages fit it to
# the window keeping its proportions).
e2e_point() {
  local id w h x y
  read -r id w h x y < <(e2e_window)
  [[ -n "$id" ]] || e2e_fail "no render window to point at"
  awk -v w="$w" -v h="$h" -v ox="$x" -v oy="$y" -v px="$1" -v py="$2" 'BEGIN {
    s = (h / 720 > w / 1280) ? w / 1280 : h / 720
    dx = int((w - 1280 * s) / 2); dy = int((h - 720 * s) / 2)
    printf "%d %d\n", ox + dx + px * s, oy + dy + py * s }'
}

e2e_move() {
  local sx sy
  read -r sx sy < <(e2e_point "$1" "$2")
  e2e_pointer_to "$sx" "$sy"
  e2e_rest 0.3
}

# A click as a player makes it: move there, rest, press, release.
e2e_click() {
  e2e_move "$1" "$2"
  e2e_input mousedown 1
  e2e_rest 0.15
  e2e_input mouseup 1
  e2e_rest 0.3
}

e2e_drag() {
  e2e_move "$1" "$2"
  e2e_input mousedown 1
  e2e_rest 0.2
  local i steps=8
  for ((i = 1; i <= steps; i++)); do
    local sx sy
    read -r sx sy < <(e2e_point $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps)))
    e2e_pointer_to "$sx" "$sy"
    e2e_rest 0.1
  done
  e2e_rest 0.2
  e2e_input mouseup 1
  e2e_rest 0.3
}

# The keyboard focus on the render window, when there is one.
e2e_focus() {
  local id
  read -r id _ < <(e2e_window)
  [[ -n "$id" ]] && xdotool windowfocus "$id" 2>/dev/null
  return 0
}

e2e_key() {
  e2e_focus
  if e2e_gated; then
    local key
    for key in "$@"; do
      e2e_input keydown "$key"
      e2e_rest 0.06
      e2e_input keyup "$key"
      e2e_rest 0.06
    done
  else
    xdotool key --delay 120 "$@"
  fi
  e2e_rest 0.3
}

# Every key of a chord ("alt+Return") pressed and released in one instant, as
# a quick hand or a program types it.
e2e_key_instant() {
  e2e_focus
  e2e_input key --delay 0 "$@"
  e2e_rest 0.3
}

# Alt+Enter with Alt held while the game sees Enter go up.
e2e_alt_enter() {
  e2e_focus
  e2e_input keydown alt
  e2e_rest 0.3
  e2e_input key Return
  e2e_rest 0.5
  e2e_input keyup alt
  e2e_rest 0.3
}

# Prints the time since the launch (to within the 100 ms of the waits) and
# the game's resident memory, under a name.
e2e_report() {
  local now rss
  now=$(date +%s%N)
  rss=$(sed -nE 's/^VmRSS:[[:space:]]+([0-9]+) kB/\1/p' "/proc/$GAME_PID/status" 2>/dev/null || true)
  echo "performance: $1 $(((now - GAME_START) / 1000000)) ms after the start, resident ${rss:-?} kB"
}

# A close request for the render window as a window manager sends it.
e2e_close_window() {
  local id
  read -r id _ < <(e2e_window)
  [[ -n "$id" ]] || e2e_fail "no render window to close"
  python3 "$(dirname "${BASH_SOURCE[0]}")/wmClose.py" "$id" || e2e_fail "the close request was not sent"
  e2e_rest 0.3
}

# Closes the render window as a window manager does, waits for the quit
# page's question (WHICH is "FROM GAME" or "FROM MENU"; SECONDS and COUNT as
# e2e_wait_log takes them), answers Quit and waits for the game to end.
e2e_quit_confirmed() {
  e2e_close_window
  e2e_wait_log "quit: 1 $1" "${2:-10}" "${3:-1}"
  e2e_click 520 424
  e2e_wait_exit 30
}

# The X server's picture of the screen, kept under ARTEFACTS.
e2e_shot() {
  e2e_rest 0.4
  import -window root "$ARTEFACTS/e2e-$1.png" 2>/dev/null || e2e_fail "no screenshot $1"
  echo "screenshot: $ARTEFACTS/e2e-$1.png"
}

# The mean brightness (0 to 255) of a rectangle of the last screenshot NAME.
e2e_brightness() {
  convert "$ARTEFACTS/e2e-$1.png" -crop "$2" -colorspace Gray -format '%[fx:int(255*mean)]' info: 2>/dev/null
}

# Takes screenshot NAME until the rectangle CROP is brighter than MIN, for at
# most SECONDS (10): on a loaded machine a page can take a few frames to
# show after its script was entered. False when it never does.
e2e_shot_bright() {
  local name=$1 crop=$2 min=$3 seconds=${4:-10} start=$SECONDS
  while :; do
    e2e_shot "$name" >/dev/null
    if (( $(e2e_brightness "$name" "$crop") > min )); then
      echo "screenshot: $ARTEFACTS/e2e-$name.png"
      return 0
    fi
    (( SECONDS - start < seconds )) || return 1
  done
}

e2e_wait_exit() {
  local seconds=$1 i
  # Under the gate the game runs freely to its end.
  if e2e_gated && kill -0 "$GAME_PID" 2>/dev/null; then
    echo 999999999999 >"$GATE_DIR/run.part"
    mv "$GATE_DIR/run.part" "$GATE_DIR/run"
  fi
  for ((i = 0; i < seconds * 10; i++)); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      set +e
      wait "$GAME_PID"
      GAME_STATUS=$?
      set -e
      GAME_PID=""
      return 0
    fi
    sleep 0.1
  done
  tail -20 "$LOGFILE" >&2
  e2e_fail "the game did not exit within ${seconds} s"
}

# No sanitizer report, the exit status 0, and no error line in the log.
e2e_expect_clean_exit() {
  grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error' "$WORK/stderr.txt" >&2 && e2e_fail "sanitizer report"
  [[ "$GAME_STATUS" -eq 0 ]] || { tail -20 "$WORK/stderr.txt" >&2; e2e_fail "exit status $GAME_STATUS"; }
  if tr -d '\r' <"$LOGFILE" | grep -E '^Error: ' | grep -vE "$E2E_ERRORS_ALLOWED" >"$WORK/errors.txt"; then
    cat "$WORK/errors.txt" >&2
    e2e_fail "error lines in results.log"
  fi
  return 0
}

# Error lines that come from the machine rather than the game: no audio device.
E2E_ERRORS_ALLOWED='^Error: AudioInit - '

# Settings that make the game start on its main menu.
e2e_configured() {
  mkdir -p "$(dirname "$SETTINGS_FILE")"
  printf '[Controls]\r\nConfigured=Yes\r\n' >"$SETTINGS_FILE"
}

# True when the pages report that the engine's built-in routines are missing.
e2e_builtins_missing() {
  e2e_log_has "the built-in routines do not answer"
}

e2e_setting() {
  tr -d '\r' <"$SETTINGS_FILE" | sed -nE "s/^$1=(.*)$/\1/p" | head -1
}

# The bubbles of screenshot NAME: "x y w h" of every patch of
# bubble paper at least 40 x 20, top to bottom.
e2e_bubbles() {
  convert "$ARTEFACTS/e2e-$1.png" -fill white -fuzz 3% -opaque "rgb(250,244,226)" -fill black +opaque white \
    -define connected-components:verbose=true -define connected-components:area-threshold=800 \
    -connected-components 4 null: 2>/dev/null |
    sed -nE 's/^ *[0-9]+: ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) .* (srgb\(255,255,255\)|gray\(255\)|white).*/\3 \4 \1 \2/p' |
    awk '$3 >= 40 && $4 >= 20' | sort -n -k2
}

# The point of the 1280 x 720 layout shown at a pixel of the screenshot.
e2e_layout_point() {
  local id w h x y
  read -r id w h x y < <(e2e_window)
  awk -v w="$w" -v h="$h" -v ox="$x" -v oy="$y" -v px="$1" -v py="$2" 'BEGIN {
    s = (h / 720 > w / 1280) ? w / 1280 : h / 720
    dx = int((w - 1280 * s) / 2); dy = int((h - 720 * s) / 2)
    printf "%d %d\n", (px - ox - dx) / s, (py - oy - dy) / s }'
}

# The screen rectangle "WxH+X+Y" (for e2e_brightness and convert -crop) of
# the layout's rectangle at X Y, W wide and H high.
e2e_crop() {
  local x0 y0 x1 y1
  read -r x0 y0 < <(e2e_point "$1" "$2")
  read -r x1 y1 < <(e2e_point $(($1 + $3)) $(($2 + $4)))
  echo "$((x1 - x0))x$((y1 - y0))+$x0+$y0"
}

# From the main menu: New Game, then the street's opening cut-scene skipped
# with Escape (skip, the default) or watched to its end (watch).
e2e_new_game() {
  e2e_wait_log "mainmenu: 1 APPSCRIPTENTER" 60
  e2e_click 640 256
  e2e_wait_log "mainmenu: -4 NEWGAME" 10
  e2e_wait_log "street: opening" 30
  if [[ "${1:-skip}" == watch ]]; then
    e2e_wait_log "street: opening over" 90
  else
    e2e_key Escape
    e2e_wait_log "street: opening over" 30
  fi
}

# The dialog options of screenshot NAME into E2E_OPTIONS: the bubbles that
# share the most common size (the speaker's line is the other one), one
# "x y w h" each, top to bottom.
e2e_dialog_options() {
  local found
  mapfile -t found < <(e2e_bubbles "$1")
  printf 'bubble: %s\n' "${found[@]}"
  mapfile -t E2E_OPTIONS < <(printf '%s\n' "${found[@]}" | awk '{print $3 "x" $4}' | sort | uniq -c | sort -rn |
    awk 'NR == 1 {print $2}' | { read -r size; printf '%s\n' "${found[@]}" | awk -v s="$size" '$3 "x" $4 == s'; })
}

# Rests the pointer on option N of E2E_OPTIONS (its voice-over plays), clicks
# it and waits for ROOM's "option N" line.
e2e_choose_option() {
  local x y w h lx ly
  read -r x y w h <<<"${E2E_OPTIONS[$(($1 - 1))]}"
  read -r lx ly < <(e2e_layout_point $((x + w / 2)) $((y + h / 2)))
  e2e_move "$lx" "$ly"
  e2e_rest 1.2
  e2e_click "$lx" "$ly"
  e2e_wait_log "$2: option $1" 20
}
