#!/usr/bin/env bash
# Times `talveron-db import zips` against the sqlite3 shell's `.import` plus the three CREATE
# INDEX of our keys, on the same 1,000,000-row CSV, in one run:
#
#   bash bench/import-vs-sqlite.sh BUILD_DIR
#
# Prints: case=import n=1000000 ours_ns=X sqlite_ns=Y ratio=R (X, Y the whole import). Each
# side runs three times and its median counts. The files go to a fresh directory under $TMPDIR,
# or under BUILD_DIR when TMPDIR is not set.
set -euo pipefail

build=${1:?usage: import-vs-sqlite.sh BUILD_DIR}
rows=1000000
runs=3
if ! command -v sqlite3 >/dev/null 2>&1; then
  echo "import-vs-sqlite.sh needs the sqlite3 shell: apt-get install -y sqlite3" >&2
  exit 1
fi
for tool in talveron-db talveron-bench; do
  [ -x "$build/$tool" ] || { echo "import-vs-sqlite.sh: $build/$tool is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-$build}/talveron-import-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/talveron-bench" --write-csv "$work/zips.csv" "$rows"

now() { date +%s%N; }

# The median of the arguments.
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

ours=()
theirs=()
for _ in $(seq "$runs"); do
  rm -rf "$work/ours" "$work/zips.sqlite" "$work/zips.sqlite-journal"
  mkdir "$work/ours"
  start=$(now)
  "$build/talveron-db" -C "$work/ours" import zips "$work/zips.csv" >/dev/null 2>&1
  ours+=($(( $(now) - start )))

  start=$(now)
  sqlite3 "$work/zips.sqlite" <<SQL
.mode csv
.import $work/zips.csv zip
CREATE INDEX zip_statekey ON zip(upper(state), upper(city), upper(zip));
CREATE INDEX zip_zipkey ON zip(upper(zip));
CREATE INDEX zip_citykey ON zip(upper(city), upper(state), upper(zip));
SQL
  theirs+=($(( $(now) - start )))
done

count=$(sqlite3 "$work/zips.sqlite" 'SELECT count(*) FROM zip')
[ "$count" -eq "$rows" ] || { echo "import-vs-sqlite.sh: sqlite3 imported $count rows" >&2; exit 1; }

o=$(median "${ours[@]}")
s=$(median "${theirs[@]}")
awk -v o="$o" -v s="$s" -v n="$rows" \
  'BEGIN { printf "case=import n=%d ours_ns=%.0f sqlite_ns=%.0f ratio=%.2f\n", n, o, s, o / s }'
