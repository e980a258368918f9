#!/usr/bin/env bash
# Fails when the program's sources (src/, not tests/) name a form type: a type code or class
# (TFRMPIT_37, frmPit_37, FRMORD_ZU) or a form's symbol ("PIT-37", "PIT/B", "ORD-ZU", "DSF-1",
# "DZ-1") in a string or character literal. Forms are data: their list, layouts, rules, import
# definitions, templates and mappings live in the data folder, and a form that needs code gets
# a named option in the list of forms (formularze.dat) that any form may carry.
# Comments are not searched. Prints every finding as file:line: name.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - "$@" <<'PY'
import re, sys

sys.path.insert(0, "scripts")
from cppsource import literals, sources

# What may stay, each with why. Keys are file paths; values the names allowed in that file.
ALLOWED = {
    # The menu action that lists every document (a line of Menu.dat), not a form type.
    "src/forms/FormTypes.cpp": {"TFRMPIT_ALL"},
    # Key names of the ledger program's company file (firmatxt.ini) and its monthly PIT-5
    # figures: the other program's names, not forms of ours.
    "src/import/LedgerImporters.cpp": {"PIT-4R", "PIT-8AR", "PIT-XX", "PIT-5"},
    # The captions of the ledger program's PIT-5 importers, in the import module's table of texts.
    "src/import/ImportMessages.cpp": {"PIT-5"},
}

NAME = re.compile(r"\b(T?FRM(?:PIT|ORD)_\w+|(?:PIT|ORD|DSF|DZ)[-/][0-9A-Z]\w*)", re.I)


findings = []
for path in sources("src"):
    allowed = ALLOWED.get(path, set())
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for line, lit in literals(text):
        for m in NAME.finditer(lit):
            if m.group(1) not in allowed:
                findings.append(f"{path}:{line}: {m.group(1)}")

if findings:
    print("Form types named in the program's sources (move them to the data folder):")
    print("\n".join(findings))
    sys.exit(1)
PY
