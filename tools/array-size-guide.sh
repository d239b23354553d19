#!/usr/bin/env bash
# Measures what the array size buys: runs the standard edition on the typical
# coil (examples/typical.txt) at a range of array sizes, each in a fresh
# directory, and prints a Markdown table of the grid, the passes to the stop,
# the run time and the final capacitance and frequency.
#
#   tools/array-size-guide.sh [-b PATH/TO/coilfreq] [-e ANSWERS.txt] [-k DIR] [SIZE ...]
#
# Defaults: build/coilfreq, examples/typical.txt, sizes 50 100 200 300 500 700
# 1000.  The first answer of the file (its array size) is replaced by each
# size in turn.  -k keeps each run's files in DIR/SIZE.  Progress goes to
# standard error, the table to standard output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/coilfreq"
answers="$root/examples/typical.txt"
keep=""
while getopts "b:e:k:" opt; do
  case $opt in
    b) bin="$(realpath "$OPTARG")" ;;
    e) answers="$(realpath "$OPTARG")" ;;
    k) mkdir -p "$OPTARG"; keep="$(realpath "$OPTARG")" ;;
    *) echo "usage: $0 [-b coilfreq] [-e answers.txt] [-k dir] [size ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50 100 200 300 500 700 1000)
[ -x "$bin" ] || { echo "$0: no program at $bin (build it first, or give -b)" >&2; exit 1; }

if [ -n "$keep" ]; then
  work="$keep"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)"
echo "Coil: $(basename "$answers"); program: $bin"
echo "Machine: ${cpu:-unknown processor}, $(nproc) threads; load average $(cut -d" " -f1 /proc/loadavg 2>/dev/null || echo unknown) at the start; $(date -u '+%Y-%m-%d')"
echo
echo "| array size | room in cells (radius × height) | cells | cell side (unit) | secondary radius (cells) | passes | run time | C (pF) | F (Hz) |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"

for size in "${sizes[@]}"; do
  dir="$work/$size"
  rm -rf "$dir"
  mkdir -p "$dir"
  # Replace the first answer, the array size, and keep the rest as they are.
  awk -v size="$size" '!done && NF { sub(/^[[:space:]]*[^[:space:]]+/, size); done = 1 } { print }' \
    "$answers" > "$dir/answers.txt"
  echo "array size $size ..." >&2
  start=$(date +%s.%N)
  if ! (cd "$dir" && "$bin" < answers.txt > console.txt 2> errors.txt); then
    echo "$0: array size $size: the program failed: $(cat "$dir/errors.txt")" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  # The geometry dump has one line per row from the ceiling down to the floor
  # and 2 × Wall + 1 values per line: so the room's size in cells.
  read -r ceil wall < <(tr -d '\r' < "$dir/diag.xls" | awk 'NR == 1 { n = NF } END { print NR - 1, (n - 1) / 2 }')
  # The cell's side in the user's unit, from the answers in the run report's
  # header: the first scale fills the room with size² cells, then it is
  # lowered until the secondary's radius is a whole number t of cells.
  tr -d '\r' < "$dir/output.txt" | awk -v size="$size" -v wall="$wall" -v ceil="$ceil" \
    -v start="$start" -v end="$end" '
    /^ Ceiling Distance = / { ceil_u = $NF }
    /^ Wall Distance = / { wall_u = $NF }
    /^ Secondary Diameter = / { secd_u = $NF }
    / C=[-0-9.]+ / {
      passes++
      c = $0; sub(/.* C=/, "", c); sub(/ .*/, "", c)
      f = $0; sub(/.* F= */, "", f)
    }
    END {
      t = int(secd_u * sqrt(size * size / ceil_u / wall_u) / 2)
      printf "| %s | %d × %d | %d | %.4f | %d | %d | %.2f s | %s | %s |\n",
             size, wall, ceil, wall * ceil, secd_u / (2 * t), t, passes, end - start, c, f
    }'
done
