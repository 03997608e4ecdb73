#!/usr/bin/env bash
# Fills the demo directory with the bundled ZIP codes and states, once (talveron-db init).
set -euo pipefail
build=$1
demo=$2
if [ -f "$demo/TALVERON.DAT" ]; then
  exit 0
fi
# A STATES.DAT that was left there without the ZIP codes is made anew with them.
"$build/talveron-db" -C "$demo" init --replace >/dev/null
echo "demo/: the bundled ZIP codes and states imported (talveron-db -C $demo init)"
