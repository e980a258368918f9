#!/usr/bin/env python3
"""Writes the help page of every form type (data/_BIN<year>/help/Formularze/<WINDOW NAME>.html)
and the index of forms (help/Formularze/Formularze.html) from the data folder itself:

- Menu.dat: the form types and the names the menu gives them;
- LAYOUT/*.lay: the form's title, pages, parts and the boxes the rules compute (`calc`);
- EXPR/*.EXP: that those boxes are written by the form's rule file, and the check messages;
- zalaczniki.dat: the declarations an attachment goes with, the attachments of a declaration;
- IMPORT/*.imp: what "Pobierz dane F11" offers, and the transfers between a declaration and
  its attachments;
- XMLTEMPL, Print/Wydruki.dat: export and printout.

Nothing else goes into a page: no deadline, figure or legal statement that these files do not
hold. Hand-written notes on a form (scripts/help-notes/<WINDOW NAME>.html) are added at the end
of its page. Run it after changing any of those files; the pages are committed with the data:

    python3 scripts/gen-help-pages.py            # writes the pages
    python3 scripts/gen-help-pages.py --check    # exit 1 when a page is out of date
"""
import html
import os
import re
import sys

import datafolder

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA, YEAR = datafolder.find(ROOT)
HELP = os.path.join(DATA, "help")
OUT = os.path.join(HELP, "Formularze")
NOTES = os.path.join(ROOT, "scripts", "help-notes")

NAV = [
    ("Pierwsze_kroki", "Pierwsze kroki"),
    ("Wypelnianie_formularzy", "Wypełnianie formularzy"),
    ("Formularze", "Formularze"),
    ("Zalaczniki", "Załączniki"),
    ("Eksport_e-deklaracji", "Eksport e-deklaracji"),
    ("Kopia_bezpieczenstwa", "Kopia bezpieczeństwa"),
    ("Skroty_klawiszowe", "Skróty klawiszowe"),
    ("Konfiguracja_programu", "Konfiguracja programu"),
    ("Aktualizacja_programu", "Aktualizacja programu"),
]


def esc(text):
    return html.escape(text, quote=False)


def read_text(path, encoding):
    with open(path, "rb") as f:
        return f.read().decode(encoding)


def find_file(folder, name):
    """The file of a folder whose name equals `name` without regard to case."""
    want = name.lower()
    for entry in sorted(os.listdir(folder)):
        if entry.lower() == want:
            return os.path.join(folder, entry)
    return None


# --- Menu.dat --------------------------------------------------------------------------------


def menu_forms():
    """(type code, menu caption, menu group) of every form type, in menu order."""
    forms, group = [], ""
    for line in read_text(os.path.join(DATA, "Menu.dat"), "cp1250").splitlines():
        parts = (line.split(";") + ["", "", "", ""])[:4]
        level, action, _, caption = parts
        if level.strip() == "0":
            group = caption.strip()
            continue
        action = action.strip().upper()
        if action.startswith("TFRM") and action != "TFRMPIT_ALL":
            forms.append((action, caption.strip(), group))
    return forms


def short_name(caption):
    """ "PIT/B(M) (20)" -> "PIT/B(M)"."""
    return re.sub(r"\s*\(\d+\)\s*$", "", caption)


def is_spouse(caption):
    return "(M)" in caption


# --- layouts ---------------------------------------------------------------------------------

WORD = re.compile(r'"((?:[^"]|"")*)"|(\S+)')


def words(line):
    out = []
    for m in WORD.finditer(line):
        if m.group(1) is not None:
            out.append(("q", m.group(1).replace('""', '"')))
        else:
            out.append(("w", m.group(2)))
    return out


class Layout:
    def __init__(self, path):
        self.title, self.subtitle = "", ""
        self.pages, self.sections = 0, []
        self.fields = {}  # number -> dict(caption, row, section, series, calc, kind)
        section, row, series = "", "", None
        for raw in read_text(path, "utf-8").splitlines():
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            w = words(line)
            key = w[0][1]
            quoted = [v for k, v in w[1:] if k == "q"]
            plain = [v for k, v in w[1:] if k == "w"]
            if key == "form":
                self.title = quoted[0].strip() if quoted else ""
            elif key == "subtitle":
                self.subtitle = quoted[0].strip() if quoted else ""
            elif key == "page":
                self.pages += 1
                row = ""
            elif key == "section":
                section = quoted[0].strip() if quoted else ""
                self.sections.append(section)
                row = ""
            elif key == "row":
                row = quoted[0].strip() if quoted else ""
            elif key == "endrow":
                row = ""
            elif key == "series":
                series = quoted[0].strip() if quoted else ""
                row = ""
            elif key == "endseries":
                series, row = None, ""
            elif key == "field" and plain and plain[0].isdigit():
                number = int(plain[0])
                self.fields[number] = {
                    "caption": quoted[-1].strip() if quoted else "",
                    "row": row,
                    "section": section,
                    "series": series,
                    "calc": "calc" in plain[2:],
                    "kind": plain[1] if len(plain) > 1 else "",
                }

    def label(self, number):
        f = self.fields[number]
        caption, row = f["caption"], f["row"]
        if row and caption and caption != row:
            return row + " – " + caption
        return row or caption or "(bez opisu)"


# --- rule files ------------------------------------------------------------------------------

ASSIGN = re.compile(r"(?:^|\bTHEN\b|\bELSE\b)\s*(\d+)\s*=(?!=)", re.IGNORECASE | re.MULTILINE)
MESSAGE = re.compile(r"^\s*ERROR\w*\s*=", re.IGNORECASE)
QUOTED = re.compile(r"'((?:[^']|'')*)'")


def rules(path):
    """Numbers of the fields the rule file writes, and its check messages (in file order)."""
    if not path:
        return set(), []
    text = read_text(path, "cp1250")
    written, messages, seen = set(), [], set()
    for line in text.splitlines():
        if line.lstrip().startswith("'"):
            continue  # a comment line
        if MESSAGE.match(line):
            for m in QUOTED.finditer(line):
                msg = m.group(1).replace("''", "'").strip()
                # One line for the rows of a table: "Dziecko nr 1 ...", "Dziecko nr 2 ..." -> once.
                shape = re.sub(r"\b(nr|Pozycja|pozycja|poz\.|wiersz|wierszu)\s+\d+", r"\1 #", msg)
                if msg and shape not in seen:
                    seen.add(shape)
                    messages.append(re.sub(r"\b(nr|wiersz|wierszu)\s+1\b", r"\1 …", msg)
                                    if shape != msg else msg)
        else:
            for m in ASSIGN.finditer(line):
                written.add(int(m.group(1)))
    return written, messages


# --- other data files ------------------------------------------------------------------------


def attachment_lines():
    lines = []
    for line in read_text(os.path.join(DATA, "zalaczniki.dat"), "cp1250").upper().splitlines():
        codes = [c.strip() for c in line.split(";") if c.strip()]
        if codes:
            lines.append(codes)
    return lines


def definition_lines(path, depth=0):
    """The lines of an import definition, its "#include NAME" lines read in place."""
    out = []
    for line in read_text(path, "cp1250").splitlines():
        words = line.strip().split(None, 1)
        if words and words[0].lower() == "#include" and depth < 8:
            included = find_file(os.path.dirname(path), words[1].strip()) if len(words) > 1 else None
            if included:
                out += definition_lines(included, depth + 1)
            continue
        out.append(line)
    return out


def importer_captions(window):
    path = find_file(os.path.join(DATA, "IMPORT"), window + ".imp")
    if not path:
        return []
    for line in definition_lines(path):
        if line.strip().upper().startswith("SELECT "):
            out = []
            for item in line.strip()[7:].split(","):
                if "=" in item:
                    out.append(item.split("=", 1)[1].strip())
            return out
    return []


def has_import(window, suffix):
    return find_file(os.path.join(DATA, "IMPORT"), window + suffix + ".imp") is not None


def print_templates(code):
    out = []
    path = os.path.join(DATA, "Print", "Wydruki.dat")
    for line in read_text(path, "cp1250").splitlines():
        parts = line.split(";")
        if len(parts) >= 2 and parts[0].strip().upper() == code:
            out.append(parts[1].strip())
    return out


# --- pages -----------------------------------------------------------------------------------


def head(title):
    nav = " | ".join('<a href="../%s/%s.html">%s</a>' % (topic, topic, esc(caption)) for topic, caption in NAV)
    return (
        "<!DOCTYPE html>\n<html lang=\"pl\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>%s – Sumaris %d</title>\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"../pomoc.css\">\n</head>\n<body>\n"
        "<!-- Written by scripts/gen-help-pages.py from the data folder; edit the script or its notes. -->\n"
        "<p class=\"nav\">Pomoc programu Sumaris %d: %s</p>\n" % (esc(title), YEAR, YEAR, nav)
    )


def names_list(codes, names):
    return ", ".join(names.get(c, c) for c in codes)


def form_link(code, names):
    return '<a href="%s.html">%s</a>' % (code[1:], esc(names.get(code, code)))


def page(code, caption, group, names, layouts, attach):
    window = code[1:]
    name = short_name(caption)
    spouse = is_spouse(caption)
    base = code[:-1] if spouse else code
    layout = layouts[base]
    # A spouse copy without a rule file of its own computes with its base form's.
    rule_file = find_file(os.path.join(DATA, "EXPR"), window + ".EXP")
    if rule_file is None and spouse:
        rule_file = find_file(os.path.join(DATA, "EXPR"), base[1:] + ".EXP")
    written, messages = rules(rule_file)
    declarations = [line[0] for line in attach if code in line[1:]]
    own_line = next((line for line in attach if line[0] == code), None)
    attachment = group.startswith("Załączniki")

    out = [head("%s – pomoc" % name), "<h1>%s</h1>\n" % esc(name)]
    out.append('<p class="form">%s%s</p>\n' % (esc(layout.title), ("<br>" + esc(layout.subtitle)) if layout.subtitle else ""))

    out.append("<h2>Czym jest formularz</h2>\n<ul>\n")
    if spouse:
        out.append("<li>Wersja małżonka załącznika %s: ten sam układ pól, dane dotyczą małżonka.</li>\n"
                   % form_link(base, names))
        out.append("<li>Przycisk <b>P/M</b> na liście załączników zeznania PIT-36 zamienia załącznik podatnika "
                   "na załącznik małżonka i z powrotem; wpisane dane zostają.</li>\n")
    if attachment:
        if declarations:
            out.append("<li>Załącznik do: %s. Dodaje się go na liście załączników otwartego dokumentu "
                       "(<b>Edytuj załączniki</b>, <b>Nowy</b>).</li>\n"
                       % ", ".join(form_link(d, names) for d in declarations))
        else:
            out.append("<li>Program nie przewiduje tego załącznika przy żadnym zeznaniu.</li>\n")
    else:
        out.append("<li>Formularz w gałęzi menu <b>%s</b>; nowy dokument tworzy przycisk <b>Nowy</b> w kartotece "
                   "dokumentów.</li>\n" % esc(group))
        atts = own_line[1:] if own_line else []
        if atts:
            out.append("<li>Załączniki, które program przewiduje: %s.</li>\n"
                       % ", ".join(form_link(a, names) for a in atts))
        office = [n for n, f in layout.fields.items() if f["caption"].strip().lower().startswith("kod urzędu")]
        if office:
            out.append("<li>Urząd skarbowy wybiera się z rejestru urzędów skarbowych przyciskiem <b>...</b> obok pola "
                       "kodu urzędu (poz. %d); rejestr wyszukuje urzędy po miejscowości.</li>\n" % office[0])
        krs = [n for n, f in layout.fields.items() if "KRS" in f["caption"]]
        if krs:
            out.append("<li>Numer KRS organizacji pożytku publicznego (poz. %d) można wybrać z wykazu OPP przyciskiem "
                       "<b>...</b> obok pola "
                       "(wykaz wczytuje się na stronie <a href=\"../Konfiguracja_programu/"
                       "Konfiguracja_programu.html\">Konfiguracja programu</a>).</li>\n" % krs[0])
    pages = layout.pages
    if pages:
        out.append("<li>Okno formularza ma %d %s.</li>\n"
                   % (pages, "strona" if pages == 1 else ("strony" if 2 <= pages % 10 <= 4 and pages // 10 != 1 else "stron")))
    out.append("</ul>\n")

    if layout.sections:
        out.append("<h2>Części formularza</h2>\n<ul class=\"parts\">\n")
        for s in layout.sections:
            sub = re.match(r"^[A-Z]\.\d", s) is not None
            out.append('<li%s>%s</li>\n' % (' class="sub"' if sub else "", esc(s)))
        out.append("</ul>\n")

    computed = sorted(n for n in written if n in layout.fields and layout.fields[n]["calc"])
    filled = sorted(n for n in written if n in layout.fields and not layout.fields[n]["calc"])
    out.append("<h2>Co program oblicza</h2>\n")
    if computed:
        out.append("<p>Tych pól nie wpisuje się: oblicza je program (plik reguł formularza) po każdej zmianie pola:</p>\n")
        out.append('<table class="fields">\n<tr><th>Poz.</th><th>Pole</th><th>Część</th></tr>\n')
        for n in computed:
            f = layout.fields[n]
            where = f["section"]
            label = layout.label(n)
            if f["series"] is not None:
                label += " (w każdej pozycji)"
            out.append("<tr><td>%d</td><td>%s</td><td>%s</td></tr>\n" % (n, esc(label), esc(where)))
        out.append("</table>\n")
    else:
        out.append("<p>Ten formularz nie ma pól obliczanych: wszystkie pola wypełnia się ręcznie.</p>\n")
    if filled:
        out.append("<p>Reguły uzupełniają też pola, które można zmienić: poz. %s.</p>\n"
                   % ", ".join(str(n) for n in filled))
    if messages:
        out.append("<h2>Kontrole</h2>\n<p>Uwagi, które program wypisuje pod formularzem, gdy coś się nie zgadza:</p>\n<ul class=\"checks\">\n")
        for m in messages:
            out.append("<li>%s</li>\n" % esc(m))
        out.append("</ul>\n")

    out.append("<h2>Pobieranie danych</h2>\n<ul>\n")
    captions = importer_captions(window)
    if captions:
        out.append("<li>Przycisk <b>Pobierz dane F11</b> (klawisz <kbd>F11</kbd>) proponuje: %s.</li>\n"
                   % "; ".join("<i>%s</i>" % esc(c) for c in captions))
    else:
        out.append("<li>Przycisk <b>Pobierz dane F11</b> nie ma dla tego formularza źródeł danych.</li>\n")
    if attachment and has_import(window, "_EXT"):
        out.append("<li>Nowy załącznik dostaje dane identyfikacyjne z dokumentu, do którego jest dołączony; "
                   "otwierany ponownie – uzupełnia je z niego.</li>\n")
    if not attachment and has_import(window, "_INT"):
        out.append("<li>Dane z załączników przenoszą do dokumentu przyciski <b>z wybranego załącznika</b> "
                   "i <b>ze wszystkich załączników</b> na liście załączników; po zamknięciu listy dokument "
                   "przelicza się.</li>\n")
    out.append("</ul>\n")

    out.append("<h2>Wydruk i e-deklaracja</h2>\n<ul>\n")
    if print_templates(code) or print_templates(base):  # a spouse copy prints with its base form's
        out.append("<li><b>Drukuj F8</b> drukuje formularz na wzorze druku.</li>\n")
    else:
        out.append("<li>Program nie ma wzoru wydruku tego formularza.</li>\n")
    template = find_file(os.path.join(DATA, "XMLTEMPL"), base[1:] + ".xml")
    if not attachment and template:
        out.append("<li><b>Eksport do pliku XML</b>, <b>Eksport do schowka XML</b> i <b>Podgląd XML</b> tworzą "
                   "e-deklarację (z załącznikami) i sprawdzają ją ze schematem – zob. "
                   "<a href=\"../Eksport_e-deklaracji/Eksport_e-deklaracji.html\">Eksport e-deklaracji</a>.</li>\n")
    elif attachment:
        out.append("<li>Załącznik nie ma własnego pliku XML: trafia do e-deklaracji dokumentu, do którego "
                   "jest dołączony.</li>\n")
    else:
        out.append("<li>Program nie tworzy e-deklaracji tego formularza.</li>\n")
    out.append("</ul>\n")

    # A spouse copy has the notes of its base form.
    for note in (os.path.join(NOTES, window + ".html"), os.path.join(NOTES, base[1:] + ".html")):
        if os.path.exists(note):
            out.append(read_text(note, "utf-8"))
            break
    out.append("</body>\n</html>\n")
    return "".join(out)


def index(forms, names):
    out = [head("Formularze"), "<h1>Formularze</h1>\n",
           "<p>Pomoc formularza otwiera też klawisz <kbd>F1</kbd> w jego oknie.</p>\n"]
    group = None
    for code, caption, g in forms:
        if g != group:
            if group is not None:
                out.append("</ul>\n")
            out.append("<h2>%s</h2>\n<ul>\n" % esc(g))
            group = g
        out.append("<li>%s</li>\n" % form_link(code, names))
    out.append("</ul>\n</body>\n</html>\n")
    return "".join(out)


def main():
    check = "--check" in sys.argv[1:]
    forms = menu_forms()
    names = {code: short_name(caption) for code, caption, _ in forms}
    layouts = {}
    for code, caption, _ in forms:
        base = code[:-1] if is_spouse(caption) else code
        if base not in layouts:
            path = find_file(os.path.join(DATA, "LAYOUT"), base[1:] + ".lay")
            if not path:
                sys.exit("no layout for %s" % code)
            layouts[base] = Layout(path)
    attach = attachment_lines()
    pages = {code[1:] + ".html": page(code, caption, group, names, layouts, attach)
             for code, caption, group in forms}
    pages["Formularze.html"] = index(forms, names)
    stale = []
    for file, text in pages.items():
        path = os.path.join(OUT, file)
        old = read_text(path, "utf-8") if os.path.exists(path) else None
        if old != text:
            stale.append(file)
            if not check:
                with open(path, "w", encoding="utf-8", newline="\n") as f:
                    f.write(text)
    if check and stale:
        print("help pages out of date: " + ", ".join(stale))
        return 1
    print("%d pages, %d written" % (len(pages), 0 if check else len(stale)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
