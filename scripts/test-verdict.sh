#!/usr/bin/env bash
# The last line of `make test`: what passed and how much fuzzing ran, read from the logs.
#
#   bash scripts/test-verdict.sh CTEST_LOG SANITIZED_CTEST_LOG FUZZ_LOG
#
# Prints, for instance:
#   make test: 401 tests passed, 401 under the sanitizers; fuzz executions: decoder 1064356,
#   csv 121573, file_layer 12732
set -euo pipefail
plain=${1:?usage: test-verdict.sh CTEST_LOG SANITIZED_CTEST_LOG FUZZ_LOG}
sanitized=${2:?}
fuzz=${3:?}

# "100% tests passed, 0 tests failed out of 401" -> 401
passed() { sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$1" | tail -n 1; }

# Each target's "stat::number_of_executed_units: N", in the order they ran; the targets are
# named by the "NAME_fuzz" that started them.
executions=$(awk '
  /_fuzz / && match($0, /[a-z_]+_fuzz /) { name = substr($0, RSTART, RLENGTH - 6); sub(/.*\//, "", name) }
  /^stat::number_of_executed_units:/ { printf "%s%s %s", sep, name, $2; sep = ", " }
' "$fuzz")

echo "make test: $(passed "$plain") tests passed, $(passed "$sanitized") under the sanitizers; fuzz executions: ${executions:-none}"
