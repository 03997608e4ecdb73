#!/usr/bin/env bash
# Checks that the folders depend one way. Every project #include in ROOT (default: this
# repository) must keep to these rules, a folder reaching only the folders below it:
#
#   src/data       data                                   the keyed record files
#   src/platform   platform                               the machine: terminal, keys, clock
#   src/screen     screen, platform*                      screens, fields, the input step
#   src/context    context, data, screen, platform*       the program's shared state, the stop
#                                                         window
#   src/update     update, context, data, screen, platform*    the update form
#   src/browse     browse, update, context, data, screen, platform*   the lists
#   src/app        every folder of src                    start-up, the menu, main()
#   tools/talveron-db   tools, data, context, platform*   the command-line tool
#   tools/screenshots   tools, tests, every folder of src (it runs the program headless)
#   bench          bench, tools, every folder of src (it measures the tool's import too)
#   tests          tests, tools, every folder of src
#
# platform* is the platform's interface: the headers directly in platform/ (platform.h,
# key_codes.h, cp437.h, display_layout.h), never a backend (platform/terminal/..., platform/scripted/...). src
# never reaches tools, bench or tests.
#
# Include paths start at src/ ("data/key_file.h") or at the root for the folders beside it
# ("tools/talveron-db/csv.h", "tests/app/program_run.h"); a bare name ("local.h") is a header of
# the including file's own folder. A path with ".." is reported, as it hides where it leads.
# The fixture trees of the check's own test (tests/scripts/include_fixtures) break the rules on
# purpose and are not read.
#
# Prints each offending line as file:line: text: rule, and exits 1 when there is one, 0 when
# there is none, 2 when ROOT has no src folder.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
if [[ ! -d "$root/src" ]]; then
  echo "check-includes: no src folder in $root" >&2
  exit 2
fi
cd "$root"

mapfile -t sources < <(find src tools bench tests -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
  -not -path 'tests/scripts/include_fixtures/*' 2>/dev/null | LC_ALL=C sort)
if [[ ${#sources[@]} -eq 0 ]]; then
  exit 0
fi

# The folders of src/: an include that starts with one of them is a project include.
folders=""
for dir in src/*/; do
  dir="${dir%/}"
  folders+="${dir#src/} "
done

awk -v folders="$folders" '
BEGIN {
  n = split(folders, list, " ")
  for (i = 1; i <= n; i++) in_src[list[i]] = 1
  project["tools"] = project["bench"] = project["tests"] = 1
  for (f in in_src) project[f] = 1
  # What each area may include besides itself; "src" stands for every folder of src, and
  # "platform*" for the platform interface alone.
  allowed["src/data"] = ""
  allowed["src/platform"] = ""
  allowed["src/screen"] = "platform*"
  allowed["src/context"] = "data screen platform*"
  allowed["src/update"] = "context data screen platform*"
  allowed["src/browse"] = "update context data screen platform*"
  allowed["src/app"] = "src"
  allowed["tools/talveron-db"] = "data context platform*"
  allowed["tools/screenshots"] = "tests src"
  allowed["bench"] = "tools src"
  allowed["tests"] = "tools src"
  bad = 0
}

# The area a file belongs to: "src/data", "tools/talveron-db", "bench", "tests"; for a file
# directly in src or tools, that folder.
function area_of(path,    parts, count) {
  count = split(path, parts, "/")
  if ((parts[1] == "src" || parts[1] == "tools") && count > 2) return parts[1] "/" parts[2]
  return parts[1]
}

# The area an include names: "src/<folder>" for a path that starts at src/, else its first word.
function target_area(target,    top, rest) {
  top = substr(target, 1, index(target, "/") - 1)
  if (top in in_src) return "src/" top
  if (top == "tools") {
    rest = substr(target, 7)
    return index(rest, "/") > 0 ? "tools/" substr(rest, 1, index(rest, "/") - 1) : "tools"
  }
  return top
}

# Whether area may include target (an include with a folder in its path).
function may_include(area, target,    to, words, count, i, w) {
  to = target_area(target)
  if (to == area) return 1
  if (substr(area, 1, 6) == "tools/" && substr(to, 1, 6) == "tools/") return 1
  count = split(allowed[area], words, " ")
  for (i = 1; i <= count; i++) {
    w = words[i]
    if (w == "src" && substr(to, 1, 4) == "src/") return 1
    if (w == "platform*" && to == "src/platform" && target !~ /^platform\/[^\/]+\//) return 1
    if ("src/" w == to || w == to || (w == "tools" && substr(to, 1, 5) == "tools")) return 1
  }
  return 0
}

# The rule of an area in words: "screen includes only screen and the platform interface".
function rule_of(area,    name, words, count, i, w, list) {
  name = substr(area, 1, 4) == "src/" ? substr(area, 5) : area
  if (substr(area, 1, 4) == "src/" && allowed[area] == "src") return name " includes only the folders of src"
  list = name
  count = split(allowed[area], words, " ")
  for (i = 1; i <= count; i++) {
    w = words[i] == "platform*" ? "the platform interface" : words[i] == "src" ? "the folders of src" : words[i]
    list = list (i == count ? " and " : ", ") w
  }
  return name " includes only " list
}

# Why an include of target from a file of area breaks the direction; "" when it does not.
function violation(area, target) {
  if (index(target, "..") > 0) return "include paths start at src/ or at the root, without .."
  if (index(target, "/") == 0) return ""  # a header next to the including file
  if (may_include(area, target)) return ""
  return rule_of(area)
}

/^[ \t]*#[ \t]*include[ \t]*["<]/ {
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  quoted = substr(line, 1, 1) == "\""
  target = substr(line, 2)
  sub(/[">].*/, "", target)
  # <...> names a system header unless it starts with a project folder.
  if (!quoted && !(substr(target, 1, index(target, "/") - 1) in project)) next
  why = violation(area_of(FILENAME), target)
  if (why != "") {
    print FILENAME ":" FNR ": " $0 ": " why
    bad = 1
  }
}

END { exit bad }
' "${sources[@]}"
