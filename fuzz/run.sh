#!/usr/bin/env bash
# Runs every fuzz target built by fuzz/build.sh for the given number of
# seconds (default 60), all at once, each on its own copy of its seed corpus
# (the seeds in fuzz/corpus/<target> stay as they are).  Logs, the grown
# corpora and any crashing inputs go to build-fuzz/runs/<target>/.
#   bash fuzz/run.sh [seconds] [target ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/*_fuzz; do targets+=("$(basename "$t")"); done
fi
pids=()
for t in "${targets[@]}"; do
  run="$build/runs/$t"
  mkdir -p "$run/corpus" "$run/crashes"
  if [ -d "$root/fuzz/corpus/$t" ]; then cp -n "$root/fuzz/corpus/$t"/* "$run/corpus/" 2>/dev/null || true; fi
  dict=()
  if [ -f "$root/fuzz/$t.dict" ]; then dict=(-dict="$root/fuzz/$t.dict"); fi
  "$build/$t" "$run/corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$run/crashes/" -print_final_stats=1 >"$run/log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: $(grep -E '^stat::number_of_executed_units' "$build/runs/${targets[$i]}/log" | awk '{print $2}') executions, no findings"
  else
    status=1
    echo "${targets[$i]}: FINDING, see $build/runs/${targets[$i]}/log and crashes/"
  fi
done
exit $status
