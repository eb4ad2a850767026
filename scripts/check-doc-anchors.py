#!/usr/bin/env python3
"""Checks that every `path:line` anchor the guide cites points into the tree.

An anchor is a path of the repository (a folder, a slash, a file name with an
extension) followed by a colon and a line number, as docs/ARCHITECTURE.md
writes them: engine/core/JQBaseHandler.cpp:200, or a range such as
ui/quote/JWSymbolCell.cpp:140-155. Each named file must exist and have at
least that many lines, and the line (each end of a range) must hold a word:
an anchor that drifted onto a blank line or a lone brace is caught.

The anchor must also point at what the text names beside it: the anchored
line, or one line of the range, holds one of the names written around the
anchor (in `code` spans or "quotes", between the anchors before and after it
in the same table row, list item or paragraph; of a path written beside it,
only the file name counts). An anchor left on a
neighbouring line after code moved is caught, and so is an anchor whose text
names nothing. Exits 1 naming every anchor that does not hold, 0 when all
do. Other documents may be named on the command line.
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
DEFAULT_DOCS = ("docs/ARCHITECTURE.md",)
ANCHOR = re.compile(r"(?<![\w./-])((?:[\w.-]+/)+[\w.+-]+\.\w+):(\d+)(?:-(\d+))?")


def file_lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


CODE_SPAN = re.compile(r"`([^`]+)`")
QUOTED = re.compile(r'"([^"\n]+)"')
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]{2,}")
# Words of the code spans that say where, not what.
NOT_NAMES = {"cpp", "the", "and"}
# A path written without a line: its folders ("engine", "core") are on
# every include line, so only its file name counts as a name.
FOLDERS = re.compile(r"(?<![\w.+-])(?:[\w.+-]+/)+")


def blocks(text_lines):
    """Groups the document's lines: each table row, list item, paragraph or
    line of a code block is one block of (line number, text) pairs."""
    groups = []
    current = []
    fenced = False
    for number, text in enumerate(text_lines, 1):
        stripped = text.strip()
        starts_item = re.match(r"\s*(?:\d+\.|[-*])\s", text) is not None
        if stripped.startswith("```"):
            fenced = not fenced
        if fenced or stripped.startswith("```") or stripped.startswith("|") or not stripped or starts_item:
            if current:
                groups.append(current)
            current = []
            if stripped and (fenced or stripped.startswith("|") or stripped.startswith("```")):
                groups.append([(number, text)])
                continue
        if stripped:
            current.append((number, text))
    if current:
        groups.append(current)
    return groups


def names_in(text, begin, end):
    """The names the prose between begin and end points at: identifiers in
    its code spans, the contents of its quotes."""
    names = set()
    for m in CODE_SPAN.finditer(text):
        if m.start() >= begin and m.end() <= end:
            span = FOLDERS.sub(" ", ANCHOR.sub(" ", m.group(1)))
            names.update(w for w in IDENTIFIER.findall(span) if w not in NOT_NAMES)
    for m in QUOTED.finditer(CODE_SPAN.sub(lambda c: " " * len(c.group(0)), text)):
        if m.start() >= begin and m.end() <= end:
            names.add(m.group(1))
    return names


def holds_a_name(lines, first, last, names):
    for n in range(first, last + 1):
        line = lines[n - 1]
        for name in names:
            if IDENTIFIER.fullmatch(name):
                if re.search(r"(?<![A-Za-z0-9_])" + re.escape(name) + r"(?![A-Za-z0-9_])", line):
                    return True
            elif name in line:
                return True
    return False


def check(doc):
    problems = []
    anchors = 0
    with open(os.path.join(ROOT, doc), encoding="utf-8") as f:
        doc_lines = f.read().splitlines()
    for block in blocks(doc_lines):
        # The block as one text; each anchor's context runs from the anchor
        # before it to the anchor after it.
        joined = "\n".join(text for _, text in block)
        starts = []
        offset = 0
        for number, text in block:
            starts.append((offset, number))
            offset += len(text) + 1
        found = list(ANCHOR.finditer(joined))
        for index, m in enumerate(found):
            number = max(n for o, n in starts if o <= m.start())
            anchors += 1
            path, first, last = m.group(1), int(m.group(2)), m.group(3)
            line = int(last) if last else first
            full = os.path.join(ROOT, path)
            where = f"{doc}:{number}: {m.group(0)}"
            if not os.path.isfile(full):
                problems.append(f"{where}: no file {path}")
            elif first < 1 or (last and int(last) < first):
                problems.append(f"{where}: not a line range")
            elif len(lines := file_lines(full)) < line:
                problems.append(f"{where}: {path} has {len(lines)} lines")
            else:
                blank = [n for n in sorted({first, line}) if not re.search(r"\w", lines[n - 1])]
                for n in blank:
                    problems.append(f"{where}: line {n} of {path} is blank or only punctuation")
                before = found[index - 1].end() if index > 0 else 0
                after = found[index + 1].start() if index + 1 < len(found) else len(joined)
                names = names_in(joined, before, after)
                if blank:
                    pass
                elif not names:
                    problems.append(f"{where}: the text beside it names nothing to find there")
                elif not holds_a_name(lines, first, line, names):
                    shown = ", ".join(sorted(names)[:6])
                    problems.append(f"{where}: {path}:{first} holds none of the names beside it ({shown})")
    return anchors, problems


def main(argv):
    docs = argv[1:] or list(DEFAULT_DOCS)
    failed = False
    for doc in docs:
        if not os.path.isfile(os.path.join(ROOT, doc)):
            print(f"check-doc-anchors: no {doc}", file=sys.stderr)
            failed = True
            continue
        anchors, problems = check(doc)
        for p in problems:
            print(p, file=sys.stderr)
        if problems:
            failed = True
        else:
            print(f"check-doc-anchors: {doc}: {anchors} anchors, each on a line that holds what the text names")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
