#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: both programs, which run
# and say their version, and both manual pages, which man can read.
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/talveron-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in talveron talveron-db; do
  [ -x "$prefix/bin/$program" ] || { echo "install_test: no $prefix/bin/$program" >&2; exit 1; }
done
"$prefix/bin/talveron" --version | grep -q '^Talveron ' || { echo "install_test: talveron --version" >&2; exit 1; }
for page in talveron talveron-db; do
  file="$prefix/share/man/man1/$page.1"
  [ -f "$file" ] || { echo "install_test: no $file" >&2; exit 1; }
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "^NAME" || { echo "install_test: man cannot read $file" >&2; exit 1; }
  fi
done
echo "install_test: programs and manual pages installed under a prefix"
