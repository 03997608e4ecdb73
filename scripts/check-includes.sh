#!/usr/bin/env bash
# Checks that the folders of src/ depend one way. Every project #include under ROOT/src (default:
# this repository) must keep to these rules:
#   - data includes only data;
#   - platform includes only platform;
#   - screen includes screen and the platform's interface, which is the headers directly in
#     platform/ (platform.h, key_codes.h, cp437.h), never a backend (platform/terminal/...,
#     platform/scripted/...).
#   - browse and update (the lists and the form) reach the platform only through its interface,
#     and of app only the program's context (app/program_context.h), which they run in, and
#     the stop window (app/stop_window.h), where they report what they cannot repair;
# app may include any of them.
#
# Include paths start at src/ ("data/key_file.h"); a bare name ("local.h") is a header of the
# including file's own folder. A path with ".." is reported, as it hides where it leads.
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

mapfile -t sources < <(find src -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | LC_ALL=C sort)
if [[ ${#sources[@]} -eq 0 ]]; then
  exit 0
fi

# The folders of src/: an <...> include that starts with one of them is a project include too.
folders=""
for dir in src/*/; do
  dir="${dir%/}"
  folders+="${dir#src/} "
done

awk -v folders="$folders" '
BEGIN {
  n = split(folders, list, " ")
  for (i = 1; i <= n; i++) project[list[i]] = 1
  bad = 0
}

# The folder of src/ a file lives in ("" for a file directly in src/).
function layer_of(path,    rest) {
  rest = substr(path, 5)  # after "src/"
  if (index(rest, "/") == 0) return ""
  return substr(rest, 1, index(rest, "/") - 1)
}

# Why an include of target from a file of layer breaks the direction; "" when it does not.
function violation(layer, target,    top) {
  if (index(target, "..") > 0) return "include paths start at src/, without .."
  if (index(target, "/") == 0) return ""  # a header next to the including file
  top = substr(target, 1, index(target, "/") - 1)
  if (layer == "data" && top != "data") return "data includes only data"
  if (layer == "platform" && top != "platform") return "platform includes only platform"
  if (layer == "screen" && top == "platform" && target ~ /^platform\/[^\/]+\//)
    return "screen reaches the platform only through its interface, never a backend"
  if (layer == "screen" && top != "screen" && top != "platform")
    return "screen includes only screen and the platform interface"
  if ((layer == "browse" || layer == "update") && top == "platform" && target ~ /^platform\/[^\/]+\//)
    return "the lists and the form reach the platform only through its interface, never a backend"
  if ((layer == "browse" || layer == "update") && top == "app" && target != "app/program_context.h" && target != "app/stop_window.h")
    return "the lists and the form know of the program only its context and the stop window"
  return ""
}

/^[ \t]*#[ \t]*include[ \t]*["<]/ {
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  quoted = substr(line, 1, 1) == "\""
  target = substr(line, 2)
  sub(/[">].*/, "", target)
  # <...> names a system header unless it starts with a folder of src/.
  if (!quoted && !(substr(target, 1, index(target, "/") - 1) in project)) next
  why = violation(layer_of(FILENAME), target)
  if (why != "") {
    print FILENAME ":" FNR ": " $0 ": " why
    bad = 1
  }
}

END { exit bad }
' "${sources[@]}"
