# Shared by the end-to-end scripts: a private X server, a throw-away HOME and
# the sanitizer settings for the game executable.
#
# Usage: source common.bash; e2e_start <executable>
# Sets GAME, WORK (temporary folder, removed at exit), DISPLAY, HOME, LOGFILE
# (the game's results.log), ARTEFACTS (<build>/artefacts/). E2E_XVFB_ARGS, when
# set, are added to the X server's command line. With E2E_GATE=1 the game runs
# under the frame gate (game.bash) and the X server repeats no held key, so
# that what the game sees does not depend on how long the harness takes.

e2e_fail() {
  echo "FAIL: $*" >&2
  if [[ -n "${LOGFILE:-}" && -f "$LOGFILE" ]]; then
    echo "--- the last lines of results.log:" >&2
    tail -15 "$LOGFILE" >&2
  fi
  exit 1
}

# Stops the game when a scenario left it running, then the X server, and
# removes the work folder; keeps the exit status.
e2e_stop() {
  local status=$?
  if [[ -n "${GAME_PID:-}" ]] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill -KILL "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
  fi
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  # The logs of the runs are kept beside the screenshots.
  if [[ -n "${LOGFILE:-}" && -n "${ARTEFACTS:-}" ]]; then
    local name run
    name=$(basename "$0" .sh)
    for run in "$WORK"/results-*.log "$LOGFILE"; do
      [[ -f "$run" ]] && cat "$run" >>"$WORK/all-results.log"
    done
    [[ -f "$WORK/all-results.log" ]] && cp "$WORK/all-results.log" "$ARTEFACTS/e2e-$name-results.log"
  fi
  rm -rf "$WORK"
  exit $status
}

e2e_start() {
  GAME=$(readlink -f "$1")
  [[ -x "$GAME" ]] || e2e_fail "no executable at $1"
  HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  WORK=$(mktemp -d /tmp/pallwick-e2e-XXXXXX)
  ARTEFACTS="${PALLWICK_BUILD_DIR:-$WORK}/artefacts"
  mkdir -p "$ARTEFACTS" "$WORK/home"
  # Xvfb picks a free display number and writes it to the pipe.
  exec {displayfd}<> <(:)
  [[ "${E2E_GATE:-}" == 1 ]] && E2E_XVFB_ARGS="${E2E_XVFB_ARGS:-} -r"
  # shellcheck disable=SC2086
  Xvfb -displayfd "$displayfd" -screen 0 1920x1080x24 -nolisten tcp ${E2E_XVFB_ARGS:-} >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  trap e2e_stop EXIT
  local number=""
  read -r -t 20 -u "$displayfd" number || e2e_fail "Xvfb did not start"
  export DISPLAY=":$number"
  export HOME="$WORK/home"
  unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DESKTOP_DIR XDG_PICTURES_DIR
  export LIBGL_ALWAYS_SOFTWARE=1
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:exitcode=23"
  export LSAN_OPTIONS="suppressions=$HERE/../lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  LOGFILE="$HOME/.local/share/Pallwick/results.log"
}

# The line must appear in the file exactly (CR LF line ends are allowed).
e2e_expect_line() {
  local file=$1 line=$2
  tr -d '\r' <"$file" | grep -qxF -- "$line" || e2e_fail "missing line in $(basename "$file"): $line"
}
