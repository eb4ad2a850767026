#!/usr/bin/env python3
"""Checks that every `path:line` anchor the guide cites points into the tree.

An anchor is a path of the repository (a folder, a slash, a file name with an
extension) followed by a colon and a line number, as docs/ARCHITECTURE.md
writes them: engine/core/JQBaseHandler.cpp:200, or a range such as
ui/quote/JWSymbolCell.cpp:140-155. Each named file must exist and have at
least that many lines, and the line (each end of a range) must hold a word:
an anchor that drifted onto a blank line or a lone brace is caught. Exits 1
naming every anchor that does not hold, 0 when all do. Other documents may
be named on the command line.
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


def check(doc):
    problems = []
    anchors = 0
    with open(os.path.join(ROOT, doc), encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            for m in ANCHOR.finditer(text):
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
                    for n in sorted({first, line}):
                        if not re.search(r"\w", lines[n - 1]):
                            problems.append(f"{where}: line {n} of {path} is blank or only punctuation")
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
            print(f"check-doc-anchors: {doc}: {anchors} anchors, each a line with a word on it")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
