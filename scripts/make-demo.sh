#!/usr/bin/env bash
# Fills the demo directory with the bundled ZIP codes and states, once. The import's warnings
# (city names cut to the field, and the like) go to demo/import.log; one line says how many
# there were.
set -euo pipefail
build=$1
demo=$2
if [ -f "$demo/TALVERON.DAT" ]; then
  exit 0
fi
mkdir -p "$demo"
log="$demo/import.log"
# The states first, so that the import of the ZIP codes checks their states against them.
"$build/talveron-db" -C "$demo" import states sample/states.csv 2>"$log" || { cat "$log" >&2; exit 1; }
"$build/talveron-db" -C "$demo" import zips sample/zipcodes.csv 2>>"$log" || { cat "$log" >&2; exit 1; }
warnings=$(grep -c "warning" "$log" || true)
echo "demo/: the bundled ZIP codes and states imported ($warnings warnings, texts cut to their fields and the like: see $log)"
