#!/usr/bin/env bash
# coilfreq-study against the same runs of coilfreq one after another: 15
# variants of the typical coil at array size 200 (the first terminal from 40
# to 54 inches), each in a fresh directory.
#
#   bench/study-vs-sequential.sh [-b BUILD_DIR] study|sequential   one of the two, once
#   bench/study-vs-sequential.sh [-b BUILD_DIR] [-n RUNS]          both in turn, RUNS times
#                                                                   (default 3), and the ratio
#
# The study runs the variants side by side, each on its share of the
# processors; one after another, each coilfreq has all of them for its sweep.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
runs=3
while getopts "b:n:" opt; do
  case $opt in
    b) build="$(realpath "$OPTARG")" ;;
    n) runs="$OPTARG" ;;
    *) echo "usage: $0 [-b build] [-n runs] [study|sequential]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
answers="$root/examples/typical.txt"

study() {
  local work; work="$(mktemp -d)"
  "$build/coilfreq-study" "$answers" --vary terminal-height=40:54:1 --out "$work/study" > /dev/null
  rm -rf "$work"
}

sequential() {
  local work; work="$(mktemp -d)"
  for height in $(seq 40 54); do
    mkdir "$work/$height"
    # The 16th answer is the first terminal's height.
    awk -v h="$height" 'NR == 16 { $0 = h } { print }' "$answers" > "$work/$height.in"
    (cd "$work/$height" && "$build/coilfreq" < "$work/$height.in" > /dev/null)
  done
  rm -rf "$work"
}

case "${1:-}" in
  study) study; exit 0 ;;
  sequential) sequential; exit 0 ;;
  "") ;;
  *) echo "usage: $0 [-b build] [-n runs] [study|sequential]" >&2; exit 2 ;;
esac

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) processors"
for i in $(seq "$runs"); do
  t0=$(date +%s.%N); sequential; t1=$(date +%s.%N); study; t2=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "one after another %.2f s, study %.2f s, ratio %.2f\n", b - a, c - b, (b - a) / (c - b) }'
done
