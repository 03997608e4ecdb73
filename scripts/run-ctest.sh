#!/usr/bin/env bash
# ctest for `make test`: the whole log goes to BUILD_DIR/ctest.log, and the console shows only
# what needs reading there, within 80 columns: each test that did not pass, in full and with its
# output, as it ends; then the totals, and the tests that were skipped. Exits with ctest's
# status. ctest colours its totals when CLICOLOR_FORCE is set (or when it has a terminal): it
# runs here without it, so that the log is plain text, and the lines are read with any colour
# codes taken out all the same.
#
#   bash scripts/run-ctest.sh BUILD_DIR CTEST_OPTIONS...
set -euo pipefail
build=${1:?usage: run-ctest.sh BUILD_DIR CTEST_OPTIONS...}
shift
cd "$build"
echo "ctest: the whole log is $build/ctest.log; failures show here in full"

set +e
env -u CLICOLOR_FORCE ctest --output-on-failure --output-log ctest.log "$@" | awk '
  # "  12/488 Test  #36: Name ........***Failed    0.02 sec" (or Passed, ***Skipped,
  # ***Timeout, ***Exception: ...), and "      Start  36: Name".
  function status_line() { return $0 ~ /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / }
  function start_line() { return $0 ~ /^ +Start +[0-9]+: / }
  function show(line) { print line; fflush() }

  { gsub(/\033\[[0-9;]*m/, "") }

  status_line() {
    rest = $0
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", rest)
    name = rest
    sub(/ .*/, "", name)
    status = substr(rest, length(name) + 1)
    seconds = status
    sub(/ +[0-9.]+ sec$/, "", status)
    sub(/^ \.* */, "", status)
    gsub(/\*\*\*/, " ", status)
    gsub(/^ +| +$/, "", status)
    sub(/ sec$/, "", seconds)
    sub(/.* /, "", seconds)
    failing = status != "Passed" && status != "Skipped"
    if (failing) show("*** " status " after " seconds " s: " name)
    next
  }
  start_line() { next }
  /^[0-9]+% tests passed/ { failing = 0; summary = 1 }
  failing { show($0); next }
  !summary { next }

  # The summary: the totals as they are; the tests that did not run or failed by name alone.
  /^The following tests did not run:/ { show("Skipped:"); listing = 1; next }
  /^The following tests FAILED:/ { show("Failed:"); listing = 1; next }
  listing && /^\t/ {
    line = $0
    sub(/^\t *[0-9]+ - /, "  ", line)
    sub(/ \(Skipped\)$/, "", line)
    show(line)
    next
  }
  { listing = 0; show($0) }
'
status=${PIPESTATUS[0]}
exit "$status"
