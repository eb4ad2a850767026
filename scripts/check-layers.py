#!/usr/bin/env python3
"""Checks every quoted include of our code against the layer map.

The layers, lowest first; a file includes only its own layer and those before
it, and a layer at the same level only when its library links the other:

    platform, engine/wire, engine/core, engine/{chart,quote,trade},
    engine/root, ui/uikit, ui/kit, ui/{chart,ipo}, ui/quote, ui/trade, ui/shell, app

Below the screens, some layers reach less of the engine than their rank
allows (ENGINE_REACH): the toolkit and the base screens none of it, the IPO
screens the core models only (their trade-password prompt, order
confirmation and session key are handed from above), the quote screens no
trade manager. Their includes and their link lines are held to it.

Every include must also be backed by the link line: the included file belongs
to a library that the including file's target links (directly or through
others), as the CMakeLists say. The development broker sits beside the
engine: it is the tests' independent peer and shares with the client only
platform, the wire library and the files of BROKER_SHARES. The other folders
(tests, fuzz targets, benchmarks, resource tools, ui/webengine) include what
their targets link; a header of theirs is checked against every target whose
files include it. Production code never includes the test infrastructure.

Prints one line per offending include (file, line, the edge and why) and
exits 1 when there is any. `--root DIR` checks another tree.
"""
import argparse
import collections
import fnmatch
import os
import re
import sys

LAYERS = (
    ("platform",),
    ("engine/wire",),
    ("engine/core",),
    ("engine/chart", "engine/quote", "engine/trade"),
    ("engine/root",),
    ("ui/uikit",),
    ("ui/kit",),
    ("ui/chart", "ui/ipo"),
    ("ui/quote",),
    ("ui/trade",),
    ("ui/shell",),
    ("app",),
)
RANK = {folder: rank for rank, level in enumerate(LAYERS) for folder in level}

# The engine parts a layer may reach, where it is less than its rank allows:
# its files include only these engine folders and its library links only
# their libraries.
ENGINE_REACH = {
    "ui/uikit": (),
    "ui/kit": (),
    "ui/ipo": ("engine/core",),
    "ui/quote": ("engine/core", "engine/chart", "engine/quote", "engine/root"),
}

# What the broker shares with the client on purpose, beyond platform and the
# wire library. Its command numbers stay its own.
BROKER = "devbroker"
BROKER_LAYERS = ("platform", "engine/wire")
BROKER_SHARES = (
    "engine/core/JQCalendar.h",  # both sides must agree on the trading days
)

# Header-only files the seed generators read from the code they make seeds
# for; they cannot link those libraries, which depend on the seeds.
TOOL_SHARES = {
    "resources/tools/make_appdata.cpp": ("engine/core/StockSearchIndex.h", "engine/core/AppDatabaseSchema.h"),
    "resources/tools/make_issuer_config.cpp": ("devbroker/IssuerConfigDocument.h",),
}

# Test infrastructure: production code never includes it.
INFRASTRUCTURE = ("devbroker", "tests", "fuzz", "bench", "ui/bench", "resources/tools")

SOURCE_FOLDERS = ("platform", "engine", "devbroker", "ui", "app", "tests", "fuzz", "bench", "resources")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def layer_of(path):
    """The ranked layer folder a file belongs to, or None."""
    for folder in sorted(RANK, key=len, reverse=True):
        if under(path, folder):
            return folder
    return None


def is_infrastructure(path):
    return any(under(path, f) for f in INFRASTRUCTURE)


# --- A small reader of our CMakeLists: enough of the language to learn which
# files each target compiles and which targets it links.

class Target:
    def __init__(self, name, folder, sources, links, library):
        self.folder_library = False  # made by quelmo_library: owns its folder
        self.name = name
        self.folder = folder
        self.sources = set(sources)
        self.links = list(links)
        self.library = library  # owns the headers of its folder
        self.cmake = None


def tokenize(text):
    """Yields (command, args) with comments dropped; arguments split on space."""
    text = re.sub(r"#[^\n]*", "", text)
    i = 0
    n = len(text)
    while i < n:
        m = re.compile(r"([A-Za-z_]\w*)\s*\(").search(text, i)
        if not m:
            return
        depth = 1
        j = m.end()
        while j < n and depth:
            if text[j] == "(":
                depth += 1
            elif text[j] == ")":
                depth -= 1
            j += 1
        body = text[m.end():j - 1]
        args = re.findall(r'"[^"]*"|[^\s"]+', body)
        yield m.group(1).lower(), [a.strip('"') for a in args]
        i = j


def split_keywords(args, keywords):
    out = collections.defaultdict(list)
    key = None
    for a in args:
        if a in keywords:
            key = a
        else:
            out[key].append(a)
    return out


class CMakeReader:
    def __init__(self, root):
        self.root = root
        self.targets = {}

    def read_all(self):
        for top in SOURCE_FOLDERS:
            for folder, dirs, files in os.walk(os.path.join(self.root, top)):
                dirs[:] = sorted(d for d in dirs if not d.startswith("build"))
                if "CMakeLists.txt" in files:
                    self.read(os.path.relpath(folder, self.root))
        return self.targets

    # Absolute paths are written "@/<path from the root>", as CMake would
    # write them from the source folder.
    def glob(self, folder, pattern, relative):
        pattern = pattern[2:] if pattern.startswith("@/") else os.path.join(folder, pattern)
        sub, pat = os.path.split(pattern)
        where = os.path.join(self.root, sub)
        if not os.path.isdir(where):
            return []
        found = sorted(os.path.join(sub, f) for f in os.listdir(where) if fnmatch.fnmatch(f, pat))
        return [os.path.relpath(f, folder) for f in found] if relative else ["@/" + f for f in found]

    def source(self, folder, item):
        item = item[2:] if item.startswith("@/") else os.path.join(folder, item)
        return os.path.normpath(item)

    def add(self, cmake, name, folder, sources, links, library=False):
        t = self.targets.get(name)
        if t is None:
            t = self.targets[name] = Target(name, folder, sources, links, library)
            t.cmake = cmake
        else:
            t.sources |= set(sources)
            t.links += links

    def read(self, folder):
        cmake = os.path.join(folder, "CMakeLists.txt")
        with open(os.path.join(self.root, cmake), encoding="utf-8") as f:
            commands = list(tokenize(f.read()))
        self.run(folder, cmake, commands,
                 {"CMAKE_CURRENT_SOURCE_DIR": ["@/" + folder], "PROJECT_SOURCE_DIR": ["@"],
                  "CMAKE_SOURCE_DIR": ["@"]})

    def run(self, folder, cmake, commands, variables):
        def expand(args):
            out = []
            for a in args:
                m = re.fullmatch(r"\$\{(\w+)\}", a)
                if m and m.group(1) in variables:
                    out += variables[m.group(1)]
                    continue
                out.append(re.sub(r"\$\{(\w+)\}",
                                  lambda m: " ".join(variables.get(m.group(1), [m.group(0)])), a))
            return out

        i = 0
        while i < len(commands):
            cmd, raw = commands[i]
            i += 1
            if cmd == "foreach":
                depth, j = 1, i
                while depth:
                    depth += {"foreach": 1, "endforeach": -1}.get(commands[j][0], 0)
                    j += 1
                body = commands[i:j - 1]
                i = j
                args = expand(raw)
                var = args[0]
                if len(args) > 2 and args[1] == "IN" and args[2] == "LISTS":
                    items = [x for name in args[3:] for x in variables.get(name, [])]
                elif len(args) > 2 and args[1] == "IN" and args[2] == "ITEMS":
                    items = expand(args[3:])
                else:
                    items = expand(args[1:])
                for item in items:
                    self.run(folder, cmake, body, dict(variables, **{var: [item]}))
                continue
            args = expand(raw)
            if cmd == "if" and len(raw) == 1 and raw[0] in variables:
                # if(<list>): skip to the matching else/endif when it is empty.
                # Other conditions (options, EXISTS) count as met: every branch
                # a configuration may take is read.
                if not variables[raw[0]]:
                    depth = 1
                    while depth and i < len(commands):
                        depth += {"if": 1, "endif": -1}.get(commands[i][0], 0)
                        if depth == 1 and commands[i][0] == "else":
                            break
                        i += 1
                continue
            if cmd == "set" and args:
                variables[args[0]] = [a for a in args[1:] if a not in ("CACHE", "PARENT_SCOPE")]
            elif cmd == "file" and args and args[0] == "GLOB":
                rest = [a for a in args[2:] if a != "CONFIGURE_DEPENDS"]
                relative = False
                if rest and rest[0] == "RELATIVE":
                    relative, rest = True, rest[2:]
                found = []
                for pattern in rest:
                    found += self.glob(folder, pattern, relative)
                variables[args[1]] = found
            elif cmd == "list" and len(args) > 1 and args[0] == "REMOVE_ITEM":
                drop = set(args[2:])
                variables[args[1]] = [v for v in variables.get(args[1], []) if v not in drop]
            elif cmd == "get_filename_component" and len(args) >= 3 and args[2] == "NAME_WE":
                variables[args[0]] = [os.path.basename(args[1]).split(".")[0]]
            elif cmd == "quelmo_library":
                kw = split_keywords(args[1:], {"EXCLUDE", "DEPS"})
                excluded = {self.source(folder, e) for e in kw["EXCLUDE"]}
                sources = [self.source(folder, s) for s in self.glob(folder, "*.cpp", False)]
                sources = [s for s in sources if s not in excluded]
                self.add(cmake, args[0], folder, sources, kw["DEPS"], library=True)
                self.targets[args[0]].folder_library = True
            elif cmd in ("add_library", "add_executable"):
                files = [a for a in args[1:] if a not in ("STATIC", "SHARED", "MODULE", "INTERFACE", "OBJECT")]
                self.add(cmake, args[0], folder, [self.source(folder, s) for s in files], [],
                         library=cmd == "add_library")
            elif cmd == "quelmo_borrows" and args:
                # A module compiles against the program's libraries it is lent at load.
                if args[0] in self.targets:
                    self.targets[args[0]].links += args[1:]
            elif cmd == "target_link_libraries" and args:
                links = [a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]
                if args[0] in self.targets:
                    self.targets[args[0]].links += links
            elif cmd == "quelmo_tests":
                kw = split_keywords(args[1:], {"DEPS"})
                tests = [self.source(folder, t) for t in self.glob(folder, "*_test.cpp", False)]
                links = kw["DEPS"] + ["quelmo_test_main"]
                self.add(cmake, args[0] + "_tests", folder,
                         [t for t in tests if not t.endswith("_concurrent_test.cpp")], links)
                self.add(cmake, args[0] + "_concurrent_tests", folder,
                         [t for t in tests if t.endswith("_concurrent_test.cpp")], links)
            elif cmd in ("quelmo_fuzzers", "quelmo_benchmarks"):
                kw = split_keywords(args, {"SOURCES", "DEPS"})
                sources = [self.source(folder, s)
                           for s in kw["SOURCES"] or self.glob(folder, "*.cpp", False)]
                prefix = "fuzz_" if cmd == "quelmo_fuzzers" else "bench_"
                for s in sources:
                    self.add(cmake, prefix + os.path.basename(s).split(".")[0], folder, [s], kw["DEPS"])


# --- The check.

class LayerCheck:
    def __init__(self, root):
        self.root = root
        self.targets = CMakeReader(root).read_all()
        self.closure = {name: self.reach(name) for name in self.targets}
        self.problems = []

    def reach(self, name):
        seen, todo = set(), [name]
        while todo:
            t = todo.pop()
            if t in seen or t not in self.targets:
                continue
            seen.add(t)
            todo += self.targets[t].links
        return seen

    def files(self):
        for top in SOURCE_FOLDERS:
            for folder, dirs, names in os.walk(os.path.join(self.root, top)):
                dirs[:] = sorted(d for d in dirs if not d.startswith("build"))
                for n in sorted(names):
                    if n.endswith((".cpp", ".h")):
                        yield os.path.relpath(os.path.join(folder, n), self.root)

    def provider(self, path):
        """The library a file belongs to, or None for a free header (tests,
        benchmarks) that is checked against its includers instead."""
        if path in self.providers:
            return self.providers[path]
        found = None
        if not under(path, "tests"):
            stem = os.path.splitext(path)[0]
            for t in self.targets.values():
                if t.library and (stem + ".cpp") in t.sources:
                    found = t.name
            if found is None:
                for t in self.targets.values():
                    if t.folder_library and t.folder == os.path.dirname(path):
                        found = t.name
        self.providers[path] = found
        return found

    def run(self):
        self.providers = {}
        self.check_links()

        includes = collections.defaultdict(list)  # file -> [(line, included)]
        includers = collections.defaultdict(set)
        all_files = set(self.files())
        for path in sorted(all_files):
            with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m:
                        continue
                    target = os.path.normpath(m.group(1))
                    if target not in all_files:
                        local = os.path.normpath(os.path.join(os.path.dirname(path), m.group(1)))
                        if local not in all_files:
                            continue  # generated or outside our tree
                        target = local
                    includes[path].append((number, target))
                    includers[target].add(path)

        owners = self.owners(all_files, includers)
        for path in sorted(includes):
            for number, target in includes[path]:
                why = self.refuse(path, owners.get(path, set()), target)
                if why:
                    self.problems.append(f"{path}:{number}: includes \"{target}\": {why}")
        return self.problems

    def owners(self, all_files, includers):
        """The targets each file is compiled into: its own for a source or a
        library's header, else those of the files that include it."""
        owners = {}
        for t in self.targets.values():
            for s in t.sources:
                owners.setdefault(s, set()).add(t.name)
        for path in all_files:
            if path.endswith(".h") and path not in owners:
                p = self.provider(path)
                if p:
                    owners[path] = {p}
        changed = True
        while changed:
            changed = False
            for path in all_files:
                if path.endswith(".h") and self.provider(path) is None:
                    found = set()
                    for by in includers.get(path, ()):
                        found |= owners.get(by, set())
                    if found - owners.get(path, set()):
                        owners[path] = owners.get(path, set()) | found
                        changed = True
        return owners

    def refuse(self, path, owners, target):
        """Why `path` may not include `target`, or None."""
        edge = f"{self.unit(path)} -> {self.unit(target)}"
        if layer_of(path) and is_infrastructure(target):
            return f"{edge}: production code includes test infrastructure"
        if under(path, BROKER) and not under(target, BROKER):
            if not (any(under(target, l) for l in BROKER_LAYERS) or target in BROKER_SHARES):
                return (f"{edge}: the broker shares only platform, engine/wire and "
                        f"{', '.join(BROKER_SHARES)} with the client")
        mine, theirs = layer_of(path), layer_of(target)
        if mine and theirs and RANK[theirs] > RANK[mine]:
            return f"{edge}: {theirs} is a layer above {mine}"
        if mine in ENGINE_REACH and theirs and under(theirs, "engine") and theirs not in ENGINE_REACH[mine]:
            return f"{edge}: {mine} reaches no {theirs}"
        if target in TOOL_SHARES.get(path, ()):
            if os.path.exists(os.path.join(self.root, os.path.splitext(target)[0] + ".cpp")):
                return f"{edge}: shared without a link, yet not header-only"
            return None
        provider = self.provider(target)
        if provider is None:
            if under(target, "tests") or not layer_of(path):
                return None
            return f"{edge}: not part of a library"
        for owner in sorted(owners):
            if provider not in self.closure.get(owner, {owner}):
                return (f"{edge}: {owner} does not link {provider}"
                        + (" (same level)" if mine and theirs and RANK[mine] == RANK[theirs] else ""))
        return None

    def unit(self, path):
        return layer_of(path) or os.path.dirname(path)

    def check_links(self):
        """A library linking a layer above its own is refused at its CMakeLists."""
        for t in sorted(self.targets.values(), key=lambda t: t.name):
            mine = layer_of(t.folder + "/x")
            if not (t.library and mine):
                continue
            for link in t.links:
                other = self.targets.get(link)
                if other is None:
                    continue
                theirs = layer_of(other.folder + "/x")
                if is_infrastructure(other.folder + "/x"):
                    self.problems.append(f"{t.cmake}: {t.name} links test infrastructure {link}")
                elif theirs and RANK[theirs] > RANK[mine]:
                    self.problems.append(
                        f"{t.cmake}: {t.name} links {link}, a layer above ({mine} -> {theirs})")
                elif (mine in ENGINE_REACH and theirs and under(theirs, "engine")
                      and theirs not in ENGINE_REACH[mine]):
                    self.problems.append(f"{t.cmake}: {t.name} links {link}, yet {mine} reaches no {theirs}")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))
    args = parser.parse_args(argv)
    problems = LayerCheck(os.path.abspath(args.root)).run()
    for p in problems:
        print("layer map:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
