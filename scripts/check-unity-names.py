#!/usr/bin/env python3
"""Lists file-local names defined twice among the files of one unity target.

The sanitizer builds compile each target's files in batches (unity builds), at
most all of a target's files in one batch, so the names two files define at
namespace scope meet in one translation unit:
- free functions: with the same signature the build fails, with different
  ones a call may silently pick the other file's function;
- types (struct, class, union, enum) and constants or variables (constexpr,
  const, static, constinit, thread_local): the build fails;
- aliases (using, typedef, namespace aliases) of different things: the build
  fails (the same alias twice is allowed);
- a function of a global's name that its own file calls as `::name(` (such
  as a `compress` over zlib's): it hides the global from the other files of
  the batch.
A name counts with its enclosing named namespaces; anonymous namespaces drop
out, as their members meet the enclosing namespace's in a batch. Only lines
that start at the margin count (the code does not indent inside namespaces).
A target is what cmake/QuelmoTargets.cmake makes of a folder: a library of its
.cpp files (less those its CMakeLists.txt EXCLUDEs), or, in a test folder, one
executable of its *_test.cpp files and one of its *_concurrent_test.cpp files
(the fuzz targets and the benchmarks are one file each: nothing meets). The
folder's headers count with each of its targets; a name in X.cpp and X.h
does not count. Exits 1 when it finds any.
"""
import collections
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
FOLDERS = ("platform", "engine", "devbroker", "ui", "app", "tests")
# A signature, or a whole definition on its line.
FUNCTION = re.compile(
    r"^(?:static\s+|inline\s+|constexpr\s+|template\s*<[^>]*>\s*)*"
    r"[A-Za-z_][\w:<>,\s*&]*?[\s*&]([a-zA-Z_]\w*)\s*\("
    r"(?:[^;]*$|.*\)[\w\s]*(?:->[^{;]*)?\{)")
KEYWORDS = {"if", "for", "while", "switch", "return", "main", "operator",
            "TEST", "TEST_F", "TEST_P", "TYPED_TEST"}
# A type's definition, not a forward declaration (`class X;`).
TYPE = re.compile(
    r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+"
    r"(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\b(?!\s*;)")
ALIASES = (
    re.compile(r"^(?:template\s*<.*>\s*)?using\s+([A-Za-z_]\w*)\s*=\s*(.*?);?\s*$"),
    re.compile(r"^namespace\s+([A-Za-z_]\w*)\s*=\s*(.*?);\s*$"),
    re.compile(r"^typedef\s+(.*?)\b([A-Za-z_]\w*)\s*;"),
)
# A constant or variable: its specifiers, then the declarator up to `=`, `{`
# or `;`, whose last name is the one declared (`kName[]` included).
VARIABLE = re.compile(
    r"^(?:\[\[\w+\]\]\s*)?(?:(?:static|inline|constexpr|constinit|const|thread_local)\s+)+"
    r"([^=;{(]*?)\s*(?:=|\{|;)")
NAMESPACE = re.compile(r"^(?:inline\s+)?namespace\s*([\w:]*)\s*\{")
NAMESPACE_END = re.compile(r"^}\s*//\s*namespace\b")
GLOBAL_CALL = re.compile(r"(?<![\w:>.])::([A-Za-z_]\w*)\s*\(")


def declared(line):
    """(kind, name, what it stands for) of what a margin line defines, or None."""
    if line.startswith((" ", "\t", "#", "/", "}", "{", "*")):
        return None
    m = TYPE.match(line)
    if m:
        return "type", m.group(1), None
    for i, pattern in enumerate(ALIASES):
        m = pattern.match(line)
        if m:
            name, value = (m.group(2), m.group(1)) if i == 2 else (m.group(1), m.group(2))
            return "alias", name, " ".join(value.split())
    m = VARIABLE.match(line)
    if m:
        declarator = re.sub(r"\[[^\]]*\]\s*$", "", m.group(1)).strip()
        name = re.search(r"([\w:]+)$", declarator)
        if name and "::" not in name.group(1) and declarator != name.group(1):
            return "variable", name.group(1), None
    m = FUNCTION.match(line)
    if not m or m.group(1) in KEYWORDS:
        return None
    if "::" in line.split("(")[0].split()[-1]:
        return None  # a member defined out of its class
    return "function", m.group(1), None


def names_in(path):
    """{(kind, namespace::name): what it stands for} of the file's margin lines."""
    found = {}
    scope = []
    calls = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            calls.update(GLOBAL_CALL.findall(line))
            m = NAMESPACE.match(line)
            if m:
                scope.append(m.group(1))
                continue
            if NAMESPACE_END.match(line):
                if scope:
                    scope.pop()
                continue
            d = declared(line)
            if d:
                found[(d[0], "::".join([s for s in scope if s] + [d[1]]))] = d[2]
    for kind, name in list(found):
        if kind == "function" and name.split("::")[-1] in calls:
            found[("hiding", name)] = None
    return found


def targets(folder, files):
    """The folder's unity targets of two files or more, each as its .cpp files."""
    path = os.path.join(folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    sources = sorted(f for f in files if f.endswith(".cpp"))
    out = []
    for m in re.finditer(r"quelmo_library\(\s*\w+(.*?)\)", text, re.S):
        skip = re.search(r"\bEXCLUDE\s+(.*?)(?:\bDEPS\b|$)", m.group(1), re.S)
        skip = set(skip.group(1).split()) if skip else set()
        out.append([f for f in sources if f not in skip])
    if "quelmo_tests(" in text:
        out.append([f for f in sources if f.endswith("_test.cpp") and not f.endswith("_concurrent_test.cpp")])
        out.append([f for f in sources if f.endswith("_concurrent_test.cpp")])
    return [t for t in out if len(t) > 1]


def main():
    clashes = []
    for top in FOLDERS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            found = {}
            for target in targets(folder, files):
                owners = collections.defaultdict(dict)
                for name in target + [f for f in files if f.endswith(".h")]:
                    if name not in found:
                        found[name] = names_in(os.path.join(folder, name))
                    for key, value in found[name].items():
                        owners[key][name] = value
                for (kind, name), where in sorted(owners.items()):
                    if kind == "hiding":
                        clashes.append(f"{os.path.relpath(folder, ROOT)}: function {name} in {', '.join(sorted(where))}"
                                       f" hides ::{name} from the other files")
                        continue
                    stems = {os.path.splitext(w)[0] for w in where}
                    if len(stems) < 2 or not any(w.endswith(".cpp") for w in where):
                        continue
                    if kind == "alias" and len(set(where.values())) < 2:
                        continue
                    clashes.append(f"{os.path.relpath(folder, ROOT)}: {kind} {name} in {', '.join(sorted(where))}")
    for c in clashes:
        print("file-local names that meet in one unity batch (rename one):", c)
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
