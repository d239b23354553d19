#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (build/), the
# kernels' tests of a clang build (build-clang/), then the same library,
# programs and tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/).  The end-to-end tests start the sanitized programs, so a
# whole run of each edition is checked as well.
set -euo pipefail
cd "$(dirname "$0")/.."
# What the build and the tests need, installed where missing and allowed
# (cairo's picture tests are left out without it, and the build says so).
bash tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The same sources built by clang (build-clang/), warnings as errors: its
# AVX2 kernel is compiled under a target attribute rather than gcc's pragma,
# so the kernels' tests run again there, bit for bit against the plain sweep.
if command -v clang++ >/dev/null 2>&1; then
  cmake --preset clang
  cmake --build build-clang -j"$jobs"
  ctest --test-dir build-clang --output-on-failure -j"$jobs" -R '^RelaxSweeps'
else
  echo "run-tests: clang++ not found, the clang build of the kernels is not tested" >&2
fi

# The sanitized build (COILFREQ_SANITIZE, flags and reasons in CMakeLists.txt):
# any report stops the program and fails its test.  The benchmarks measure
# speed and are left out.
cmake --preset asan
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
