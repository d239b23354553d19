#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or the directory given).
#   bash fuzz/build.sh && bash fuzz/run.sh 600
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-fuzz}"
cmake -S "$root/fuzz" -B "$out" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" -DCMAKE_BUILD_TYPE=None
cmake --build "$out" -j"$(nproc 2>/dev/null || echo 2)"
