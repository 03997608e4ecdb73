#!/usr/bin/env bash
# The processor time Talveron uses while it waits, in a real terminal (tmux) on the bundled data:
#
#   bash bench/idle-cpu.sh BUILD_DIR
#
# Opens the city-name list and reads the program's user + system time from /proc before and
# after each phase. Prints one line per phase:
#   case=idle_cpu phase=waiting_for_a_key seconds=3 cpu_ms=X
#   case=idle_cpu phase=type_ahead_pause seconds=S cpu_ms=Y   (S: the pauses after 20 letters)
# A program that polls would show tens of milliseconds per second; a waiting one 0 (the figure
# moves in steps of one clock tick, 10 ms).
set -euo pipefail

build=${1:?usage: idle-cpu.sh BUILD_DIR}
command -v tmux >/dev/null || { echo "idle-cpu.sh needs tmux" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-$build}/talveron-idle-XXXXXX")
session="talveron-idle-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/talveron-db" -C "$work" import zips sample/zipcodes.csv 2>/dev/null >/dev/null
"$build/talveron-db" -C "$work" import states sample/states.csv 2>/dev/null >/dev/null

tmux new-session -d -s "$session" -x 80 -y 25 -c "$work" "exec '$(realpath "$build")/talveron'"
pid=$(tmux display-message -p -t "$session" '#{pane_pid}')
ticks_per_s=$(getconf CLK_TCK)
cpu_ms() { awk -v hz="$ticks_per_s" '{ print ($14 + $15) * 1000 / hz }' "/proc/$pid/stat"; }
wait_for() { for _ in $(seq 100); do tmux capture-pane -p -t "$session" | grep -q "$1" && return 0; sleep 0.1; done; echo "idle-cpu.sh: no '$1' on the screen" >&2; exit 1; }

wait_for "Locate by City Name"
tmux send-keys -t "$session" Down Enter
wait_for "Locate:"
sleep 1

before=$(cpu_ms); sleep 3; after=$(cpu_ms)
echo "case=idle_cpu phase=waiting_for_a_key seconds=3 cpu_ms=$(( ${after%.*} - ${before%.*} ))"

# Each letter starts a pause of half a second; the next comes 0.4 s later, inside it, so the
# program sits in the pause the whole time and searches once at the end.
before=$(cpu_ms)
for letter in s a n t a b a r b a s a n t a b a r b a; do
  tmux send-keys -t "$session" -l "$letter"
  sleep 0.4
done
after=$(cpu_ms)
echo "case=idle_cpu phase=type_ahead_pause seconds=8 letters=20 cpu_ms=$(( ${after%.*} - ${before%.*} ))"
