#!/usr/bin/env bash
# `make bench`: every comparison in one run, then the goals together in one table.
#
#   bash bench/run-all.sh BUILD_DIR
#
# Runs talveron-bench (the read cases against SQLite and the in-memory floor, the durable add
# against one synced write, the key builds and the lists, at the bundled data's size, 1,000,000
# and 10,000,000 records), bench/import-vs-sqlite.sh (import and disk at 1,000,000) and
# bench/idle-cpu.sh. Their lines go out as they come, but for the goal lines, which are kept for
# the end:
#
#   goal case=NAME n=N ratio=R goal=G met=yes|no
#
# The whole output is also in BUILD_DIR/bench.log. Takes some three minutes; it needs about
# 1 GB of memory and 3 GB of disk under $TMPDIR (or BUILD_DIR) for the 10,000,000 records.
set -euo pipefail

build=${1:?usage: run-all.sh BUILD_DIR}
log=$build/bench.log
here=$(dirname "$0")
{
  "$build/talveron-bench"
  bash "$here/import-vs-sqlite.sh" "$build"
  bash "$here/idle-cpu.sh" "$build"
} | tee "$log" | grep --line-buffered -v '^goal '
echo "# goals: each figure as a ratio, met when it is at most the goal"
order=(locate_page_vs_floor next_row_vs_floor add_durable_vs_write_sync_floor list_cpu_vs_baseline
  import_vs_sqlite import_peak_vs_64mb disk_vs_sqlite)
patterns=()
for name in "${order[@]}"; do
  grep "^goal case=$name " "$log" || true
  patterns+=(-e "goal case=$name ")
done
# Any goal not in the order above, last.
grep '^goal ' "$log" | grep -v -F "${patterns[@]}" || true
