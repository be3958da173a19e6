#!/usr/bin/env bash
# The play-through replays the same way: the whole demo (play.bash) played
# twice at once, each on its own X server, on fixed-step time under the frame
# gate, gives the same log lines and screenshots with the same pixels. The
# two runs' logs and screenshots are kept in artefacts/e2e-replay/ (a-* and
# b-*), with the differences when there are any.
set -euo pipefail
export PALLWICK_TIME_STEP=50 E2E_GATE=1
here=$(dirname "$0")
game=$1
artefacts="${PALLWICK_BUILD_DIR:-$(mktemp -d /tmp/pallwick-replay-XXXXXX)}/artefacts"
kept="$artefacts/e2e-replay"
rm -rf "$kept"
mkdir -p "$kept"

# One whole play-through; its log is kept with the run's own folder named
# WORK, the one thing that differs by right between two runs.
play() {
  source "$here/common.bash"
  source "$here/game.bash"
  source "$here/play.bash"
  e2e_start "$game"
  e2e_root loose
  e2e_configured
  e2e_play_whole_game "replay/$1"
  tr -d '\r' <"$LOGFILE" | sed "s|$WORK|WORK|g" >"$kept/$1-results.log"
}

(play a) >"$kept/a-output.txt" 2>&1 &
first=$!
(play b) >"$kept/b-output.txt" 2>&1 &
second=$!
status=0
wait "$first" || status=$?
wait "$second" || status=$?
if ((status != 0)); then
  tail -30 "$kept/a-output.txt" "$kept/b-output.txt" >&2
  echo "FAIL: a play-through did not finish (status $status)" >&2
  exit 1
fi

failed=0
if ! diff "$kept/a-results.log" "$kept/b-results.log" >"$kept/results.diff"; then
  echo "FAIL: the two runs' log lines differ:" >&2
  head -40 "$kept/results.diff" >&2
  failed=1
fi
shots=0
for a in "$kept"/a-*.png; do
  name=$(basename "$a")
  b="$kept/b-${name#a-}"
  [[ -f "$b" ]] || { echo "FAIL: the second run has no ${name#a-}" >&2; failed=1; continue; }
  # The pixels themselves, whatever the files' own dates say.
  if [[ "$(convert "$a" rgba:- | sha256sum)" != "$(convert "$b" rgba:- | sha256sum)" ]]; then
    differing=$(compare -metric AE "$a" "$b" "$kept/diff-${name#a-}" 2>&1 || true)
    echo "FAIL: ${name#a-} differs between the runs in $differing pixels" >&2
    failed=1
  fi
  shots=$((shots + 1))
done
((shots >= 9)) || { echo "FAIL: only $shots screenshots to compare" >&2; failed=1; }
((failed == 0)) || exit 1
echo "replay: $(wc -l <"$kept/a-results.log") log lines and $shots screenshots the same in both runs"
echo "PASS"
