#!/usr/bin/env python3
"""Generates the SVG report templates of the returns from their form layouts.

    scripts/gen-svg-templates.py            writes data/_BIN<year>/Print/<FORM>.svg

The layout (data/_BIN<year>/LAYOUT/*.lay) decides the sections, the box numbers and their
captions; this script only lays them out like a paper form on A4 pages. The SVG files it writes
are the shipped templates: they may be edited by hand in Inkscape afterwards (then do not run
the script again for that form, or carry the edits over).

Conventions the program reads (see src/print/SvgTemplate.h): Inkscape pages, stacked from top
to bottom; layer "Grafika" (the shading, printed only with "Drukuj wypełnienia i grafikę"),
layer "Formularz" (frames, section headings, box numbers and captions) and layer "Dane" (the
values as placeholders: {12}, {52:kwota}, {6=1?X}, {wer}; sumaris:fit the widest a value may
print before it is made smaller).
"""
import os
import re
import sys
from xml.sax.saxutils import escape

import datafolder

DATA, YEAR = datafolder.find()
LAYOUTS = os.path.join(DATA, "LAYOUT")
OUT = os.path.join(DATA, "Print")

# form window name -> (output file, menu caption, rows printed for each series[, options])
# Options: "tables" lays consecutive rows of amounts with the same column captions out as one
# table (the captions once, above the columns), as the paper forms print their month and
# taxpayer/spouse tables.
# "boxes_below": fields numbered from this number on are not boxes of the paper form (further
# choices of a box, codes beside a box) and print without a number; 500 unless said otherwise.
# "unnumbered": fields below that number that are parts of another box and print without a number.
# "memo": the height of a box of free text (notes), mm; 150 unless said otherwise.
TABLES = {"tables": True, "memo": 40.0}

FORMS = {
    "frmPit_37": ("PIT-37.svg", "PIT-37 (29) - wzór formularza", {}),
    # PIT/O: the rows of donees (D) and children (E) that fit on the pages; further rows go to
    # a further PIT/O, as on paper.
    "frmPit_O": ("PIT-O.svg", "PIT/O (27) - wzór formularza", {1: 4, 2: 4}),
    "frmPit_d": ("PIT-D.svg", "PIT/D (30) - wzór formularza", {}),
    "frmPit_2k": ("PIT-2K.svg", "PIT-2K (9) - wzór formularza", {}),
    "frmORD_ZU": ("ORD-ZU.svg", "ORD-ZU (3) - wzór formularza", {}),
    # PIT-36 numbers its boxes up to 550; its further choices are 600 + n and up.
    "frmPit_36": ("PIT-36.svg", "PIT-36 (30) - wzór formularza", {}, dict(TABLES, boxes_below=551)),
    "frmPit_36S": ("PIT-36S.svg", "PIT-36S (30) - wzór formularza", {}, TABLES),
    "frmPit_36L": ("PIT-36L.svg", "PIT-36L (19) - wzór formularza", {}, TABLES),
    "frmPit_36LS": ("PIT-36LS.svg", "PIT-36LS (19) - wzór formularza", {}, TABLES),
    "frmPit_28": ("PIT-28.svg", "PIT-28 (25) - wzór formularza", {}, TABLES),
    "frmPit_28s": ("PIT-28S.svg", "PIT-28S (25) - wzór formularza", {}, TABLES),
    "frmPit_38": ("PIT-38.svg", "PIT-38 (16) - wzór formularza", {}, TABLES),
    "frmPit_39": ("PIT-39.svg", "PIT-39 (12) - wzór formularza", {}, TABLES),
    "frmPit_16A": ("PIT-16A.svg", "PIT-16A (13) - wzór formularza", {}, TABLES),
    "frmPit_19A": ("PIT-19A.svg", "PIT-19A (11) - wzór formularza", {}, TABLES),
    # PIT-4R: 209 and 309 (first name, date of birth) are parts of box 9.
    "frmPit_4R": ("PIT-4R.svg", "PIT-4R (12) - wzór formularza", {}, dict(TABLES, unnumbered={209, 309})),
    "frmPit_8AR": ("PIT-8AR.svg", "PIT-8AR (12) - wzór formularza", {}, TABLES),
    "frmPit_DSF": ("DSF-1.svg", "DSF-1 (2) - wzór formularza", {}, TABLES),
    # DZ-1: the children of a family of four and more; rows for twelve of them on two pages.
    "frmPit_DZ": ("DZ-1.svg", "DZ-1 (1) - wzór formularza", {1: 12}, TABLES),
    "frmPit_B": ("PIT-B.svg", "PIT/B (20) - wzór formularza", {}, TABLES),
    "frmPit_ZG": ("PIT-ZG.svg", "PIT/ZG (7) - wzór formularza", {}, TABLES),
    # The further attachments; their spouse copies (M) print on the same templates (Wydruki.dat).
    "frmPit_M": ("PIT-M.svg", "PIT/M (9) - wzór formularza", {}, TABLES),
    "frmPit_Z": ("PIT-Z.svg", "PIT/Z (11) - wzór formularza", {}, TABLES),
    "frmPit_br": ("PIT-BR.svg", "PIT/BR (6) - wzór formularza", {}, TABLES),
    "frmPit_ds": ("PIT-DS.svg", "PIT/DS (6) - wzór formularza", {}, TABLES),
    "frmPit_ip": ("PIT-IP.svg", "PIT/IP (4) - wzór formularza", {}, TABLES),
    "frmPit_mit": ("PIT-MIT.svg", "PIT/MIT (2) - wzór formularza", {}, TABLES),
    "frmPit_pm": ("PIT-PM.svg", "PIT/PM (1) - wzór formularza", {}, TABLES),
    "frmPit_NZI": ("PIT-NZI.svg", "PIT/NZI (1) - wzór formularza", {}, TABLES),
    # PIT/WZ and PIT/WZR: twelve and eight lists of items; two rows of each on the form.
    "frmPit_wz": ("PIT-WZ.svg", "PIT/WZ (2) - wzór formularza", {k: 2 for k in range(1, 13)}, TABLES),
    "frmPit_wzr": ("PIT-WZR.svg", "PIT/WZR (2) - wzór formularza", {k: 2 for k in range(1, 9)}, TABLES),
    "frmPit_se": ("PIT-SE.svg", "PIT/SE (3) - wzór formularza", {}, TABLES),
    "frmPit_28B": ("PIT-28B.svg", "PIT-28/B (19) - wzór formularza", {}, TABLES),
}

# The act a declaration is made under. Only the act is printed in the form's head: the article,
# the journal reference, who files, the deadline and the place of filing as the 2022 paper forms
# print them could not be checked here, so they are left out rather than guessed.
ACT_PIT = "ustawa z dnia 26 lipca 1991 r. o podatku dochodowym od osób fizycznych"
ACT_RYCZALT = ("ustawa z dnia 20 listopada 1998 r. o zryczałtowanym podatku dochodowym od niektórych "
               "przychodów osiąganych przez osoby fizyczne")
LEGAL_ACT = {
    "frmPit_28": ACT_RYCZALT, "frmPit_28s": ACT_RYCZALT, "frmPit_16A": ACT_RYCZALT, "frmPit_19A": ACT_RYCZALT,
    "frmPit_28B": ACT_RYCZALT,
}
# Who signs a declaration: the taxpayer (and the spouse filing jointly), or the payer.
SIGNERS = {
    "frmPit_36": ["Podpis podatnika", "Podpis małżonka"],
    "frmPit_37": ["Podpis podatnika", "Podpis małżonka"],
    "frmPit_4R": ["Podpis osoby reprezentującej płatnika"],
    "frmPit_8AR": ["Podpis osoby reprezentującej płatnika"],
}
# Declarations (the forms filed with the tax office); attachments are signed with their declaration.
DECLARATIONS = {"frmPit_37", "frmPit_36", "frmPit_36S", "frmPit_36L", "frmPit_36LS", "frmPit_28", "frmPit_28s",
                "frmPit_38", "frmPit_39", "frmPit_16A", "frmPit_19A", "frmPit_4R", "frmPit_8AR", "frmPit_DSF",
                "frmPit_DZ"}

PAGE_W, PAGE_H, PAGE_GAP = 210.0, 297.0, 10.0
LEFT, RIGHT, TOP, BOTTOM = 10.0, 200.0, 10.0, 282.0
WIDTH = RIGHT - LEFT
CAPTION = 2.1    # font size of captions and box numbers, mm (6 pt)
VALUE = 3.2      # font size of values, mm (9 pt)
HEADING = 2.8    # section headings, mm (8 pt)
SHADE = "#e4e4e4"     # the form's background
BAND = "#c4c4c4"      # section bands
BOX_STROKE = 0.15
CHAR_W = 0.53         # average width of a Liberation Sans character, in font sizes


def tokens(line):
    out, i = [], 0
    while i < len(line):
        c = line[i]
        if c.isspace():
            i += 1
            continue
        if c == '"' or (c != '"' and '="' in line[i:i + 40] and not any(ch.isspace() for ch in line[i:line.find('="', i)])):
            # a quoted text, alone or as the value of name="..."
            start = i
            prefix = ""
            if c != '"':
                eq = line.index('="', i)
                prefix = line[i:eq + 1]
                i = eq + 1
            i += 1
            text = []
            while i < len(line):
                if line[i] == '"':
                    if i + 1 < len(line) and line[i + 1] == '"':
                        text.append('"')
                        i += 2
                        continue
                    i += 1
                    break
                text.append(line[i])
                i += 1
            out.append((prefix, "".join(text), True))
            del start
            continue
        j = i
        while j < len(line) and not line[j].isspace():
            j += 1
        out.append(("", line[i:j], False))
        i = j
    return out


def read_layout(path):
    form = {"title": "", "subtitle": "", "items": []}
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            t = tokens(line)
            kw = t[0][1]
            quoted = [v for p, v, q in t[1:] if q and not p]
            attrs = {}
            words = []
            for p, v, q in t[1:]:
                if p:
                    attrs[p[:-1]] = v
                elif not q and "=" in v:
                    k, _, val = v.partition("=")
                    attrs[k] = val
                elif not q:
                    words.append(v)
            label = quoted[-1] if quoted else ""
            if kw == "form":
                form["title"] = label
            elif kw == "subtitle":
                form["subtitle"] = label
            elif kw in ("page", "section", "note", "row"):
                form["items"].append((kw, label))
            elif kw in ("endrow", "endseries"):
                form["items"].append((kw, ""))
            elif kw == "field":
                form["items"].append(("field", {"number": int(words[0]), "kind": words[1],
                                                "attrs": attrs, "label": label}))
            elif kw == "series":
                form["items"].append(("series", {"k": int(words[0]), "count": attrs.get("count"),
                                                 "caption": label}))
    return form


def lines_of(text, width, size):
    per_line = max(1, int(width / (size * CHAR_W)))
    words, lines, cur = text.split(), 0, ""
    for w in words:
        cand = (cur + " " + w).strip()
        if len(cand) > per_line and cur:
            lines += 1
            cur = w
        else:
            cur = cand
    return lines + (1 if cur else 0)


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


NUMERIC = ("amount", "whole", "count", "number")


class Writer:
    def __init__(self, form, symbol, options=None):
        self.form = form
        self.symbol = symbol
        self.options = options or {}
        self.boxes_below = self.options.get("boxes_below", 500)
        self.unnumbered = self.options.get("unnumbered", set())
        self.grafika, self.formularz, self.dane = [], [], []
        self.page = -1
        self.y = 0.0
        self.bottom = BOTTOM

    def is_box(self, number):
        return number < self.boxes_below and number not in self.unnumbered

    # -- page handling --
    def oy(self):
        return self.page * (PAGE_H + PAGE_GAP)

    def new_page(self):
        self.page += 1
        o = self.oy()
        self.grafika.append('<rect x="%s" y="%s" width="%s" height="%s" style="fill:%s;stroke:none"/>'
                            % (fmt(LEFT - 2), fmt(o + TOP - 2), fmt(WIDTH + 4), fmt(BOTTOM - TOP + 4), SHADE))
        self.y = TOP

    def need(self, h):
        if self.page < 0 or self.y + h > self.bottom:
            self.new_page()

    # -- primitives (y relative to the page) --
    def text(self, layer, x, y, s, size, bold=False, anchor="start", wrap=None, family="Liberation Sans", fit=None):
        style = "font-size:%spx;font-family:'%s';fill:#000000" % (fmt(size), family)
        if bold:
            style += ";font-weight:bold"
        if anchor != "start":
            style += ";text-anchor:" + anchor
        if wrap:
            style += ";inline-size:%s;line-height:1.15" % fmt(wrap)
        extra = ' sumaris:fit="%s"' % fmt(fit) if fit else ""
        layer.append('<text xml:space="preserve" x="%s" y="%s" style="%s"%s>%s</text>'
                     % (fmt(x), fmt(self.oy() + y), style, extra, escape(s)))

    def rect(self, layer, x, y, w, h, fill="none", stroke="none", sw=BOX_STROKE):
        layer.append('<rect x="%s" y="%s" width="%s" height="%s" style="fill:%s;stroke:%s;stroke-width:%s"/>'
                     % (fmt(x), fmt(self.oy() + y), fmt(w), fmt(h), fill, stroke, fmt(sw)))

    def box(self, x, y, w, h):
        self.rect(self.grafika, x, y, w, h, fill="#ffffff")
        self.rect(self.formularz, x, y, w, h, stroke="#000000")

    def square(self, x, y, placeholder):
        self.rect(self.grafika, x, y, 3.6, 3.6, fill="#ffffff")
        self.rect(self.formularz, x, y, 3.6, 3.6, stroke="#000000", sw=0.2)
        self.text(self.dane, x + 1.8, y + 3.05, placeholder, VALUE, bold=True, anchor="middle")

    # -- form parts --
    def title(self):
        self.need(30)
        title = self.form["title"].strip()
        m = re.match(r"^(\S+)\s*(\(\d+\))?\s*(.*)$", title)
        rest = (m.group(3) + " " + self.form["subtitle"]).strip()
        self.rect(self.grafika, LEFT, self.y, WIDTH, 18, fill="#ffffff")
        self.rect(self.formularz, LEFT, self.y, WIDTH, 18, stroke="#000000", sw=0.3)
        self.text(self.formularz, LEFT + 2, self.y + 9, self.symbol, 7.0, bold=True)
        if m.group(2):
            self.text(self.formularz, LEFT + 2, self.y + 14.5, m.group(2), CAPTION)
        self.text(self.formularz, LEFT + 48, self.y + 6, rest.upper(), HEADING, bold=True, wrap=WIDTH - 50)
        self.y += 20
        act = self.options.get("act")
        if act:
            self.text(self.formularz, LEFT + 1.5, self.y + 2.2, "Podstawa prawna: " + act + ".", CAPTION,
                      wrap=WIDTH - 3)
            self.y += 1.2 + 2.5 * lines_of("Podstawa prawna: " + act + ".", WIDTH - 3, CAPTION)

    def closing(self, signers):
        """The parts every declaration ends with: the date and signatures, and the tax office's."""
        sign_h, office_h = 13.0, 16.0
        self.need(2 * (4 + 3.4) + sign_h + office_h + 2)
        self.y += 1.5
        self.band("DATA I PODPIS")
        cells = ["Data wypełnienia (dzień - miesiąc - rok)"] + signers
        w = WIDTH / len(cells)
        for k, caption in enumerate(cells):
            self.box(LEFT + k * w, self.y, w, sign_h)
            self.text(self.formularz, LEFT + k * w + 1, self.y + 2.4, caption, CAPTION, wrap=w - 2)
        self.y += sign_h + 1.5
        self.band("ADNOTACJE URZĘDU SKARBOWEGO")
        self.rect(self.grafika, LEFT, self.y, WIDTH, office_h, fill=BAND)
        self.box(LEFT, self.y, WIDTH, office_h * 0.5)
        self.text(self.formularz, LEFT + 1, self.y + 2.4, "Uwagi urzędu skarbowego", CAPTION)
        half = WIDTH / 2
        for k, caption in enumerate(["Identyfikator przyjmującego formularz", "Podpis przyjmującego formularz"]):
            self.box(LEFT + k * half, self.y + office_h * 0.5, half, office_h * 0.5)
            self.text(self.formularz, LEFT + k * half + 1, self.y + office_h * 0.5 + 2.4, caption, CAPTION)
        self.y += office_h

    def band(self, caption):
        """A heading band without a section letter (the letter of the paper form is not known)."""
        h = 3 + 3.4 * lines_of(caption, WIDTH - 4, HEADING)
        self.rect(self.grafika, LEFT, self.y, WIDTH, h, fill=BAND)
        self.text(self.formularz, LEFT + 1.5, self.y + 3.4, caption, HEADING, bold=True, wrap=WIDTH - 4)
        self.y += h + 0.8

    def section(self, caption):
        self.need(14)
        h = 3 + 3.4 * lines_of(caption, WIDTH - 4, HEADING)
        self.rect(self.grafika, LEFT, self.y, WIDTH, h, fill=BAND)
        self.text(self.formularz, LEFT + 1.5, self.y + 3.4, caption, HEADING, bold=True, wrap=WIDTH - 4)
        self.y += h + 0.8

    def note(self, caption):
        self.need(10)
        n = lines_of(caption, WIDTH - 4, CAPTION)
        self.text(self.formularz, LEFT + 1.5, self.y + 2.4, caption, CAPTION, wrap=WIDTH - 4)
        self.y += 1.2 + 2.5 * n

    @staticmethod
    def width_of(field):
        kind, a = field["kind"], field["attrs"]
        if kind == "memo":
            return WIDTH
        if kind in ("amount", "whole", "number", "count"):
            return WIDTH / 4
        if kind in ("check",):
            return WIDTH / 2
        w = int(a.get("width", "0") or 0)
        mx = int(a.get("max", "0") or 0)
        if (0 < w <= 12) or (0 < mx <= 14 and w == 0):
            return WIDTH / 4
        if w >= 60:
            return WIDTH
        return WIDTH / 2

    def field_height(self, field, w):
        kind = field["kind"]
        label = field["label"]
        if kind == "memo":
            return self.options.get("memo", 150.0)
        if kind == "check":
            return max(7.0, 2.5 + 2.5 * lines_of(label, w - 8, CAPTION))
        return 6.5 + 2.5 * lines_of(label, w - 2, CAPTION)

    def field_box(self, field, number, x, y, w, h, numbered=True):
        kind, label = field["kind"], field["label"].strip()
        caption = ("%d. " % number if numbered else "") + label
        self.box(x, y, w, h)
        if kind == "check":
            self.square(x + 1.2, y + 1.2, "{%d=1?X}" % number)
            self.text(self.formularz, x + 6, y + 3.2, caption, CAPTION, wrap=w - 7)
            return
        self.text(self.formularz, x + 1, y + 2.4, caption, CAPTION, wrap=w - 2)
        base = y + h - 1.6
        fit = w - 3  # a longer value is printed smaller, inside its box
        if kind in ("amount", "number"):
            self.text(self.dane, x + w - 1.5, base, "{%d:kwota}" % number, VALUE, anchor="end", fit=fit)
        elif kind == "whole":
            self.text(self.dane, x + w - 1.5, base, "{%d:calk}" % number, VALUE, anchor="end", fit=fit)
        elif kind == "count":
            self.text(self.dane, x + w - 1.5, base, "{%d:liczba}" % number, VALUE, anchor="end", fit=fit)
        elif kind in ("combo", "radiogroup"):
            items = field["attrs"].get("items", "").split("|")
            for i, item in enumerate(items):
                self.text(self.dane, x + 1.5, base, "{%d=%d?%s}" % (number, i, item.replace("}", ")")), VALUE,
                          fit=fit)
        elif kind == "memo":
            self.text(self.dane, x + 1.5, y + 7, "{%d}" % number, VALUE, wrap=w - 3)
        else:
            self.text(self.dane, x + 1.5, base, "{%d}" % number, VALUE, fit=fit)

    def flow(self, fields, numbered=True, offset=0):
        """Boxes side by side, as many as fit on a line."""
        line = []
        used = 0.0
        for f in fields:
            w = self.width_of(f)
            if line and used + w > WIDTH + 0.01:
                self.put_line(line, numbered, offset)
                line, used = [], 0.0
            line.append((f, w))
            used += w
        if line:
            self.put_line(line, numbered, offset)

    def put_line(self, line, numbered, offset):
        # The last box of a line takes what is left of it, as on paper.
        used = sum(w for _, w in line[:-1])
        line = line[:-1] + [(line[-1][0], WIDTH - used)]
        h = max(self.field_height(f, w) for f, w in line)
        self.need(h)
        x = LEFT
        for f, w in line:
            self.field_box(f, f["number"] + offset, x, self.y, w, h, numbered and self.is_box(f["number"]))
            x += w
        self.y += h

    def radio_group(self, choices):
        group = int(choices[0]["attrs"].get("group", choices[0]["number"]))
        labelled = [c for c in choices if c["label"].strip()]
        if not labelled:
            return
        # Choices stand side by side: as many as fit, each with its square.
        widths = [min(WIDTH - 8, 9 + len(c["label"]) * CAPTION * CHAR_W + 3) for c in labelled]
        lines, cur, used = [], [], 8.0
        for c, w in zip(labelled, widths):
            if cur and used + w > WIDTH:
                lines.append(cur)
                cur, used = [], 8.0
            cur.append((c, w))
            used += w
        lines.append(cur)
        h = 2.0 + 5.2 * len(lines)
        self.need(h)
        self.box(LEFT, self.y, WIDTH, h)
        self.text(self.formularz, LEFT + 1, self.y + 2.6, "%d." % group, CAPTION, bold=True)
        y = self.y + 1.2
        for ln in lines:
            x = LEFT + 8
            for i, (c, w) in enumerate(ln):
                label = c["label"].strip()
                self.square(x, y, "{%d=1?X}" % c["number"])
                self.text(self.formularz, x + 4.6, y + 2.7, label, CAPTION)
                x += w
            y += 5.2
        self.y += h

    def row(self, caption, fields):
        if not fields:
            if caption:
                self.note(caption)
            return
        # The row's caption stands in a cell on the left; its boxes share the rest.
        cap_w = 52.0
        rest = WIDTH - cap_w
        per_line = min(len(fields), 4 if all(f["kind"] in ("amount", "whole", "count", "number") for f in fields) else 3)
        w = rest / per_line
        lines = [fields[i:i + per_line] for i in range(0, len(fields), per_line)]
        hs = [max(self.field_height(f, w) for f in ln) for ln in lines]
        cap_h = 2.0 + 2.5 * lines_of(caption, cap_w - 2, CAPTION)
        total = max(sum(hs), cap_h)
        hs[-1] += total - sum(hs)
        self.need(total)
        self.rect(self.formularz, LEFT, self.y, cap_w, total, stroke="#000000")
        self.text(self.formularz, LEFT + 1, self.y + 2.6, caption, CAPTION, wrap=cap_w - 2)
        y = self.y
        for ln, h in zip(lines, hs):
            x = LEFT + cap_w
            for k, f in enumerate(ln):
                ww = w if k < len(ln) - 1 else rest - w * (len(ln) - 1)
                self.field_box(f, f["number"], x, y, ww, h, self.is_box(f["number"]))
                x += ww
            y += h
        self.y += total

    def table(self, columns, rows):
        """Rows of amounts under one head of column captions; a row's boxes carry only their
        numbers. Wider tables (the twelve months) run on in lines of six columns."""
        cap_w = 52.0
        rest = WIDTH - cap_w
        per_line = min(len(columns), 6)
        w = rest / per_line
        chunks = [columns[i:i + per_line] for i in range(0, len(columns), per_line)]
        head_h = [2.0 + 2.5 * max(lines_of(c, w - 2, CAPTION) for c in ch) for ch in chunks]
        cell_h = 6.2

        def head(at):
            y = at
            for ch, h in zip(chunks, head_h):
                self.rect(self.grafika, LEFT, y, cap_w, h, fill=BAND)
                x = LEFT + cap_w
                for c in ch:
                    self.box(x, y, w, h)
                    self.text(self.formularz, x + w / 2, y + 2.6, c, CAPTION, anchor="middle", wrap=w - 2)
                    x += w
                y += h
            return y - at

        self.need(sum(head_h) + 2 * cell_h * len(chunks))
        self.y += head(self.y)
        for caption, fields in rows:
            lines = [fields[i:i + per_line] for i in range(0, len(fields), per_line)]
            cap_h = 2.0 + 2.5 * lines_of(caption, cap_w - 2, CAPTION)
            total = max(cell_h * len(lines), cap_h)
            if self.page >= 0 and self.y + total > self.bottom:
                self.new_page()
                self.y += head(self.y)  # the head again on the next sheet
            self.box(LEFT, self.y, cap_w, total)
            self.text(self.formularz, LEFT + 1, self.y + 2.6, caption, CAPTION, wrap=cap_w - 2)
            lh = total / len(lines)
            for li, ln in enumerate(lines):
                y = self.y + li * lh
                for k, f in enumerate(ln):
                    x = LEFT + cap_w + k * w
                    self.box(x, y, w, lh)
                    n = f["number"]
                    if self.is_box(n):
                        self.text(self.formularz, x + 0.8, y + 2.3, "%d." % n, CAPTION)
                    value_format = {"amount": ":kwota", "number": ":kwota", "whole": ":calk",
                                    "count": ":liczba"}.get(f["kind"], "")
                    self.text(self.dane, x + w - 1.2, y + lh - 1.2, "{%d%s}" % (n, value_format), VALUE,
                              anchor="end", fit=w - 6)
                # the columns this row has no box for stay shaded
            self.y += total

    def footer(self, pages):
        for p in range(pages):
            self.page = p
            self.formularz.append('<line x1="%s" y1="%s" x2="%s" y2="%s" style="stroke:#000000;stroke-width:0.3"/>'
                                  % (fmt(LEFT), fmt(self.oy() + 286), fmt(RIGHT), fmt(self.oy() + 286)))
            self.text(self.formularz, RIGHT, 289.5, "%s   %d/%d" % (self.symbol, p + 1, pages), CAPTION,
                      bold=True, anchor="end")
            self.text(self.dane, LEFT, 289.5, "{wer}", CAPTION)


def printed_items(form):
    """The layout's items without the helper parts the paper form has no boxes for."""
    skipping = False
    for kind, v in form["items"]:
        if kind == "section":
            skipping = "nie są drukowane" in v
        if kind == "page":
            skipping = False
        if skipping:
            continue
        if kind == "field" and (v["number"] >= 1000 or v["kind"] == "caption"):
            continue  # the program's own helpers (copy address, compute, counts of rows)
        yield kind, v


def lay_out(wr, items, series_rows):
    """Lays the items out from the writer's position on."""
    i = 0
    pending = []  # plain fields waiting to be laid out side by side

    def flush():
        nonlocal pending
        if pending:
            wr.flow(pending)
            pending = []

    while i < len(items):
        kind, v = items[i]
        if kind == "page":
            flush()
            # The form's next page starts a new sheet unless all of it fits below.
            end = next((k for k in range(i + 1, len(items)) if items[k][0] == "page"), len(items))
            if wr.y > TOP and wr.y + 2 + height_of(wr, items[i + 1:end], series_rows) > wr.bottom:
                wr.new_page()
        elif kind == "section":
            flush()
            wr.section(v)
        elif kind == "note":
            flush()
            wr.note(v)
        elif kind == "row":
            flush()
            if wr.options.get("tables"):
                found = table_at(items, i)
                if found:
                    columns, rows, i = found
                    wr.table(columns, rows)
                    continue
            fields = []
            j = i + 1
            while j < len(items) and items[j][0] == "field" and items[j][1]["kind"] != "radio":
                fields.append(items[j][1])
                j += 1
            wr.row(v, fields)
            i = j
            continue
        elif kind == "field" and v["kind"] == "radio":
            flush()
            group = v["attrs"].get("group", str(v["number"]))
            choices = [v]
            j = i + 1
            while j < len(items) and items[j][0] == "field" and items[j][1]["kind"] == "radio" \
                    and items[j][1]["attrs"].get("group", str(items[j][1]["number"])) == group:
                choices.append(items[j][1])
                j += 1
            wr.radio_group(choices)
            i = j
            continue
        elif kind == "field":
            pending.append(v)
        elif kind == "series":
            flush()
            template = []
            j = i + 1
            while j < len(items) and items[j][0] != "endseries":
                if items[j][0] == "field":
                    template.append(items[j][1])
                j += 1
            for r in range(1, series_rows.get(v["k"], 3) + 1):
                cap = v["caption"].replace("@", str(r))
                wr.need(30)
                if cap.strip():
                    wr.note(cap)
                wr.flow([dict(f, number=f["number"] + 100 * r) for f in template], numbered=False)
            i = j
        i += 1
    flush()


def row_at(items, i):
    """The row at items[i]: its caption, its boxes and the index after them."""
    fields = []
    j = i + 1
    while j < len(items) and items[j][0] == "field" and items[j][1]["kind"] != "radio":
        fields.append(items[j][1])
        j += 1
    return items[i][1], fields, j


def table_at(items, i):
    """Two or more consecutive rows of amounts whose boxes have the same captions (or the first of
    them) from items[i] on: (column captions, [(row caption, boxes)], index after them), else
    None. A row without a caption continues the row above it (a month table's second half)."""
    rows, ends = [], []
    j = i
    while j < len(items) and items[j][0] == "row":
        caption, fields, k = row_at(items, j)
        if not fields or any(f["kind"] not in NUMERIC for f in fields):
            break
        if not caption.strip() and rows:
            rows[-1] = (rows[-1][0], rows[-1][1] + fields)
            ends[-1] = k
        else:
            rows.append((caption, fields))
            ends.append(k)
        j = k
    if not rows:
        return None
    columns = [f["label"].strip() for f in rows[0][1]]
    n = 1
    while n < len(rows) and [f["label"].strip() for f in rows[n][1]] == columns[:len(rows[n][1])]:
        n += 1
    if n < 2 or len(columns) < 2:
        return None
    return columns, rows[:n], ends[n - 1]


def height_of(wr, items, series_rows):
    """The height the items take laid out on one endless sheet."""
    scratch = Writer(wr.form, wr.symbol, wr.options)
    scratch.new_page()
    scratch.bottom = 1e9
    lay_out(scratch, items, series_rows)
    return scratch.y - TOP


def build(window, series_rows, options=None):
    form = read_layout(os.path.join(LAYOUTS, window + ".lay"))
    symbol = form["title"].split()[0]
    options = dict(options or {})
    if window in DECLARATIONS:
        options["act"] = LEGAL_ACT.get(window, ACT_PIT)
    wr = Writer(form, symbol, options)
    wr.new_page()
    wr.title()
    items = list(printed_items(form))
    if items and items[0][0] == "page":
        items = items[1:]  # the first page of the form starts on the first sheet
    lay_out(wr, items, series_rows)
    if window in DECLARATIONS:
        wr.closing(SIGNERS.get(window, ["Podpis podatnika"]))
    pages = wr.page + 1
    wr.footer(pages)
    return form, symbol, pages, wr


def svg(window, out_name, caption, series_rows, options=None):
    form, symbol, pages, wr = build(window, series_rows, options)
    page_defs = "\n".join(
        '    <inkscape:page id="page%d" x="0" y="%s" width="%s" height="%s" inkscape:label="Strona %d"/>'
        % (p + 1, fmt(p * (PAGE_H + PAGE_GAP)), fmt(PAGE_W), fmt(PAGE_H), p + 1) for p in range(pages))

    def layer(ident, label, items):
        body = "\n".join("    " + s for s in items)
        return ('  <g inkscape:groupmode="layer" id="%s" inkscape:label="%s">\n%s\n  </g>'
                % (ident, label, body))

    return """<?xml version="1.0" encoding="UTF-8"?>
<!-- Report template of %(symbol)s, generated from LAYOUT/%(window)s.lay by scripts/gen-svg-templates.py;
     this file is the template from now on: edits made here (Inkscape) are kept, see docs/printing.md.
     Pages are the Inkscape pages; layer "Grafika" prints only with "Drukuj wypełnienia i grafikę";
     texts in braces are the document's values: {12}, {52:kwota}, {152:liczba}, {6=1?X}, {NIP3223(1)}, {wer}.
     Not checked against the %(year)s paper form: the section letters and captions (they are the layout's),
     the legal head (only the act is printed; article, journal reference, filer, deadline and place of
     filing are left out), and the letters, captions and box numbers of the date and signature part and
     of the tax office part (printed under captions of our own, without letters or numbers). -->
<svg xmlns="http://www.w3.org/2000/svg"
     xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
     xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
     xmlns:sumaris="urn:sumaris2022:print"
     width="%(w)smm" height="%(h)smm" viewBox="0 0 %(w)s %(h)s" version="1.1">
  <title>%(caption)s</title>
  <sodipodi:namedview id="namedview" inkscape:document-units="mm" pagecolor="#ffffff">
%(pages)s
  </sodipodi:namedview>
%(grafika)s
%(formularz)s
%(dane)s
</svg>
""" % {"symbol": escape(symbol), "year": YEAR, "window": window, "w": fmt(PAGE_W), "h": fmt(PAGE_H),
       "caption": escape(caption), "pages": page_defs,
       "grafika": layer("grafika", "Grafika", wr.grafika),
       "formularz": layer("formularz", "Formularz", wr.formularz),
       "dane": layer("dane", "Dane", wr.dane)}


def main():
    only = sys.argv[1:]
    for window, entry in FORMS.items():
        name, caption, rows = entry[:3]
        if only and window not in only and name not in only:
            continue
        text = svg(window, name, caption, rows, entry[3] if len(entry) > 3 else None)
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            f.write(text)
        print("wrote", os.path.join(OUT, name))


if __name__ == "__main__":
    main()
