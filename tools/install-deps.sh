#!/usr/bin/env bash
# Installs the Debian packages the build uses, where they are missing and the
# user may install (root).  cairo is optional: without it coilfreq-plot is
# skipped and the calculators still build and test.
set -u
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev libgmock-dev)
[ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
pkg-config --exists cairo 2>/dev/null || need+=(pkg-config libcairo2-dev)
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "install-deps: missing packages (install them as root): ${need[*]}" >&2
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
{ apt-get update -qq && apt-get install -y -qq "${need[@]}"; } >/dev/null 2>&1 ||
  echo "install-deps: could not install ${need[*]}; going on without them" >&2
exit 0
