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
import os, re, sys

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


def literals(text):
    """Yields (line, literal) for the string and character literals outside comments."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")) or \
                text.startswith('u8R"', i) or text.startswith('uR"', i):
            # Raw string: R"delim( ... )delim"
            k = text.index('"', i) + 1
            p = text.find("(", k)
            delim = ")" + text[k:p] + '"'
            j = text.find(delim, p)
            j = n if j < 0 else j + len(delim)
            yield line, text[i:j]
            line += text.count("\n", i, j)
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            yield line, text[i:j + 1]
            i = j + 1
        else:
            i += 1


findings = []
for root, dirs, files in os.walk("src"):
    dirs.sort()
    for name in sorted(files):
        if not name.endswith((".cpp", ".h")):
            continue
        path = os.path.join(root, name)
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
