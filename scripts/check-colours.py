#!/usr/bin/env python3
"""Lists colours written out as numbers outside the palette.

Every colour of the screens is named once in ui/uikit/Palette.h; the screens'
style tables and drawing code use those names. A colour literal, in the C++
files under ui/ and app/ (the benchmarks under ui/bench/ and the tests are
not screens), is:
- `Color::rgb(` or `Color::white(` whose first argument starts with a number;
- `Color{` or `Color(` whose first argument is a number;
- a braced list of three or four numbers from 0 to 1, one of them with a
  decimal point, on a line that names `Color` (`const Color kX{0.5, 1, 1, 1}`,
  `Color f() { return {0.18, 0.19, 0.23, 1}; }`);
- `QColor(`, `QColor::fromRgb`/`fromRgbF`/`fromHsv`/`fromHsl`/`fromCmyk`
  (and their F forms), `qRgb(` or `qRgba(` with a number as first argument;
- a string that is a hex colour ("#abc", "#aabbcc", "#aarrggbb").
Not literals: a named colour (`Color::black()`, `Color::clear()`,
`Qt::transparent`), a named colour given another alpha
(`palette::kSelectionBlue.withAlpha(0.35)`), and a colour built from data
(`Color{rgb[0], rgb[1], rgb[2], 1}` in the theme file reader). Comments do
not count. ui/uikit/Palette.h, the palette, and ui/uikit/Color.h, the type
with its own named colours, hold the only literals. Exits 1 when it finds any.
"""
import argparse
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
FOLDERS = ("ui", "app")
SKIPPED_FOLDERS = ("ui/bench",)
HOMES = ("ui/uikit/Palette.h", "ui/uikit/Color.h")
SUFFIXES = (".h", ".hpp", ".cpp", ".cc")

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?[fF]?"
PATTERNS = (
    re.compile(r"\bColor::(?:rgb|white)\s*\(\s*" + NUMBER),
    re.compile(r"\bColor\s*[({]\s*" + NUMBER),
    re.compile(r"\bQColor\s*\(\s*" + NUMBER),
    re.compile(r"\bQColor::from(?:Rgb|Hsv|Hsl|Cmyk)F?\s*\(\s*" + NUMBER),
    re.compile(r"\bqRgba?\s*\(\s*" + NUMBER),
)
BRACED = re.compile(r"\{\s*(" + NUMBER + r"(?:\s*,\s*" + NUMBER + r"){2,3})\s*\}")
HEX = re.compile(r'"#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})"')
STRING = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')


def strip_comments(text):
    """The text with comments blanked (lines kept), strings left in place."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            m = STRING.match(text, i)
            if m:
                out.append(m.group(0))
                i = m.end()
                continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        out.append(c)
        i += 1
    return "".join(out)


def is_component_list(numbers):
    values = [float(v.rstrip("fF")) for v in re.split(r"\s*,\s*", numbers.strip())]
    return all(0 <= v <= 1 for v in values) and "." in numbers


def literals(line):
    """The colour literals of one line (comments already removed)."""
    found = [m.group(0) for m in HEX.finditer(line)]
    code = STRING.sub('""', line)
    for pattern in PATTERNS:
        found += [m.group(0) for m in pattern.finditer(code)]
    if re.search(r"\bColor\b", code):
        found += [m.group(0) for m in BRACED.finditer(code)
                  if is_component_list(m.group(1)) and not re.search(r"\bColor\s*$", code[:m.start()])]
    return found


def sources(root):
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            rel_base = os.path.relpath(base, root).replace(os.sep, "/")
            dirs[:] = sorted(d for d in dirs if f"{rel_base}/{d}" not in SKIPPED_FOLDERS)
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield f"{rel_base}/{name}"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--count", action="store_true",
                        help="print how many literals and files there are instead of failing")
    args = parser.parse_args(argv)
    problems = []
    for path in sources(args.root):
        if path in HOMES:
            continue
        with open(os.path.join(args.root, path), encoding="utf-8") as f:
            text = strip_comments(f.read())
        for number, line in enumerate(text.splitlines(), 1):
            for literal in literals(line):
                problems.append((path, number, literal))
    if args.count:
        print(f"{len(problems)} colour literals in {len({p[0] for p in problems})} files")
        return 0
    for path, number, literal in problems:
        print(f"{path}:{number}: colour literal outside the palette (ui/uikit/Palette.h): {literal}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
