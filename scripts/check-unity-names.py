#!/usr/bin/env python3
"""Lists free functions defined under one name in two files of a folder.

The sanitizer builds compile each folder in batches of files (unity builds).
Two file-local functions of one name then meet in one batch: with the same
signature the build fails, with different ones a call may silently pick the
other file's function. A definition and its declaration in X.cpp and X.h do
not count. Exits 1 when it finds any.
"""
import collections
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
FOLDERS = ("platform", "engine", "devbroker", "ui", "app", "tests")
DEFINITION = re.compile(
    r"^(?:static\s+|inline\s+|constexpr\s+|template\s*<[^>]*>\s*)*"
    r"[A-Za-z_][\w:<>,\s*&]*?[\s*&]([a-zA-Z_]\w*)\s*\([^;]*$")
KEYWORDS = {"if", "for", "while", "switch", "return", "main", "operator",
            "TEST", "TEST_F", "TEST_P", "TYPED_TEST"}


def names_in(path):
    found = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith((" ", "\t", "#", "/", "}", "{", "*")):
                continue
            m = DEFINITION.match(line)
            if not m or m.group(1) in KEYWORDS:
                continue
            if "::" in line.split("(")[0].split()[-1]:
                continue  # a member defined out of its class
            found.add(m.group(1))
    return found


def main():
    clashes = []
    for top in FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            owners = collections.defaultdict(set)
            for name in files:
                if name.endswith((".cpp", ".h")):
                    for fn in names_in(os.path.join(folder, name)):
                        owners[fn].add(name)
            for fn, where in sorted(owners.items()):
                stems = {os.path.splitext(w)[0] for w in where}
                if len(stems) > 1 and any(w.endswith(".cpp") for w in where):
                    clashes.append(f"{os.path.relpath(folder, ROOT)}: {fn} in {', '.join(sorted(where))}")
    for c in clashes:
        print("same-named functions in one folder (rename one):", c)
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
