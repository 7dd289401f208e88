#!/usr/bin/python3
"""Writes the XTB cash-history workbooks the tests read, with two writers from Debian's
packages, as the platform's exports differ in how they store text: the older template (times as
text, Symbol before Comment, shared strings) with XlsxWriter (python3-xlsxwriter), the newer one
(times as date cells, Comment before Symbol, inline strings) with openpyxl (python3-openpyxl).
Both hold the operations of xtb_cash_operations.csv, with the types in English, the account rows
above the table and a Total row below it; a third, of an account in euro, holds a few of them.
    /usr/bin/python3 tests/make_xtb_workbooks.py tests/data/brokers
"""
import datetime
import os
import sys

import openpyxl
import xlsxwriter

OPERATIONS = [
    (612000450, "Stocks/ETF sale", "12.11.2024 14:05:31", "CDR.PL", "CLOSE BUY 8 @ 132.02", 1056.16),
    (611800120, "Stocks/ETF purchase", "05.11.2024 10:11:02", "AAPL.US", "OPEN BUY 2 @ 222.91", -1789.34),
    (610500333, "Withholding tax", "01.07.2024 12:00:14", "PZU.PL", "PZU.PL PLN WHT 19%", -14.63),
    (610500332, "DIVIDENT", "01.07.2024 12:00:14", "PZU.PL", "PZU.PL PLN 3.5000/ SHR", 77),
    (609200100, "Deposit", "03.06.2024 09:00:00", "", "Blik deposit", 5000),
    (608800501, "Stocks/ETF purchase", "20.05.2024 11:30:45", "PZU.PL", "OPEN BUY 22 @ 57.40", -1262.8),
    (607700401, "Stocks/ETF purchase", "14.03.2024 15:55:43", "CDR.PL", "OPEN BUY 2/4 @ 120.60", -241.2),
    (607700400, "Stocks/ETF purchase", "14.03.2024 15:55:43", "CDR.PL", "OPEN BUY 2/4 @ 120.60", -241.2),
    (606000011, "Free-funds Interest Tax", "05.03.2024 11:58:35", "", "Free-funds Interest Tax 2024-02", -0.2),
    (606000010, "Free-funds Interest", "05.03.2024 11:58:33", "", "Free-funds Interest 2024-02", 1.05),
    (605000001, "Stocks/ETF purchase", "01.03.2024 09:15:10", "CDR.PL", "OPEN BUY 4 @ 118.00", -472),
    (604000000, "Deposit", "28.02.2024 16:25:24", "", "Blik deposit", 3000),
]


ACCOUNT = [
    # What stands above the table: the account, its holder (a placeholder) and its balance.
    (5, ["Name and surname", None, None, "Account", None, None, "Currency"]),
    (6, ["Klient Testowy", None, None, "00000000", None, None, "PLN"]),
    (7, ["Balance", None, None, "Equity", None, None, "Margin"]),
    (8, [7217.52, None, None, 7217.52, None, None, 0]),
]


def older(path, operations, currency="PLN"):
    """Column A empty, the table's header on row 11, every value a shared string or a number."""
    book = xlsxwriter.Workbook(path)
    book.add_worksheet("CLOSED POSITION HISTORY").write("B11", "Position")
    sheet = book.add_worksheet("CASH OPERATION HISTORY")
    for row, values in ACCOUNT:
        for column, value in enumerate(values, start=1):
            if value is not None:
                sheet.write(row - 1, column, currency if value == "PLN" else value)
    names = ["ID", "Type", "Time", "Symbol", "Comment", "Amount"]
    for column, name in enumerate(names, start=1):
        sheet.write_string(10, column, name)
    for row, (ident, kind, time, symbol, comment, amount) in enumerate(operations, start=11):
        for column, value in enumerate([str(ident), kind, time, symbol, comment], start=1):
            if value:
                sheet.write_string(row, column, value)
        sheet.write_number(row, 6, amount)
    total = 11 + len(operations)
    sheet.write_string(total, 1, "Total")
    sheet.write_number(total, 6, round(sum(o[5] for o in operations), 2))
    book.close()


def newer(path, operations):
    book = openpyxl.Workbook()
    book.active.title = "CLOSED POSITION HISTORY"
    book.active["B11"] = "Position"
    book.create_sheet("OPEN POSITION 12112024")
    sheet = book.create_sheet("CASH OPERATION HISTORY")
    for row, values in ACCOUNT:
        for column, value in enumerate(values, start=2):
            if value is not None:
                sheet.cell(row=row, column=column, value=value)
    names = ["ID", "Type", "Time", "Comment", "Symbol", "Amount"]
    for column, name in enumerate(names, start=2):
        sheet.cell(row=11, column=column, value=name)
    for row, (ident, kind, time, symbol, comment, amount) in enumerate(operations, start=12):
        values = {"ID": ident, "Type": kind, "Symbol": symbol or None, "Comment": comment,
                  "Amount": amount, "Time": datetime.datetime.strptime(time, "%d.%m.%Y %H:%M:%S")}
        for column, name in enumerate(names, start=2):
            cell = sheet.cell(row=row, column=column, value=values[name])
            if name == "Time":
                cell.number_format = "dd.mm.yyyy hh:mm:ss"
    total = 12 + len(operations)
    sheet.cell(row=total, column=2, value="Total")
    sheet.cell(row=total, column=7, value=round(sum(o[5] for o in operations), 2))
    book.save(path)


folder = sys.argv[1] if len(sys.argv) > 1 else "."
older(os.path.join(folder, "xtb_cash_operations_2023.xlsx"), OPERATIONS)
newer(os.path.join(folder, "xtb_cash_operations.xlsx"), OPERATIONS)
# An account in euro: its trades' and dividends' amounts are euro, whatever the share's market.
older(os.path.join(folder, "xtb_cash_operations_eur.xlsx"),
      [o for o in OPERATIONS if o[0] in (612000450, 610500333, 610500332, 609200100)], "EUR")
