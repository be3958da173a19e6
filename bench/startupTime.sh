#!/usr/bin/env bash
# How soon the main menu appears: runs the game on the demo content under a
# private X server, as the end-to-end tests do, N times, and prints the
# median of
#   first frame   from starting the process to the end of the main menu's
#                 first frame,
#   own work      the same without the launcher's one-second wait (from the
#                 moment the timer is armed to the moment it fires),
#   timer wait    that wait (over one second when work inside it overran),
#   resident      the resident size at the first frame,
# and the median time of each step between the game's start-up marks.
#
# Usage: bench/startupTime.sh [-n RUNS] [--warm] [--callgrind [--keep DIR]] [EXECUTABLE]
#   EXECUTABLE   a release build's game (default build/rel/game-root/pallwick),
#                with its content tree Bin beside it.
#   --warm       the runs share one home, so that the caches a second start
#                finds (the software renderer's compiled shaders) are kept;
#                by default every run starts in an empty home, as a first
#                start does. The settings are new in every run either way.
#   --callgrind  one more run under callgrind, its counts dumped at each step
#                (the log names the steps), then the instructions of each
#                step and the functions that cost most from the timer's end
#                to the first frame. Wall time on a loaded machine is noisy;
#                these counts repeat from run to run. --keep copies the
#                callgrind files to DIR for callgrind_annotate.
#
# The game writes its marks when PALLWICK_STARTUP_MARKS names a file
# (platform.h); the marks change nothing else it does.
set -euo pipefail

runs=7
callgrind=0
keep=""
warm=0
game=""
while (($#)); do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    --keep) keep=$2; shift 2 ;;
    --warm) warm=1; shift ;;
    -h | --help) sed -n '2,28p' "$0"; exit 0 ;;
    *) game=$1; shift ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
game=$(readlink -f "${game:-$here/../build/rel/game-root/pallwick}")
[[ -x "$game" ]] || { echo "no executable at $game" >&2; exit 1; }
[[ -d "$(dirname "$game")/Bin" ]] || { echo "no content tree beside $game" >&2; exit 1; }

work=$(mktemp -d /tmp/pallwick-startup-XXXXXX)
xvfb=""
cleanup() {
  [[ -n "${pid:-}" ]] && kill -KILL "$pid" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
number=""
read -r -t 20 -u "$displayfd" number || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DESKTOP_DIR XDG_PICTURES_DIR
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null
export PALLWICK_MESSAGEBOX_ANSWER=yes PALLWICK_MESSAGEBOX_LOG="$work/boxes.log"

# One run in a fresh home whose settings go straight to the main menu;
# $1 = marks file, the rest is put before the game's command line.
start_run() {
  local marks=$1
  shift
  export HOME="$work/home"
  if ((warm)); then
    rm -rf "$HOME/.local"
  else
    rm -rf "$HOME"
  fi
  mkdir -p "$HOME/.local/share/Pallwick"
  printf '[Controls]\r\nConfigured=Yes\r\n' >"$HOME/.local/share/Pallwick/settings.dat"
  rm -f "$marks"
  PALLWICK_STARTUP_MARKS="$marks" "$@" "$game" -window -sleep 1 >>"$work/stdout.txt" 2>&1 &
  pid=$!
}

# Waits for the first-frame mark (up to $2 seconds), then ends the game.
finish_run() {
  local marks=$1 seconds=$2 i
  for ((i = 0; i < seconds * 20; i++)); do
    grep -q '^first-frame ' "$marks" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 200; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  grep -q '^first-frame ' "$marks" 2>/dev/null || { echo "no first frame in $seconds s" >&2; tail "$work/stdout.txt" >&2; exit 1; }
}

for ((r = 1; r <= runs; r++)); do
  marks="$work/marks-$r.txt"
  launched=$(date +%s%N)
  start_run "$marks"
  echo "launch $launched 0" >"$work/launch-$r.txt"
  finish_run "$marks" 60
  cat "$work/launch-$r.txt" "$marks" >"$work/run-$r.txt"
done

# Per run: the figures, then the median of each over the runs.
awk '
  function ms(a, b) { return (b - a) / 1e6 }
  FNR == 1 { run++ }
  { t[run, $1] = $2; rss[run, $1] = $3; if (run == 1) order[++n] = $1 }
  END {
    printf "%-4s %12s %10s %11s %9s %12s\n", "run", "first frame", "own work", "timer wait", "probe", "resident"
    for (r = 1; r <= run; r++) {
      total[r] = ms(t[r, "launch"], t[r, "first-frame"])
      wait[r] = ms(t[r, "timer-armed"], t[r, "timer"])
      own[r] = total[r] - wait[r]
      probe[r] = ms(t[r, "launcher"], t[r, "probe"])
      res[r] = rss[r, "first-frame"] / 1024
      printf "%-4d %9.0f ms %7.0f ms %8.0f ms %6.0f ms %9.1f MB\n", r, total[r], own[r], wait[r], probe[r], res[r]
      for (i = 2; i <= n; i++) step[i, r] = ms(t[r, order[i - 1]], t[r, order[i]])
    }
    printf "%-4s %9.0f ms %7.0f ms %8.0f ms %6.0f ms %9.1f MB\n", "med", median(total, run), median(own, run),
           median(wait, run), median(probe, run), median(res, run)
    print ""
    print "median time of each step (ms), from the mark before:"
    for (i = 2; i <= n; i++) {
      for (r = 1; r <= run; r++) v[r] = step[i, r]
      printf "  %-12s %8.1f\n", order[i], median(v, run)
    }
  }
  function median(a, count,   i, j, x, s) {
    for (i = 1; i <= count; i++) s[i] = a[i]
    for (i = 2; i <= count; i++) { x = s[i]; for (j = i - 1; j >= 1 && s[j] > x; j--) s[j + 1] = s[j]; s[j + 1] = x }
    return count % 2 ? s[(count + 1) / 2] : (s[count / 2] + s[count / 2 + 1]) / 2
  }' "$work"/run-*.txt

((callgrind)) || exit 0

# The counted run: a dump at each mark (the platform's mark routine), so
# that dump k holds the instructions from mark k-1 to mark k. Only the
# game's own thread counts: the software renderer draws on it too
# (LP_NUM_THREADS=0), while the audio mixer's thread, whose work grows with
# the time the slow run takes, is left out.
command -v valgrind >/dev/null || { echo "no valgrind" >&2; exit 1; }
echo
echo "callgrind (one run, the game's thread; instructions between the marks):"
cg="$work/cg"
mkdir -p "$cg"
LP_NUM_THREADS=0 start_run "$work/marks-cg.txt" valgrind --tool=callgrind --callgrind-out-file="$cg/out" \
  --dump-after='PlatformStartupMark*' --separate-threads=yes
finish_run "$work/marks-cg.txt" 600
names=(none $(awk '{print $1}' "$work/marks-cg.txt"))
first=1 sum=0
for ((i = 1; i < ${#names[@]}; i++)); do
  file="$cg/out.$i-01"
  [[ -f "$file" ]] || continue
  count=$(awk '/^summary:/ {print $2; exit}' "$file")
  sum=$((sum + count))
  printf '  %-12s %14s Ir\n' "${names[$i]}" "$count"
  [[ "${names[$i]}" == timer ]] && first=$((i + 1))
done
printf '  %-12s %14s Ir\n' "all" "$sum"
# The costliest functions of each step from the timer to the first frame,
# with what they call: a dump holds the whole cost of the calls still
# running at its mark, so the frames of the stack lead each list.
for ((i = first; i < ${#names[@]}; i++)); do
  file="$cg/out.$i-01"
  [[ -f "$file" ]] || continue
  echo
  echo "step ${names[$i]}: the functions with the most instructions, with their callees"
  callgrind_annotate --inclusive=yes --threshold=100 "$file" 2>/dev/null | grep -E '^ *[0-9,]+ \(' |
    grep -vE '\?\?\?:0x|\(below main\)|libc-start|\?\?\?:main |MainRun\(\)|clone|start_thread|PROGRAM TOTALS' |
    sed -n '1,25p' | sed -E 's/ \[[^]]*\]$//' | cut -c1-150
done
if [[ -n "$keep" ]]; then
  mkdir -p "$keep"
  cp "$cg"/out* "$work/marks-cg.txt" "$keep/"
  echo
  echo "callgrind files kept in $keep"
fi
