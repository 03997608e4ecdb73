#!/usr/bin/env bash
# scripts/run-ctest.sh over a small set of tests that pass, fail, crash, time out and skip: the
# console shows each test that did not pass with its whole output, and the totals, within 80
# columns; the log keeps everything; the status is ctest's.
set -euo pipefail
script=${1:?usage: run_ctest_test.sh RUN_CTEST_SCRIPT}
dir=$(mktemp -d "${TMPDIR:-/tmp}/talveron-run-ctest-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cat >"$dir/CTestTestfile.cmake" <<'TESTS'
add_test(Suite.Passes sh -c "echo fine")
add_test(Suite.Fails sh -c "echo 'what went wrong'; echo; echo '  indented detail'; exit 1")
add_test(Suite.Skips sh -c "echo skipping; exit 77")
set_tests_properties(Suite.Skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(Suite.Crashes sh -c "echo before the crash; kill -SEGV \$\$")
add_test(Suite.AVeryLongNameThatMakesCtestPadEveryOtherLineToItsWidthAndBeyondEightyColumns true)
add_test(Suite.Hangs sleep 30)
set_tests_properties(Suite.Hangs PROPERTIES TIMEOUT 1)
TESTS

fail() { echo "run_ctest_test: $*" >&2; exit 1; }
status=0
bash "$script" "$dir" >"$dir/console" 2>/dev/null || status=$?
[ "$status" -eq 8 ] || fail "status $status, not ctest's 8"
# Times vary from run to run.
sed -E 's/[0-9]+\.[0-9]+/T/g' "$dir/console" >"$dir/shown"
expected="ctest: the whole log is $dir/ctest.log; failures show here in full
*** Failed after T s: Suite.Fails
what went wrong

  indented detail

*** Exception: SegFault after T s: Suite.Crashes
before the crash

*** Timeout after T s: Suite.Hangs


50% tests passed, 3 tests failed out of 6

Total Test time (real) =   T sec

Skipped:
  Suite.Skips

Failed:
  Suite.Fails (Failed)
  Suite.Crashes (SEGFAULT)
  Suite.Hangs (Timeout)"
diff -u <(echo "$expected") "$dir/shown" || fail "the console differs from what is expected"
grep -q 'Suite.Passes .*Passed' "$dir/ctest.log" || fail "the log lacks the passing test"
grep -q 'Suite.AVeryLongName.*Passed' "$dir/ctest.log" || fail "the log lacks the long name"
echo "run_ctest_test: failures in full, passes only in the log, status kept"
