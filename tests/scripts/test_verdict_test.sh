#!/usr/bin/env bash
# The last line of `make test`, in a terminal and out of one: scripts/test-verdict.sh reads the
# totals of a ctest log that ctest wrote with its colour codes, and scripts/run-ctest.sh, run on
# a pseudo-terminal (under script) with and without CLICOLOR_FORCE, shows its totals as plain
# text and leaves a log from which the verdict counts every test.
set -euo pipefail
scripts=${1:?usage: test_verdict_test.sh SCRIPTS_DIR}
dir=$(mktemp -d "${TMPDIR:-/tmp}/talveron-verdict-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "test_verdict_test: $*" >&2; exit 1; }

mkdir "$dir/suite"
cat >"$dir/suite/CTestTestfile.cmake" <<'TESTS'
add_test(Suite.Passes sh -c "echo fine")
add_test(Suite.AlsoPasses true)
add_test(Suite.Skips sh -c "exit 77")
set_tests_properties(Suite.Skips PROPERTIES SKIP_RETURN_CODE 77)
TESTS
printf 'fuzz/decoder_fuzz -max_total_time=1\nstat::number_of_executed_units: 1190393\n' >"$dir/fuzz.log"
expected="passed: 3 tests, 3 sanitized; fuzz: decoder 1.2M"

# ctest's own colour, as it writes it into its log with a terminal.
(cd "$dir/suite" && CLICOLOR_FORCE=1 ctest --output-log "$dir/colour.log" >/dev/null)
grep -q $'\e\\[' "$dir/colour.log" || fail "ctest wrote no colour codes: the case shows nothing"
verdict=$(bash "$scripts/test-verdict.sh" "$dir/colour.log" "$dir/colour.log" "$dir/fuzz.log")
[ "$verdict" = "$expected" ] || fail "from a log with colour codes: '$verdict'"

# run-ctest.sh on a terminal, with and without CLICOLOR_FORCE.
for force in "" 1; do
  rm -f "$dir/suite/ctest.log"
  CLICOLOR_FORCE=$force script -qec "bash '$scripts/run-ctest.sh' '$dir/suite'" /dev/null \
    >"$dir/console" </dev/null || fail "run-ctest.sh failed on a terminal (CLICOLOR_FORCE=$force)"
  if grep -q $'\e\\[' "$dir/console"; then
    fail "colour codes on the console (CLICOLOR_FORCE=$force): $(cat -v "$dir/console")"
  fi
  grep -q '^100% tests passed, 0 tests failed out of 3' "$dir/console" ||
    fail "no totals on the console (CLICOLOR_FORCE=$force): $(cat -v "$dir/console")"
  grep -q '^  Suite.Skips' "$dir/console" ||
    fail "the skipped test is not listed (CLICOLOR_FORCE=$force): $(cat -v "$dir/console")"
  verdict=$(bash "$scripts/test-verdict.sh" "$dir/suite/ctest.log" "$dir/suite/ctest.log" "$dir/fuzz.log")
  [ "$verdict" = "$expected" ] || fail "after run-ctest.sh on a terminal (CLICOLOR_FORCE=$force): '$verdict'"
done

# A log without totals gives no verdict.
echo "Test project $dir" >"$dir/cut.log"
if bash "$scripts/test-verdict.sh" "$dir/cut.log" "$dir/colour.log" "$dir/fuzz.log" >/dev/null 2>&1; then
  fail "a verdict from a log without its totals"
fi
echo "test_verdict_test: the verdict counts the tests with and without a terminal and colour"
