# Every test's ctest timeout, in seconds, so that a test that hangs fails within seconds rather
# than after ctest's default of 25 minutes. Each figure leaves a wide margin over the test's
# time on a 2-core machine that runs several tests per processor, as `make test` does. The
# sanitizer build, some three times slower, multiplies every figure by 3, and
# TALVERON_TEST_TIMEOUT_SCALE multiplies them once more (for a slow machine, or for many more
# kill rounds than the default).
#
# The GoogleTest cases take the timeout of the first row whose filter names them. Without the
# times of an earlier run (on a fresh clone) ctest starts the tests in the order of the rows, so
# the long ones start first. The tests that are no GoogleTest cases (scripts, compiles, the
# install) take the last row's, as talveron_quick_test_timeout.

set(talveron_test_timeouts
  # Random keys: 2,000 in tmux (the longest test, some 16 s), and headless (slow under the
  # sanitizers).
  "MonkeyInTerminal.*:Monkey.*"
  120
  # The kill rounds in tmux: two rounds of a few seconds each per case.
  "Rounds/KillsDuringEdits.*"
  180
  # A thousand adds by a writer in a child process while export runs in a loop: about a second.
  "ReadsWhileWriting.*"
  60
  # The program in tmux or in xterm, and the tool's writers in child processes: a few seconds.
  "AnyTerminal.*:FormInTerminal.*:FormOnAFullDisk.*:ListsInTerminal.*:Lists/EachList.*:\
LockInTerminal.*:ProgramInTerminal.*:Screens/SignalInEveryScreen.*:ScreenDemo.*:Xterm.*:\
TwoWriters.*:Screens/InterruptInTerminal.*:Screens/SuspendInTerminal.*"
  60
  # Everything else works in memory or on small files, mostly in milliseconds.
  "*"
  20)

set(TALVERON_TEST_TIMEOUT_SCALE 1 CACHE STRING "Multiplier of every test's timeout")
if(TALVERON_SANITIZE)
  math(EXPR talveron_timeout_scale "3 * ${TALVERON_TEST_TIMEOUT_SCALE}")
else()
  set(talveron_timeout_scale ${TALVERON_TEST_TIMEOUT_SCALE})
endif()

list(GET talveron_test_timeouts -1 quick_seconds)
math(EXPR talveron_quick_test_timeout "${quick_seconds} * ${talveron_timeout_scale}")

# Registers the cases of the GoogleTest binary `target` with ctest, row by row: each row's filter
# without the cases of the rows before it.
function(talveron_discover_tests target)
  set(rows ${talveron_test_timeouts})
  set(earlier "")
  while(rows)
    list(POP_FRONT rows filter seconds)
    math(EXPR timeout "${seconds} * ${talveron_timeout_scale}")
    set(cases "${filter}")
    if(earlier)
      string(APPEND cases "-${earlier}")
    endif()
    # NO_PRETTY_VALUES: a parameterised case is named by its name generator alone, without its
    # parameter's value after it.
    gtest_discover_tests(${target} TEST_FILTER "${cases}" NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${timeout})
    string(JOIN ":" earlier ${earlier} ${filter})
  endwhile()
endfunction()
