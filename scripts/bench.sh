#!/bin/sh
# Whole-run cost of the program against a floor: wall time (the median of alternating runs) as
# the main figure, and instructions counted by callgrind beside it, which stay the same on a busy
# machine. Then an in-process benchmark of the database layout. The inputs are a full database
# (25 companies over 300 sessions) and a teletext page quoting all 25. The floor is a minimal C
# program that reads the same MOX.DAT, writes a MOX.NEW of the same size, syncs it, renames it
# and syncs the directory.
# Usage: scripts/bench.sh [ROUNDS]
set -eu
cd "$(dirname "$0")/.."
rounds="${1:-41}"
. bench/setup.sh
bench_setup work valgrind -- merkasto bench_floor bench_fixtures bench_codec bench_wall \
  merkasto_shared_runtime merkasto_static
mkdir -p "$work/fixtures" "$work/input" "$work/run"
"$build/bench/bench_fixtures" "$work/fixtures"
# Import into the full window (load, import, save, rotate); the split of one company over all
# 300 sessions; the export of all 300 sessions.
: >"$work/input/floor"
printf '2TELE.TXT\n' >"$work/input/import"
printf '3101\n340\n2\n' >"$work/input/split"
printf '4OUT.TXT\n41\n' >"$work/input/export"

# Instructions of one run of $1 with standard input $2, in a fresh copy of the fixtures; the run
# must succeed, or its figure would mean nothing.
instructions() {
  rm -rf "$work/run"
  cp -r "$work/fixtures" "$work/run"
  if ! (cd "$work/run" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
      "$1" <"$2" >"$work/output" 2>"$work/valgrind"); then
    echo "run of $1 failed:" >&2
    tail -n 5 "$work/output" "$work/valgrind" >&2
    exit 1
  fi
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind"
}

program="$build/merkasto"
rm -rf "$work/run" && mkdir "$work/run"
"$build/bench/bench_wall" "$rounds" "$work/fixtures" "$work/run" \
  floor "$build/bench/bench_floor" "$work/input/floor" \
  import "$program" "$work/input/import" \
  split "$program" "$work/input/split" \
  export "$program" "$work/input/export" \
  shared "$build/bench/merkasto_shared_runtime" "$work/input/import" \
  static "$build/bench/merkasto_static" "$work/input/import" >"$work/wall"

floor=$(instructions "$build/bench/bench_floor" "$work/input/floor")
echo "median of $rounds alternating runs; 'shared' and 'static' are the import with the program"
echo "linked with the shared C++ runtime and fully statically"
printf '%-8s %10s %8s %12s %8s\n' run "wall ms" "x floor" instructions "x floor"
while read -r name ms ratio; do
  case "$name" in
    floor) count=$floor ;;
    shared) count=$(instructions "$build/bench/merkasto_shared_runtime" "$work/input/import") ;;
    static) count=$(instructions "$build/bench/merkasto_static" "$work/input/import") ;;
    *) count=$(instructions "$program" "$work/input/$name") ;;
  esac
  printf '%-8s %10s %8s %12s %8s\n' "$name" "$ms" "$ratio" "$count" \
    "$(awk -v a="$count" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"
done <"$work/wall"

echo
"$build/bench/bench_codec" --benchmark_min_time=0.2
