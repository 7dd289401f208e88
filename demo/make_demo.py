#!/usr/bin/env python3
"""Writes the demo set: a database text for `moxdb build`, the next session's results in the
two KING layouts and as a teletext capture, a portfolio, and in eod/ the next twenty sessions as
today's end-of-day files for `moxdb import` (one CSV per company with the Polish header for the
portfolio's companies, the WIG series, and one file of many tickers for the rest).

Deterministic (fixed seed, no clock), standard library only. Run from anywhere:
    python3 demo/make_demo.py
The files are committed; run it again only to change the demo.
"""

import datetime
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SESSIONS = 60
SEED = 1997
# Sessions after the database's that the end-of-day files carry; the first is the one the
# results files carry too.
EOD_SESSIONS = 20
EOD_ONE_FILE_EACH = ["AMBERBUD", "CERPOL", "MAZBANK", "ZACHODBANK"]
# A company without a row for one session inside its file's range keeps its previous close.
EOD_GAP = ("LUBTEX", 70)

# code (at most 10 characters, upper case), name (at most 10), first quoted price, session of
# the company's debut (1 = listed before the database begins)
COMPANIES = [
    ("AMBERBUD", "Amberbud", 45_600, 1),
    ("BALTCHEM", "Baltchem", 128_000, 1),
    ("CERPOL", "Cerpol", 23_400, 1),
    ("DROMOST", "Dromost", 67_500, 1),
    ("ELWAT", "Elwat", 312_000, 1),
    ("FARMAPOL", "Farmapol", 89_300, 1),
    ("GORALKA", "Goralka", 15_800, 1),
    ("HYDROTOR", "Hydrotor", 54_200, 1),
    ("KOLMET", "Kolmet", 38_900, 1),
    ("LUBTEX", "Lubtex", 19_700, 1),
    ("MAZBANK", "Mazbank", 410_000, 1),
    ("ZACHODBANK", "Zach. Bank", 142_000, 21),
]
NOTES = ["  ", "rk", "rs", "ok", "os", "nk", "ns"]
PORTFOLIO = [("AMBERBUD", 1500), ("CERPOL", 4000), ("MAZBANK", 120), ("ZACHODBANK", 300)]


def float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def figure(value):
    """The value as float32 in the fewest digits that read back to it, as `moxdb dump` prints."""
    value = float32(value)
    if abs(value) < 1e9 and value == int(value):
        return "%.0f" % value
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        if float32(float(text)) == value:
            return text
    return "%.9g" % value


def polish(quoted):
    """A whole number with a full stop between thousands: 125000 -> 125.000."""
    return "{:,}".format(quoted).replace(",", ".")


def wig_text(wig):
    """One decimal, comma as the decimal mark, no thousands separator: 14523,4."""
    return ("%.1f" % wig).replace(".", ",")


def session_dates(count):
    day = datetime.date(1997, 1, 6)
    dates = []
    while len(dates) < count:
        if day.weekday() < 5:
            dates.append(day)
        day += datetime.timedelta(days=1)
    return dates


def make_quotes(rng):
    """Per session: WIG (tenths) and per company (quoted price, note, note number, volume)."""
    prices = [price for _, _, price, _ in COMPANIES]
    wig = 14_250.0
    sessions = []
    for number in range(1, SESSIONS + 2 + EOD_SESSIONS - 1):
        market = rng.gauss(0.001, 0.012)
        wig = round(wig * (1 + market), 1)
        row = []
        for c, (_, _, _, debut) in enumerate(COMPANIES):
            if number < debut:
                row.append(None)
                continue
            change = market + rng.gauss(0, 0.02)
            change = max(-0.05, min(0.05, change))  # the daily limit
            prices[c] = max(1_000, int(round(prices[c] * (1 + change) / 100.0)) * 100)
            if change >= 0.05:
                note, note_number = rng.choice([(1, rng.randint(10, 90)), (3, 0)])
            elif change <= -0.05:
                note, note_number = rng.choice([(2, rng.randint(10, 90)), (4, 0)])
            elif rng.random() < 0.05:
                note, note_number = rng.choice([(5, 0), (6, 0)])
            else:
                note, note_number = 0, 0
            volume = rng.randint(5, 900) * 100 + rng.randint(0, 99)
            row.append((prices[c], note, note_number, volume))
        sessions.append((wig, row))
    return sessions


def database_text(dates, sessions):
    lines = ["companies %d" % len(COMPANIES), "sessions %d" % SESSIONS, "dropped 0"]
    for c, (code, name, _, debut) in enumerate(COMPANIES):
        lines.append("")
        lines.append('company %d code "%s" name "%s" first %d span %d'
                     % (101 + c, code, name, debut, SESSIONS - debut + 1))
        lines.append("extra" + " 0" * 8)
    for number in range(1, SESSIONS + 1):
        wig, row = sessions[number - 1]
        lines.append("")
        lines.append('session %d label "%s" wig %s'
                     % (number, dates[number - 1].strftime("%d-%m-%Y"), figure(wig)))
        for c, quote in enumerate(row):
            if quote is None:
                continue
            price, note, note_number, volume = quote
            lines.append("quote %s %s %s %d %s" % (COMPANIES[c][0], figure(price / 1000.0),
                                                   "-" if note == 0 else NOTES[note],
                                                   note_number, figure(volume)))
    return "\n".join(lines) + "\n"


def put(line, position, text):
    """Writes `text` into the list of characters `line` at `position`."""
    line[position:position + len(text)] = list(text)


def fixed(length, *fields):
    """A line of `length` characters: spaces with the (position, text) fields placed."""
    line = [" "] * length
    for position, text in fields:
        put(line, position, text)
    return "".join(line).rstrip()


def note_number_text(note_number):
    return "%2d" % note_number if note_number else "  "


def dos(lines):
    # Results files are read 79 characters at a time, line end included, so a longer line
    # would be taken as two.
    for line in lines:
        assert len(line) <= 77, line
    return "".join(line + "\r\n" for line in lines)


def king_block(date, number, wig, row, previous):
    lines = [
        fixed(77, (4, "WYNIKI SESJI GIELDOWEJ NR %d" % number), (39, "Z DNIA"),
              (46, date.strftime("%d-%m-%Y"))),
        "",
        fixed(77, (1, "AKCJE"), (7, "- SYSTEM KURSU JEDNOLITEGO")),
        fixed(77, (20, "spolka"), (33, "kurs"), (39, "not"), (70, "obrot")),
        "",
    ]
    for c, quote in enumerate(row):
        price, note, note_number, volume = quote
        code = COMPANIES[c][0]
        change = 100.0 * (price - previous[c][0]) / previous[c][0]
        lines.append(fixed(77, (1, "%2d." % (c + 1)), (20, code.ljust(10)),
                           (30, polish(price).rjust(9)), (40, NOTES[note]),
                           (70, polish(volume).rjust(7))))
        lines.append(fixed(77, (20, COMPANIES[c][1]), (50, "wartosc obrotu")))
        lines.append(fixed(77, (20, "nr noty"), (40, note_number_text(note_number)),
                           (46, "zmiana %+.1f%%" % change)))
    lines.append("")
    lines.append(fixed(77, (20, "WIG "), (30, wig_text(wig).rjust(10))))
    return dos(lines)


def king_line(date, number, wig, row):
    lines = [
        fixed(77, (2, "WYNIKI SESJI NR %d" % number), (26, "Z DNIA"),
              (33, date.strftime("%d/%m/%Y"))),
        "",
        fixed(77, (28, "AKCJE")),
        fixed(77, (2, "spolka"), (24, "kurs"), (31, "nt"), (34, "nr"), (56, "obrot")),
    ]
    for c, quote in enumerate(row):
        price, note, note_number, volume = quote
        lines.append(fixed(77, (2, COMPANIES[c][0].ljust(10)), (21, polish(price).rjust(9)),
                           (31, NOTES[note]), (34, note_number_text(note_number)),
                           (53, polish(volume).rjust(9))))
    lines.append("")
    lines.append(fixed(77, (2, "WIG "), (21, wig_text(wig).rjust(10))))
    return dos(lines)


def teletext(date, wig, row):
    lines = [
        fixed(40, (1, "Telegazeta"), (30, "str. 521")),
        fixed(40, (1, "AKCJE-rynek podstawowy"), (32, date.strftime("%d-%m-%y"))),
        fixed(40, (1, "spolka"), (14, "kurs"), (21, "not"), (33, "obrot")),
    ]
    for c, quote in enumerate(row):
        price, note, note_number, volume = quote
        # The page has room for nine letters of a code; the import tries shorter prefixes.
        code = COMPANIES[c][0][:9]
        lines.append(fixed(41, (1, code.ljust(10)), (11, polish(price).rjust(9)),
                           (21, NOTES[note]), (24, note_number_text(note_number)),
                           (32, polish(volume).rjust(9))))
    lines.append(fixed(40, (1, "WIG "), (12, wig_text(wig).rjust(10))))
    return dos(lines)


def portfolio():
    return "".join("%s %d\r\n" % holding for holding in PORTFOLIO)


def zl(quoted):
    """A quoted price as today's files give it, in zl with two decimals: 45600 -> 45.60."""
    return "%.2f" % (quoted / 1000.0)


def eod_rows(dates, sessions, c):
    for number in range(SESSIONS + 1, SESSIONS + 1 + EOD_SESSIONS):
        if (COMPANIES[c][0], number) == EOD_GAP:
            continue
        price, _, _, volume = sessions[number - 1][1][c]
        yield dates[number - 1], price, volume


def eod_daily(dates, sessions, c):
    """One company's sessions with the Polish header; open, high and low made from the close."""
    lines = ["Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen"]
    previous = sessions[SESSIONS - 1][1][c][0]
    for date, price, volume in eod_rows(dates, sessions, c):
        high, low = max(previous, price), min(previous, price)
        lines.append("%s,%s,%s,%s,%s,%d" % (date.isoformat(), zl(previous), zl(high), zl(low),
                                            zl(price), volume))
        previous = price
    return "".join(line + "\r\n" for line in lines)


def eod_wig(dates, sessions):
    lines = ["Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie,Wolumen"]
    previous = sessions[SESSIONS - 1][0]
    for number in range(SESSIONS + 1, SESSIONS + 1 + EOD_SESSIONS):
        wig = sessions[number - 1][0]
        lines.append("%s,%.2f,%.2f,%.2f,%.2f,0" % (dates[number - 1].isoformat(), previous,
                                                   max(previous, wig), min(previous, wig), wig))
        previous = wig
    return "".join(line + "\n" for line in lines)


def eod_many(dates, sessions):
    lines = ["<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>"]
    for c, (code, _, _, _) in enumerate(COMPANIES):
        if code in EOD_ONE_FILE_EACH:
            continue
        for date, price, volume in eod_rows(dates, sessions, c):
            close = zl(price)
            lines.append("%s,D,%s,000000,%s,%s,%s,%s,%d,0" % (code, date.strftime("%Y%m%d"),
                                                              close, close, close, close, volume))
    return "".join(line + "\n" for line in lines)


def write(name, text):
    with open(os.path.join(HERE, name), "w", newline="", encoding="ascii") as out:
        out.write(text)


def main():
    rng = random.Random(SEED)
    dates = session_dates(SESSIONS + EOD_SESSIONS)
    sessions = make_quotes(rng)
    write("MOX.txt", database_text(dates, sessions))
    next_date, (next_wig, next_row) = dates[SESSIONS], sessions[SESSIONS]
    write("KINGBLOK.TXT", king_block(next_date, SESSIONS + 1, next_wig, next_row, sessions[SESSIONS - 1][1]))
    write("KINGLIN.TXT", king_line(next_date, SESSIONS + 1, next_wig, next_row))
    write("TELEGAZ.TXT", teletext(next_date, next_wig, next_row))
    write("MERKASTO.PFL", portfolio())
    os.makedirs(os.path.join(HERE, "eod"), exist_ok=True)
    for c, (code, _, _, _) in enumerate(COMPANIES):
        if code in EOD_ONE_FILE_EACH:
            write(os.path.join("eod", code.lower() + ".csv"), eod_daily(dates, sessions, c))
    write(os.path.join("eod", "wig.csv"), eod_wig(dates, sessions))
    write(os.path.join("eod", "notowania.txt"), eod_many(dates, sessions))


if __name__ == "__main__":
    main()
