# What every benchmark script does first, sourced by each from the top of the source tree:
#   bench_setup WORK TOOL... -- TARGET...
# installs what the benchmark build lacks and the TOOLs, builds the TARGETs in build/bench
# (with the benchmarks, without the tests) and leaves $work as an empty folder WORK in it.
# $build names the build folder.
build="$(pwd)/build/bench"

bench_setup() {
  work="$build/$1"
  shift
  tools=""
  while [ "$1" != -- ]; do
    tools="$tools $1"
    shift
  done
  shift
  # shellcheck disable=SC2086 # one word per package
  sh scripts/ensure-tools.sh pkg-config libzip-dev libexpat1-dev libbenchmark-dev $tools
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERKASTO_TESTS=OFF \
    -DMERKASTO_BENCH=ON >/dev/null
  cmake --build "$build" -j 2 --target "$@" >/dev/null
  rm -rf "$work"
  mkdir -p "$work"
}
