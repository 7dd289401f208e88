#!/bin/sh
# Whole-process cost of the program against a floor, in instructions counted by callgrind, and
# an in-process benchmark of the database layout. The inputs are a full database (25 companies
# over 300 sessions) and a teletext page quoting all 25. The floor is a minimal C program that
# reads the same MOX.DAT, writes a MOX.NEW of the same size and renames it.
# Usage: scripts/bench.sh
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure-tools.sh valgrind libbenchmark-dev pkg-config libzip-dev
build="$(pwd)/build/bench"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERKASTO_TESTS=OFF \
  -DMERKASTO_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target merkasto bench_floor bench_fixtures bench_codec \
  merkasto_shared_runtime merkasto_static >/dev/null

work="$build/work"
rm -rf "$work"
mkdir -p "$work/fixtures"
"$build/bench/bench_fixtures" "$work/fixtures"

# Instructions of one run of $1 with standard input $2, in a fresh copy of the fixtures; the run
# must succeed, or its figure would mean nothing.
instructions() {
  run="$work/run"
  rm -rf "$run"
  cp -r "$work/fixtures" "$run"
  if ! printf '%b' "$2" | (cd "$run" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
      "$1" >"$work/output" 2>"$work/valgrind"); then
    echo "run of $1 failed:" >&2
    tail -n 5 "$work/output" "$work/valgrind" >&2
    exit 1
  fi
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind"
}

floor=$(instructions "$build/bench/bench_floor" "")
printf '%-8s %-26s %12s %8s\n' run program instructions "x floor"
printf '%-8s %-26s %12s %8s\n' floor bench_floor "$floor" 1.00
row() {
  count=$(instructions "$2" "$3")
  printf '%-8s %-26s %12s %8s\n' "$1" "$(basename "$2")" "$count" \
    "$(awk -v a="$count" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"
}
# Import into the full window (load, import, save, rotate); the split of one company over all
# 300 sessions; the export of all 300 sessions.
row import "$build/merkasto" '2TELE.TXT\n'
row split "$build/merkasto" '3101\n340\n2\n'
row export "$build/merkasto" '4OUT.TXT\n41\n'
# The same import with the program linked two other ways.
row import "$build/bench/merkasto_shared_runtime" '2TELE.TXT\n'
row import "$build/bench/merkasto_static" '2TELE.TXT\n'

echo
"$build/bench/bench_codec" --benchmark_min_time=0.2
