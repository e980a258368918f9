"""Reading C++ sources as the source checks need them (scripts/check-*.sh): string and character
literals, and the code without its comments."""


def _tokens(text):
    """Yields (kind, start, end) for the comments ("comment") and literals ("literal") of text."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            yield "comment", i, j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i)
            j = n if j < 0 else j + 2
            yield "comment", i, j
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")) or \
                text.startswith('u8R"', i) or text.startswith('uR"', i):
            # Raw string: R"delim( ... )delim"
            k = text.index('"', i) + 1
            p = text.find("(", k)
            delim = ")" + text[k:p] + '"'
            j = text.find(delim, p)
            j = n if j < 0 else j + len(delim)
            yield "literal", i, j
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            yield "literal", i, j + 1
            i = j + 1
        else:
            i += 1


def literals(text):
    """Yields (line, literal) for the string and character literals outside comments."""
    for kind, start, end in _tokens(text):
        if kind == "literal":
            yield text.count("\n", 0, start) + 1, text[start:end]


def without_comments(text):
    """The text with every comment blanked out (line breaks kept, so lines keep their numbers)."""
    out, last = [], 0
    for kind, start, end in _tokens(text):
        if kind == "comment":
            out.append(text[last:start])
            out.append("".join(ch if ch == "\n" else " " for ch in text[start:end]))
            last = end
    out.append(text[last:])
    return "".join(out)


def sources(folder):
    """The paths of the .cpp and .h files under folder, in a stable order."""
    import os
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(root, name)
