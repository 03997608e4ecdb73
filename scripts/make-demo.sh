#!/usr/bin/env bash
# Fills the demo directory with the bundled ZIP codes and states, once.
set -euo pipefail
build=$1
demo=$2
if [ -f "$demo/TALVERON.DAT" ]; then
  exit 0
fi
mkdir -p "$demo"
"$build/talveron-db" -C "$demo" import zips sample/zipcodes.csv
"$build/talveron-db" -C "$demo" import states sample/states.csv
