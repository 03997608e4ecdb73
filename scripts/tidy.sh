#!/usr/bin/env bash
# clang-tidy's checks of .clang-tidy over the program, the tools and the benchmarks, with the
# compile commands of a clang build in BUILD_DIR (default build/tidy); fails on any finding.
# The tests are not read: their tables join string escapes and leave branches empty on purpose,
# where the checks see a missing comma or a repeated branch.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build/tidy}"
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DTALVERON_WERROR=ON -DTALVERON_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null  # headers the sources include that the build generates
mapfile -t sources < <(git ls-files 'src/*.cpp' 'tools/*.cpp' 'bench/*.cpp')
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' 2>/dev/null
echo "tidy: ${#sources[@]} files, no finding"
