#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: both programs, which run
# and say their version; both manual pages, which man can read; and the bundled data with its
# origin and licences. Then, from that prefix alone (moved elsewhere, so that only the program's
# own place can lead to its data), `talveron-db -C DIR init` fills a new directory, and Talveron
# started on it in tmux shows the whole directory: the first and the last ZIP code and the states'
# names. A copy of talveron-db without its data says where it looked.
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/talveron-install-XXXXXX")
server="talveron-install-$$"
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/prefix"
prefix=$work/prefix
for program in talveron talveron-db; do
  [ -x "$prefix/bin/$program" ] || fail "no $prefix/bin/$program"
done
"$prefix/bin/talveron" --version | grep -q '^Talveron ' || fail "talveron --version"
for page in talveron talveron-db; do
  file="$prefix/share/man/man1/$page.1"
  [ -f "$file" ] || fail "no $file"
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "^NAME" || fail "man cannot read $file"
  fi
done
for data in states.csv zipcodes.csv zipcodes-origin.md zipcodes-review.csv LICENSE.zipcodes \
  LICENSE.geonames; do
  [ -f "$prefix/share/talveron/$data" ] || fail "no $prefix/share/talveron/$data"
done

# A directory of one's own, from the installed programs only, started anywhere.
home=$work/home
mkdir "$home"
cd "$home"
"$prefix/bin/talveron-db" -C zips init >"$work/init.out" 2>&1 || fail "init: $(cat "$work/init.out")"
expected="STATES.DAT: 62 records imported
TALVERON.DAT: 42745 records imported"
[ "$(cat "$work/init.out")" = "$expected" ] || fail "init said: $(cat "$work/init.out")"
if "$prefix/bin/talveron-db" -C zips init >"$work/again.out" 2>&1; then fail "init over a set"; fi
grep -q 'already holds TALVERON.DAT and STATES.DAT (use --replace' "$work/again.out" ||
  fail "init over a set said: $(cat "$work/again.out")"

mkdir "$work/alone"
cp "$prefix/bin/talveron-db" "$work/alone/"
if "$work/alone/talveron-db" -C elsewhere init >"$work/alone.out" 2>&1; then
  fail "init without the bundled data"
fi
grep -q "looked in $work/share/talveron " "$work/alone.out" ||
  fail "init without data said: $(cat "$work/alone.out")"
[ ! -e elsewhere ] || fail "init without data made its directory"

if [ -n "${TALVERON_SKIP_TMUX:-}" ]; then
  echo "install_test: installed and initialised; the program in tmux skipped (TALVERON_SKIP_TMUX)"
  exit 0
fi

# The program in tmux: the menu, then the ZIP-code list's first and last page, then the states.
tmux -L "$server" -f /dev/null new-session -d -s main -x 80 -y 25 -c "$home" \
  "'$prefix/bin/talveron' -C zips; sleep 86400"
screen() { tmux -L "$server" capture-pane -p -t main; }
# Waits up to 10 seconds for the screen to show the text.
shows() {
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed '$1':
$(screen)"
}
keys() { tmux -L "$server" send-keys -t main "$@"; }

shows "Locate by Zip Code"
keys Down Down Enter
shows "00501"
screen | grep -q "Holtsville" || fail "the first ZIP code is not Holtsville's: $(screen)"
keys C-PageDown
shows "99950"
screen | grep -q "Ketchikan" || fail "the last ZIP code is not Ketchikan's: $(screen)"
keys Escape
shows "Find Zip Code within a State"
keys Home Enter
shows "Armed Forces Americas"
echo "install_test: programs, manual pages and data under a prefix; init and the program from it"
