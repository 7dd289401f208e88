#!/bin/sh
# Wall time of `moxdb report` of a full database (25 companies over 300 sessions, the
# benchmark's MOX.DAT) with a portfolio of all 25, against `moxdb export` of the same database
# as CSV and as ledger prices. Runs alternate between the three; the figures are medians. Not a
# test: the machine's load moves all of them, the ratios much less.
# Usage: sh bench/report_bench.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-41}
. bench/setup.sh
bench_setup report-work python3 -- moxdb bench_fixtures

"$build/bench/bench_fixtures" "$work"
i=1
while [ "$i" -le 25 ]; do
  printf 'C%02d %d %d.50\n' "$i" $((100 * i)) $((10 + i))
  i=$((i + 1))
done >"$work/MERKASTO.PFL"

python3 - "$work" "$build/tools/moxdb" "$runs" <<'PY'
import os, sys
sys.path.insert(0, "bench")
from alternating import alternating_medians
work, moxdb, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.chdir(work)
commands = {
    "report": [moxdb, "report", "--output", "page.html"],
    "export csv": [moxdb, "export", "--format", "csv", "--output", "prices.csv"],
    "export ledger": [moxdb, "export", "--format", "ledger", "--output", "prices.ledger"],
}
outputs = {"report": "page.html", "export csv": "prices.csv", "export ledger": "prices.ledger"}
medians = alternating_medians(commands, runs)
base = medians["export csv"]
print(f"median of {runs} alternating runs, 25 companies x 300 sessions, a portfolio of 25")
print(f"{'run':14} {'wall ms':>8} {'x csv':>6} {'bytes':>9}")
for name in commands:
    ms = medians[name]
    print(f"{name:14} {ms * 1000:8.2f} {ms / base:6.2f} {os.path.getsize(outputs[name]):9}")
PY
