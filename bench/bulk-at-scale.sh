#!/usr/bin/env bash
# Time and peak memory of talveron-db's bulk commands on large files, and of the program while a
# user browses and edits them (`make bench-scale`):
#
#   bash bench/bulk-at-scale.sh BUILD_DIR [N ...]      (default sizes: 1000000 10000000)
#
# For each size N: writes a deterministic CSV of N ZIP codes (talveron-zips-csv), then in a
# fresh directory that holds STATES.DAT (from sample/states.csv) runs talveron-db import zips,
# rebuild, check, find (the cities that start with the first four letters of the first row's)
# and, when talveron-db offers it, repair, and then talveron-list-drive (the
# program's menu and lists: every list paged, scrolled and searched, adds, changes and deletes),
# each under talveron-measure. Prints one line per command and size:
#
#   bulk=import n=1000000 seconds=1.13 peak_kb=32804
#   bulk=browse_edit n=1000000 seconds=0.41 peak_kb=5100
#
# seconds is the command's wall time, peak_kb its peak resident set size. The last lines say
# whether every talveron-db command stayed under 64 MB, and the program under 16 MB:
#
#   bulk=all max_peak_kb=K limit_kb=65536 every_peak_under_64mb=yes|no
#   browse=all max_peak_kb=K limit_kb=16384 every_peak_under_16mb=yes|no
#
# The verdict does not change the exit status; a failing command does (its output goes to
# stderr). The files go to a fresh directory under $TMPDIR, or /tmp, and are removed at the end,
# whatever the outcome. A size needs about 200 bytes of disk per row, plus room for a second set
# of key files while rebuild runs (under 4 GB in all for 10 million rows).
set -euo pipefail

build=${1:?usage: bulk-at-scale.sh BUILD_DIR [N ...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 10000000)
for n in "${sizes[@]}"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "bulk-at-scale.sh: a size must be a whole number, not '$n'" >&2; exit 2; }
done
for tool in talveron-db talveron-zips-csv talveron-measure talveron-list-drive; do
  [ -x "$build/$tool" ] || { echo "bulk-at-scale.sh: $build/$tool is not built" >&2; exit 1; }
done
db=$build/talveron-db
measure=$build/talveron-measure
states_csv=$(dirname "$0")/../sample/states.csv

work=$(mktemp -d "${TMPDIR:-/tmp}/talveron-scale-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM  # so that the EXIT trap cleans up after Ctrl+C too

commands=(import rebuild check)
if "$db" --help 2>&1 | grep -qw find; then commands+=(find); fi
if "$db" --help 2>&1 | grep -qw repair; then commands+=(repair); fi

limit_kb=$((64 * 1024))
max_peak_kb=0
browse_limit_kb=$((16 * 1024))
browse_max_kb=0

# run_measured NAME N ARGS...: one talveron-db command on the files of size N.
run_measured() {
  local name=$1 n=$2
  shift 2
  local figures status=0
  figures=$("$measure" "$work/$name.log" "$db" -C "$work/files" "$@") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "bulk=$name n=$n status=$status $figures"
    echo "bulk-at-scale.sh: talveron-db $* failed on $n rows:" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
  echo "bulk=$name n=$n $figures"
  local peak=${figures##*peak_kb=}
  [ "$peak" -le "$max_peak_kb" ] || max_peak_kb=$peak
}

for n in "${sizes[@]}"; do
  rm -rf "$work/files"
  mkdir "$work/files"
  "$db" -C "$work/files" import states "$states_csv" >/dev/null  # rebuild and check want both files
  "$build/talveron-zips-csv" "$n" "$work/zips.csv"
  for command in "${commands[@]}"; do
    case $command in
      import) run_measured import "$n" import zips "$work/zips.csv" ;;
      find) run_measured find "$n" find city "$(sed -n 2p "$work/zips.csv" | cut -c1-4)" ;;
      *) run_measured "$command" "$n" "$command" ;;
    esac
  done
  # Figures of an import that lost rows would mislead.
  if ! grep -q "^TALVERON.DAT: $n records" "$work/check.log"; then
    echo "bulk-at-scale.sh: check did not find $n records:" >&2
    cat "$work/check.log" >&2
    exit 1
  fi
  # The program browsing and editing; its edits leave the file as it was.
  figures=$("$measure" "$work/browse.log" "$build/talveron-list-drive" "$work/files") || {
    echo "bulk-at-scale.sh: talveron-list-drive failed on $n rows:" >&2
    cat "$work/browse.log" >&2
    exit 1
  }
  echo "bulk=browse_edit n=$n $figures"
  peak=${figures##*peak_kb=}
  [ "$peak" -le "$browse_max_kb" ] || browse_max_kb=$peak
  "$db" -C "$work/files" check >"$work/check.log" 2>&1
  if ! grep -q "^TALVERON.DAT: $n records, 3 keys: consistent" "$work/check.log"; then
    echo "bulk-at-scale.sh: after browsing and editing, check says:" >&2
    cat "$work/check.log" >&2
    exit 1
  fi
  rm -rf "$work/files" "$work/zips.csv"
done

verdict=no
[ "$max_peak_kb" -ge "$limit_kb" ] || verdict=yes
echo "bulk=all max_peak_kb=$max_peak_kb limit_kb=$limit_kb every_peak_under_64mb=$verdict"
verdict=no
[ "$browse_max_kb" -ge "$browse_limit_kb" ] || verdict=yes
echo "browse=all max_peak_kb=$browse_max_kb limit_kb=$browse_limit_kb every_peak_under_16mb=$verdict"
