#!/bin/sh
# Wall time of `moxdb import` of ten years of daily files (25 tickers x 2,500 sessions plus WIG)
# into an empty database of 25 companies, against a floor program that reads the same files and
# converts every close with strtod. Runs alternate between them (and an import with --dry-run,
# which does all but the final save); the figures are medians. Not a test: the machine's load
# moves all of them, the ratios much less.
# Usage: sh bench/import_bench.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-41}
. bench/setup.sh
bench_setup import-work python3 -- moxdb bench_import_floor

python3 bench/make_eod.py "$work"
i=1
while [ "$i" -le 25 ]; do
  printf 'company %d code T%02d\n' $((100 + i)) "$i"
  i=$((i + 1))
done >"$work/companies.txt"
(cd "$work" && "$build/tools/moxdb" build companies.txt EMPTY.DAT >/dev/null)

python3 - "$work" "$build/tools/moxdb" "$build/bench/bench_import_floor" "$runs" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time
work, moxdb, floor, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
os.chdir(work)
files = sorted(glob.glob("*_d.csv"))
def fresh():
    for name in ("MOX.DAT", "MOX.OLD", "MOX.NEW"):
        if os.path.exists(name):
            os.remove(name)
    shutil.copyfile("EMPTY.DAT", "MOX.DAT")
def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start
imports, dry, floors = [], [], []
for _ in range(runs):
    fresh()
    imports.append(timed([moxdb, "import"] + files))
    floors.append(timed([floor] + files))
    fresh()
    dry.append(timed([moxdb, "import", "--dry-run"] + files))
fresh()
timed([moxdb, "import"] + files)
check = subprocess.run([moxdb, "check"], capture_output=True, text=True)
print(check.stdout.strip())
a, d, b = (statistics.median(times) for times in (imports, dry, floors))
print("%d alternating runs, %d files, %d rows" % (runs, len(files), 2500 * len(files)))
print("import            %7.2f ms  %5.2f x floor" % (a * 1000, a / b))
print("import --dry-run  %7.2f ms  %5.2f x floor" % (d * 1000, d / b))
print("floor             %7.2f ms" % (b * 1000))
PY
