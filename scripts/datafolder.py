#!/usr/bin/env python3
"""The data folder of the source tree: the one folder data/_BIN<year> whose year file (rok.dat)
says that year. The scripts take it from here instead of naming the year; run on its own it
prints the folder's path (for shell scripts):

    python3 scripts/datafolder.py          # /path/to/repo/data/_BIN2022
    python3 scripts/datafolder.py --year   # 2022
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFIX = "_BIN"
YEAR_FILE = "rok.dat"


class DataFolderError(Exception):
    pass


def year_of(path):
    """The year a year file gives: the one line "rok=<year>" (key in any case; lines beginning
    with ";" or "#" are comments)."""
    years = []
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            line = raw.strip()
            if not line or line[:1] in (b";", b"#") or b"=" not in line:
                continue
            key, value = line.split(b"=", 1)
            if key.strip().lower() == b"rok":
                years.append(value.strip().decode("latin-1"))
    if len(years) != 1 or not re.fullmatch(r"20[0-9]{2}", years[0]):
        raise DataFolderError("%s: expected one line \"rok=<year>\", found %r" % (path, years))
    return int(years[0])


def find(root=ROOT):
    """(path, year) of the data folder under root/data; DataFolderError unless there is exactly
    one folder _BIN<year> with a year file that agrees with its name."""
    data = os.path.join(root, "data")
    found = [name for name in sorted(os.listdir(data))
             if name.startswith(PREFIX) and os.path.isfile(os.path.join(data, name, YEAR_FILE))]
    if len(found) != 1:
        raise DataFolderError("expected one data folder %s/%s<year> with %s, found %s"
                              % (data, PREFIX, YEAR_FILE, found or "none"))
    path = os.path.join(data, found[0])
    year = year_of(os.path.join(path, YEAR_FILE))
    if found[0] != PREFIX + str(year):
        raise DataFolderError("%s gives the year %d, which does not agree with the folder's name %s"
                              % (os.path.join(path, YEAR_FILE), year, found[0]))
    return path, year


def path(root=ROOT):
    return find(root)[0]


def year(root=ROOT):
    return find(root)[1]


if __name__ == "__main__":
    try:
        folder, tax_year = find()
    except DataFolderError as e:
        sys.exit("datafolder: %s" % e)
    print(tax_year if sys.argv[1:] == ["--year"] else folder)
