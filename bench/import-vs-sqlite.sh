#!/usr/bin/env bash
# Times `talveron-db import zips` against the sqlite3 shell's `.import` plus the three CREATE
# INDEX of our keys, on the same 1,000,000-row CSV, in one run, and compares the files each
# leaves on disk:
#
#   bash bench/import-vs-sqlite.sh BUILD_DIR
#
# SQLite gets the schema talveron-bench compares against (`talveron-bench --schema-sql`: the
# columns COLLATE NOCASE, plain indexes on the components of our three keys), the table made
# first and the CSV imported into it. Prints:
#
#   case=import n=1000000 ours_ns=X sqlite_ns=Y ratio=R ours_peak_kb=K
#   case=disk n=1000000 ours_bytes=A sqlite_bytes=B ratio=A/B
#   goal case=import_vs_sqlite n=1000000 ratio=R goal=0.15 met=yes|no
#   goal case=import_peak_vs_64mb n=1000000 ratio=K/65536 goal=1.00 met=yes|no
#   goal case=disk_vs_sqlite n=1000000 ratio=A/B goal=1.25 met=yes|no
#
# X and Y are the whole import, the median of three runs a side; K is our import's peak resident
# set size (the largest of its runs). A is TALVERON.DAT with its three key files, B the database
# file, each as its import wrote it. The files go to a fresh directory under $TMPDIR, or under
# BUILD_DIR when TMPDIR is not set.
set -euo pipefail

build=${1:?usage: import-vs-sqlite.sh BUILD_DIR}
rows=1000000
runs=3
if ! command -v sqlite3 >/dev/null 2>&1; then
  echo "import-vs-sqlite.sh needs the sqlite3 shell: apt-get install -y sqlite3" >&2
  exit 1
fi
for tool in talveron-db talveron-bench talveron-measure; do
  [ -x "$build/$tool" ] || { echo "import-vs-sqlite.sh: $build/$tool is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-$build}/talveron-import-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/talveron-bench" --write-csv "$work/zips.csv" "$rows"
# The table first, so that .import fills it (skipping the CSV's header) instead of making one of
# its own; the indexes after the rows, as a bulk load would do it.
schema=$("$build/talveron-bench" --schema-sql)
table=$(grep '^CREATE TABLE' <<<"$schema")
indexes=$(grep '^CREATE INDEX' <<<"$schema")
[ "$(grep -c . <<<"$indexes")" -eq 3 ] || { echo "import-vs-sqlite.sh: the schema has not 3 indexes:" >&2; echo "$schema" >&2; exit 1; }

now() { date +%s%N; }

# The median of the arguments.
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

# The bytes of the files named.
bytes_of() { stat -c %s "$@" | awk '{ total += $1 } END { print total }'; }

ours=()
theirs=()
peak_kb=0
for _ in $(seq "$runs"); do
  rm -rf "$work/ours" "$work/zips.sqlite" "$work/zips.sqlite-journal"
  mkdir "$work/ours"
  start=$(now)
  figures=$("$build/talveron-measure" "$work/ours.log" "$build/talveron-db" -C "$work/ours" import zips "$work/zips.csv") || {
    echo "import-vs-sqlite.sh: talveron-db import failed:" >&2
    cat "$work/ours.log" >&2
    exit 1
  }
  ours+=($(( $(now) - start )))
  peak=${figures##*peak_kb=}
  [ "$peak" -le "$peak_kb" ] || peak_kb=$peak

  start=$(now)
  sqlite3 "$work/zips.sqlite" <<SQL
$table
.import --csv --skip 1 $work/zips.csv zip
$indexes
SQL
  theirs+=($(( $(now) - start )))
done

count=$(sqlite3 "$work/zips.sqlite" 'SELECT count(*) FROM zip')
[ "$count" -eq "$rows" ] || { echo "import-vs-sqlite.sh: sqlite3 imported $count rows" >&2; exit 1; }
ours_bytes=$(bytes_of "$work"/ours/TALVERON.DAT "$work"/ours/TALVERON.*KEY)
sqlite_bytes=$(bytes_of "$work/zips.sqlite")

o=$(median "${ours[@]}")
s=$(median "${theirs[@]}")
awk -v o="$o" -v s="$s" -v n="$rows" -v peak="$peak_kb" -v ob="$ours_bytes" -v sb="$sqlite_bytes" '
  function goal(name, ratio, target) {
    printf "goal case=%s n=%d ratio=%.2f goal=%.2f met=%s\n", name, n, ratio, target, ratio <= target ? "yes" : "no"
  }
  BEGIN {
    printf "case=import n=%d ours_ns=%.0f sqlite_ns=%.0f ratio=%.2f ours_peak_kb=%d\n", n, o, s, o / s, peak
    printf "case=disk n=%d ours_bytes=%d sqlite_bytes=%d ratio=%.2f\n", n, ob, sb, ob / sb
    goal("import_vs_sqlite", o / s, 0.15)
    goal("import_peak_vs_64mb", peak / 65536, 1.00)
    goal("disk_vs_sqlite", ob / sb, 1.25)
  }'
