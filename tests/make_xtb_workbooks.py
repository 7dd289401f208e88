#!/usr/bin/python3
"""Writes the two XTB cash-history workbooks the tests read, with openpyxl (python3-openpyxl):
the older template (times as text, Symbol before Comment) and the newer one (times as date
cells, Comment before Symbol). Both hold the operations of xtb_cash_operations.csv, with the
types in English, the account rows above the table and a Total row below it.
    /usr/bin/python3 tests/make_xtb_workbooks.py tests/data/brokers
"""
import datetime
import os
import sys

import openpyxl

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


def account_rows(sheet):
    # What stands above the table: the account, its holder (a placeholder) and its balance.
    sheet["B5"], sheet["E5"], sheet["H5"] = "Name and surname", "Account", "Currency"
    sheet["B6"], sheet["E6"], sheet["H6"] = "Klient Testowy", "00000000", "PLN"
    sheet["B7"], sheet["E7"], sheet["H7"] = "Balance", "Equity", "Margin"
    sheet["B8"], sheet["E8"], sheet["H8"] = 7217.52, 7217.52, 0


def workbook(newer):
    book = openpyxl.Workbook()
    book.active.title = "CLOSED POSITION HISTORY"
    book.active["B11"] = "Position"
    if newer:
        book.create_sheet("OPEN POSITION 12112024")
    sheet = book.create_sheet("CASH OPERATION HISTORY")
    account_rows(sheet)
    names = ["ID", "Type", "Time", "Comment", "Symbol", "Amount"] if newer else \
            ["ID", "Type", "Time", "Symbol", "Comment", "Amount"]
    for column, name in enumerate(names, start=2):
        sheet.cell(row=11, column=column, value=name)
    for row, (ident, kind, time, symbol, comment, amount) in enumerate(OPERATIONS, start=12):
        values = {"ID": ident if newer else str(ident), "Type": kind, "Symbol": symbol or None,
                  "Comment": comment, "Amount": amount,
                  "Time": datetime.datetime.strptime(time, "%d.%m.%Y %H:%M:%S") if newer else time}
        for column, name in enumerate(names, start=2):
            cell = sheet.cell(row=row, column=column, value=values[name])
            if name == "Time" and newer:
                cell.number_format = "dd.mm.yyyy hh:mm:ss"
    total = 12 + len(OPERATIONS)
    sheet.cell(row=total, column=2, value="Total")
    sheet.cell(row=total, column=7, value=round(sum(o[5] for o in OPERATIONS), 2))
    return book


folder = sys.argv[1] if len(sys.argv) > 1 else "."
workbook(False).save(os.path.join(folder, "xtb_cash_operations_2023.xlsx"))
workbook(True).save(os.path.join(folder, "xtb_cash_operations.xlsx"))
