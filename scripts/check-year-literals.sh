#!/usr/bin/env bash
# Fails when the program's sources (src/, not tests/) name a tax year: a number or a piece of
# text such as 2022, "2021", "_BIN2022" or "sumaris2022" in the code or its literals. The year is
# a property of the data folder (its year file rok.dat, read by TaxYear()); everything named by
# the year is derived from it. Comments are not searched. Years are those within five of the data
# folder's year, so that field numbers, sizes and hexadecimal codes (2000, 2012, 2048, 0x2022) are
# not mistaken for one.
# What may stay is listed below with why: names and addresses that stored files, installed
# packages or outside schemas rely on. Prints every finding as file:line: text.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - "$@" <<'PY'
import re, sys

sys.path.insert(0, "scripts")
import datafolder
from cppsource import sources, without_comments

# Texts that may carry a year, each with why. A finding inside one of them is not reported.
ALLOWED = {
    # The namespace of our SVG print templates: every shipped and every hand-edited template
    # declares it, so it stays as it is whatever the year.
    "urn:sumaris2022:print": "namespace of the print templates",
    # The package files the update check fetches from the update server, named as published
    # ("<package>_<version>_amd64.deb" and the earlier platform's installer).
    "sumaris2022_%1_amd64.deb": "published package name",
    "/ftp/MorvekSumaris2022_Setup.exe": "published installer name",
    # The tax authority's schema addresses the e-declarations import: their dates are the
    # schemas' publication dates, not our tax year.
    "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/09/13/eD/DefinicjeTypy/": "official schema address",
    "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2023/09/06/eD/KodyKrajow/": "official schema address",
    "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2021/12/23/eD/KodyUrzedowSkarbowychExWUS/":
        "official schema address",
    # The program's name in a text that the module's table of texts has not yet taken over from
    # ProgramTitle(); to go once the texts are in one table per module.
    "Sumaris 2022": "program name in a message and the PDF creator",
}

year = datafolder.year()
YEAR = re.compile(r"(?<![0-9])(?<!0[xX])(20[0-9]{2})(?![0-9])")

findings = []
for path in sources("src"):
    with open(path, encoding="utf-8", errors="replace") as f:
        code = without_comments(f.read())
    for text in ALLOWED:
        code = code.replace(text, " " * len(text))
    for m in YEAR.finditer(code):
        if abs(int(m.group(1)) - year) <= 5:
            line = code.count("\n", 0, m.start()) + 1
            findings.append(f"{path}:{line}: {code.splitlines()[line - 1].strip()}")

if findings:
    print("Tax years named in the program's sources (take them from TaxYear() or the data folder):")
    print("\n".join(findings))
    sys.exit(1)
PY
