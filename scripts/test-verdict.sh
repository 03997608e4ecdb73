#!/usr/bin/env bash
# The last line of `make test`: what passed and how much fuzzing ran, read from the logs.
#
#   bash scripts/test-verdict.sh CTEST_LOG SANITIZED_CTEST_LOG FUZZ_LOG
#
# Prints, within 80 columns, for instance:
#   passed: 493 tests, 493 sanitized; fuzz: decoder 1.2M, csv 144k, file_layer 16k
set -euo pipefail
plain=${1:?usage: test-verdict.sh CTEST_LOG SANITIZED_CTEST_LOG FUZZ_LOG}
sanitized=${2:?}
fuzz=${3:?}

# "100% tests passed, 0 tests failed out of 401" -> 401. A log that ctest wrote with colour (it
# does when it has a terminal, or CLICOLOR_FORCE is set) has escape codes around the words:
# they are taken out first.
plain_text() { sed 's/\x1b\[[0-9;]*m//g' "$1"; }
passed() {
  plain_text "$1" | sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' | tail -n 1
}

# Each target's "stat::number_of_executed_units: N", in the order they ran, rounded to two
# figures (1190393 -> 1.2M, 16425 -> 16k); the targets are named by the "NAME_fuzz" that
# started them.
executions=$(awk '
  function short(n) {
    if (n >= 1000000) return sprintf("%.2gM", n / 1000000)
    if (n >= 1000) return sprintf("%dk", n / 1000)
    return n
  }
  /_fuzz / && match($0, /[a-z_]+_fuzz /) { name = substr($0, RSTART, RLENGTH - 6); sub(/.*\//, "", name) }
  /^stat::number_of_executed_units:/ { printf "%s%s %s", sep, name, short($2); sep = ", " }
' "$fuzz")

# A log without its totals (a run that stopped early) gives no verdict rather than a wrong one.
for log in "$plain" "$sanitized"; do
  if [ -z "$(passed "$log")" ]; then
    echo "test-verdict.sh: $log has no line '100% tests passed, 0 tests failed out of N'" >&2
    exit 1
  fi
done
echo "passed: $(passed "$plain") tests, $(passed "$sanitized") sanitized; fuzz: ${executions:-none}"
