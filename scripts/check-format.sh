#!/usr/bin/env bash
# Checks that every C++ file of the repository is as clang-format (.clang-format) writes it, and
# names each one that is not; `bash scripts/check-format.sh --fix` rewrites them instead. The
# include check's fixture trees keep their odd spellings on purpose and are not read.
#
# The layout is clang-format 14's (the version of the machines this is built on); another major
# version writes some lines otherwise, so the check then says so and stops without judging.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is not installed (bash scripts/ensure-deps.sh installs it)" >&2
  exit 1
fi
version=$(clang-format --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "check-format: clang-format $version, not 14: the layout is not checked" >&2
  exit 0
fi

# New files count before they are added, so that one is never committed unchecked.
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.h' '*.cpp' |
  grep -v '^tests/scripts/include_fixtures/' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
unformatted=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then unformatted+=("$f"); fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: not as clang-format writes them (bash scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
