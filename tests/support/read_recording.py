"""Loads a live-values file as its users do, with Python's csv module and
with pandas.read_csv(path, comment='#'), and prints what each reader saw as
one JSON document for the test that called it."""
import csv
import json
import sys

import pandas


def read_with_csv_module(path):
    with open(path, newline="", encoding="utf-8") as file:
        records = [r for r in csv.reader(file) if r and not r[0].startswith("#")]
    return records[0], records[1:]


def main():
    path = sys.argv[1]
    header, rows = read_with_csv_module(path)
    frame = pandas.read_csv(path, comment="#")
    print(json.dumps({
        "csv_header": header,
        "csv_rows": len(rows),
        "csv_row_widths": sorted({len(row) for row in rows}),
        "pandas_columns": [str(column) for column in frame.columns],
        "pandas_rows": len(frame),
        "pandas_time_s": [float(t) for t in frame["time_s"]],
        "pandas_numeric_columns": [str(c) for c in frame.columns
                                   if pandas.api.types.is_numeric_dtype(frame[c])],
    }))


if __name__ == "__main__":
    main()
