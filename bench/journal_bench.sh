#!/bin/sh
# Wall time of the journal's commands over a full database (25 companies over 300 sessions, the
# benchmark's MOX.DAT) with a journal of 10,000 lines (buys, sales, dividends and splits on
# the sessions' dates at their closes), against `moxdb export --format csv` of the same
# database. Runs alternate between the commands; the figures are medians. Not a test: the
# machine's load moves all of them, the ratios much less.
# Usage: sh bench/journal_bench.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
runs=${1:-41}
. bench/setup.sh
bench_setup journal-work python3 -- moxdb bench_fixtures
"$build/bench/bench_fixtures" "$work"

python3 - "$work" "$build/tools/moxdb" "$runs" <<'PY'
import csv, io, os, random, subprocess, sys
sys.path.insert(0, "bench")
from alternating import alternating_medians
work, moxdb, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.chdir(work)
prices = subprocess.run([moxdb, "export", "--format", "csv"], check=True,
                        capture_output=True, text=True).stdout
closes = {}
for row in csv.DictReader(io.StringIO(prices)):
    closes.setdefault(row["date"], {})[row["code"]] = row["close"]
dates = sorted(closes)
random.seed(29)
held = {}
lines = ["Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Kwota,Uwagi"]
while len(lines) <= 10000:
    date = dates[(len(lines) - 1) * len(dates) // 10000]
    code = random.choice(sorted(closes[date]))
    count = held.get(code, 0)
    pick = random.random()
    if pick < 0.002 and count > 0:
        lines.append(f"{date},podzial,{code},2,,,,")
        held[code] = count * 2
    elif pick < 0.05:
        lines.append(f"{date},dywidenda,{code},,,,{random.randint(1, 500)}.{random.randint(0, 99):02d},")
    elif pick < 0.45 and count > 0:
        sold = random.randint(1, count)
        lines.append(f"{date},sprzedaz,{code},{sold},{closes[date][code]},{sold * 0.01 + 3:.2f},,")
        held[code] = count - sold
    else:
        bought = random.randint(1, 300)
        lines.append(f"{date},kupno,{code},{bought},{closes[date][code]},{bought * 0.01 + 3:.2f},,")
        held[code] = count + bought
with open("transakcje.csv", "w") as journal:
    journal.write("\n".join(lines) + "\n")

commands = {
    "gains": [moxdb, "gains"],
    "returns": [moxdb, "returns"],
    "journal": [moxdb, "journal"],
    "report": [moxdb, "report", "--output", "page.html"],
    "export csv": [moxdb, "export", "--format", "csv", "--output", "prices.csv"],
}
medians = alternating_medians(commands, runs)
base = medians["export csv"]
print(f"median of {runs} alternating runs, 25 companies x 300 sessions, a journal of "
      f"{len(lines) - 1} lines")
print(f"{'run':14} {'wall ms':>8} {'x csv':>6}")
for name in commands:
    ms = medians[name]
    print(f"{name:14} {ms * 1000:8.2f} {ms / base:6.2f}")
PY
