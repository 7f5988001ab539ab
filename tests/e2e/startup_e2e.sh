#!/usr/bin/env bash
# The real qx in a real terminal (tmux): what a user sees of the start-up ways out.
# Usage: startup_e2e.sh QX NGBUILD BUNDLED_GUIDE
set -u
qx=$1
ngbuild=$2
guide=$3
failures=0
work=$(mktemp -d)
runs=0
socket=""
cleanup() {
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs a command in a fresh 100x30 terminal and waits until it has printed its exit code.
# Each run has a server of its own, so no run waits for another one to shut down.
run_in_terminal() {
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null
  runs=$((runs + 1))
  socket="qx-e2e-$$-$runs"
  if ! tmux -L "$socket" new-session -d -x 100 -y 30 \
    "printf 'old text that should be cleared\n'; $1; echo \"EXIT=\$?\"; sleep 60"; then
    fail "tmux did not start for: $1"
    return 1
  fi
  for _ in $(seq 1 200); do
    screen=$(tmux -L "$socket" capture-pane -p)
    if grep -q '^EXIT=' <<<"$screen"; then return 0; fi
    sleep 0.05
  done
  fail "no exit code from: $1"
  return 1
}

# -U with -S: the screen is cleared, the refusal stands on a line of its own, exit code 0.
if run_in_terminal "$qx -U -S"; then
  grep -qx -- '-U with -S not allowed. PopUp QX and use ALT U instead.' <<<"$screen" ||
    fail "-U -S message missing: $screen"
  grep -q 'old text' <<<"$screen" && fail "-U -S did not clear the screen"
  grep -qx 'EXIT=0' <<<"$screen" || fail "-U -S exit code: $screen"
fi

# -U alone: nothing is resident to unload.
if run_in_terminal "$qx -u"; then
  grep -qx 'Quexa is already unloaded from memory.' <<<"$screen" || fail "-u message: $screen"
  grep -qx 'EXIT=0' <<<"$screen" || fail "-u exit code"
fi

# -H: the usage screen, with its box-drawing rules shown as characters.
if run_in_terminal "$qx -H"; then
  grep -q 'Command Line Usage: QX <parameters>' <<<"$screen" || fail "usage title: $screen"
  grep -q '──────────' <<<"$screen" || fail "usage rule not drawn as box characters"
  grep -qx 'EXIT=0' <<<"$screen" || fail "-H exit code"
fi

# ngbuild turns the guide source into a help file that qx recognises by its magic.
printf 'title E2E\nlong a\n|hello\n' >"$work/e2e.ngs"
if "$ngbuild" "$work/e2e.ngs" "$work/e2e.ng"; then
  [ "$(head -c 2 "$work/e2e.ng")" = "NG" ] || fail "ngbuild output has no NG magic"
else
  fail "ngbuild failed"
fi
"$ngbuild" /nonexistent.ngs "$work/x.ng" 2>/dev/null && fail "ngbuild accepted a missing source"
[ "$(head -c 2 "$guide")" = "NG" ] || fail "the bundled guide has no NG magic"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all start-up checks passed"
