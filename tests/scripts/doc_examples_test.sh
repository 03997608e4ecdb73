#!/usr/bin/env bash
# Runs every example of the README and the manual pages and compares what it prints with what
# the page shows. An example is a command after "$ " in an indented block of the README or in
# the EXAMPLES of a manual page, and the lines after it up to the next command or the block's
# end are its output (stdout and stderr as a terminal shows them). The commands of each page run
# in order, in a directory of their own that stands for the source tree (build/, sample/ and an
# empty demo/) with an empty home (~), talveron-db on the PATH, and states.csv and zipcodes.csv
# there as files of one's own (copies of the bundled ones). Talveron itself (a full-screen
# program) is not run. A README block after "<!-- not run ...-->" is left out, saying why.
#
#   bash tests/scripts/doc_examples_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: doc_examples_test.sh SOURCE_DIR BUILD_DIR}" && pwd)
build_dir=$(cd "${2:?}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/talveron-examples-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The examples of a page as "$ command" and output lines, each block ended by a line "%end".
readme_examples() {
  awk '
    /^<!-- not run/ { skip = 1; next }
    /^    \$ / { if (!skip) { in_block = 1; print substr($0, 5) } ; next }
    in_block && /^    / { print substr($0, 5); next }
    { if (in_block) print "%end"; in_block = 0; if ($0 != "") skip = 0 }
    END { if (in_block) print "%end" }
  ' "$1"
}
man_examples() {
  awk '
    /^\.SH / { examples = $0 ~ /^\.SH EXAMPLES/; next }
    examples && /^\.nf/ { in_block = 1; next }
    examples && /^\.fi/ { print "%end"; in_block = 0; next }
    in_block && /^\.(RS|RE)/ { next }
    in_block { gsub(/\\-/, "-"); gsub(/\\e/, "\\"); print }
  ' "$1"
}

failures=0
examples=0
# Runs the examples of one page, read from stdin.
run_page() {
  local page=$1 dir=$work/$1
  mkdir -p "$dir/home" "$dir/demo"
  ln -s "$build_dir" "$dir/build"
  ln -s "$source_dir/sample" "$dir/sample"
  cp "$source_dir/sample/states.csv" "$source_dir/sample/zipcodes.csv" "$dir/"
  local command="" expected="" line
  while IFS= read -r line; do
    if [[ $line == '$ '* || $line == %end ]]; then
      if [ -n "$command" ]; then
        check "$page" "$dir" "$command" "$expected"
      fi
      command=""
      expected=""
      if [[ $line == '$ '* ]]; then command=${line#'$ '}; fi
    elif [ -n "$command" ]; then
      expected+="$line"$'\n'
    fi
  done
}

check() {
  local page=$1 dir=$2 command=$3 expected=$4
  case "$command" in
    talveron\ * | build/talveron\ *) return ;;  # the full-screen program
  esac
  examples=$((examples + 1))
  local actual
  actual=$(cd "$dir" && HOME="$dir/home" PATH="$build_dir:$PATH" bash -c "$command" 2>&1 </dev/null; echo x)
  actual=${actual%x}
  if [ "$actual" != "$expected" ]; then
    failures=$((failures + 1))
    echo "doc_examples_test: $page: \$ $command" >&2
    diff -u <(printf '%s' "$expected") <(printf '%s' "$actual") | tail -n +3 >&2 || true
  fi
}

run_page README.md < <(readme_examples "$source_dir/README.md")
for page in talveron.1 talveron-db.1; do
  run_page "$page" < <(man_examples "$source_dir/docs/man/$page")
done
[ "$examples" -gt 0 ] || { echo "doc_examples_test: no examples found" >&2; exit 1; }
if [ "$failures" -gt 0 ]; then
  echo "doc_examples_test: $failures of $examples examples print something else" >&2
  exit 1
fi
echo "doc_examples_test: the $examples examples of the README and the manual pages print what they show"
