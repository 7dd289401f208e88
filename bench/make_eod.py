#!/usr/bin/env python3
"""Writes the import benchmark's inputs into the folder given: 25 one-ticker daily CSV files
with the Polish header and 2,500 sessions each (about ten years of working days), and the WIG
series over the same days. Deterministic: a fixed seed, no clock."""

import datetime
import os
import random
import sys

TICKERS = 25
SESSIONS = 2500


def main():
    folder = sys.argv[1]
    rng = random.Random(2500)
    days = []
    day = datetime.date(2015, 1, 2)
    while len(days) < SESSIONS:
        if day.weekday() < 5:
            days.append(day.isoformat())
        day += datetime.timedelta(days=1)
    names = ["wig"] + ["t%02d" % number for number in range(1, TICKERS + 1)]
    for name in names:
        price = rng.uniform(5, 500) if name != "wig" else 50000.0
        lines = ["Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen"]
        for date in days:
            opening = price
            price = max(0.01, price * (1 + rng.gauss(0, 0.015)))
            high = max(opening, price) * 1.01
            low = min(opening, price) * 0.99
            lines.append("%s,%.2f,%.2f,%.2f,%.2f,%d" % (date, opening, high, low, price,
                                                        rng.randint(100, 900000)))
        with open(os.path.join(folder, name + "_d.csv"), "w", newline="") as out:
            out.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main()
