#!/usr/bin/env python3
"""Checks that the backend's and the UI's layers point one way down.

Backend:

    hosts -> app -> {plan, vmix, thumbs, remote, devices, export} -> {net, bridge} -> platform
          -> core

Every library's include directory is the repository root, so the compiler alone would let vmix/
include app/. This check closes that gap: each `#include "dir/..."` of a layer's sources must
name its own folder or one below it, and each cuvelo_* library a layer's CMakeLists.txt links
must belong to a layer below it (or be its own). Subsystems of one level do not include each
other: what two of them share moves down a level. Unit tests (<layer>/tests/) may also use the
shared test helpers in tests/. fuzz/, bench/ and tools/ sit outside the layers.

UI (frontend/src): the same for TypeScript imports. The page's entry (main.tsx, App.tsx) may use
everything; a feature (features/<name>/, a view) may use every service folder and only the
features UI_FEATURE_USES names for it; a service folder uses only the folders UI_BELOW names, so
no service reaches a view and bridge/ reaches no widget. The two tables have no circle, and no
module of the page imports itself back through others: an import circle is an offence too.
Tests (__tests__/) may use any folder, since they check across the layers (the catalogue test
reads what every view sends); testing/ holds their helpers and is used by tests alone.

Prints every offence as file:line and exits 1 when there is one.
    tools/layers/check_layers.py [repository root]
"""

import os
import pathlib
import re
import sys

SUBSYSTEMS = ["plan", "vmix", "thumbs", "remote", "devices", "export"]

# What each layer may use besides itself.
BELOW = {
    "core": [],
    "platform": ["core"],
    "net": ["platform", "core"],
    # The operation registry, its worker pools and the event bus: every subsystem registers its
    # own operations, so the bridge sits below them, beside net (neither uses the other).
    "bridge": ["platform", "core"],
    **{s: ["net", "bridge", "platform", "core"] for s in SUBSYSTEMS},
    "app": SUBSYSTEMS + ["net", "bridge", "platform", "core"],
    "hosts": ["app"] + SUBSYSTEMS + ["net", "bridge", "platform", "core"],
    # The shared test helpers stand beside the layers they fake or start (vmix-sim over net/).
    "tests": ["net", "platform", "core"],
}

# Libraries that are not a layer of ours (third-party wrappers) may be linked by anyone.
LIBRARY_LAYER = {
    "cuvelo_core": "core",
    "cuvelo_platform": "platform",
    "cuvelo_heap": "platform",
    "cuvelo_net": "net",
    "cuvelo_bridge": "bridge",
    "cuvelo_app": "app",
    "cuvelo_browser_host": "hosts",
    "cuvelo_desktop_host": "hosts",
    "cuvelo_ui_assets": "hosts",
    "cuvelo_testsupport": "tests",
    **{f"cuvelo_{s}": s for s in SUBSYSTEMS},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')
LINK = re.compile(r"target_link_libraries\s*\(\s*(\S+)([^)]*)\)", re.S)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".ipp"}


def allowed(layer: str, used: str, in_tests: bool) -> bool:
    if used == layer or used in BELOW[layer]:
        return True
    return in_tests and used == "tests"


def check_includes(root: pathlib.Path) -> list[str]:
    offences = []
    for layer in BELOW:
        folder = root / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root)
            in_tests = "tests" in relative.parts[1:]
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                used = match.group(1)
                if used in BELOW and not allowed(layer, used, in_tests):
                    offences.append(
                        f"{relative}:{number}: {layer}/ includes {used}/ "
                        f"({layer} may use {', '.join([layer] + BELOW[layer]) or 'nothing'})"
                    )
    return offences


def check_links(root: pathlib.Path) -> list[str]:
    offences = []
    for layer in BELOW:
        cmake = root / layer / "CMakeLists.txt"
        if not cmake.is_file():
            continue
        text = cmake.read_text(encoding="utf-8")
        for match in LINK.finditer(text):
            target = match.group(1)
            # Test programs may link the test helpers; the library itself may not.
            is_test_program = not target.startswith("cuvelo_")
            number = text.count("\n", 0, match.start()) + 1
            for library in re.findall(r"\bcuvelo_\w+", match.group(2)):
                used = LIBRARY_LAYER.get(library)
                if used is None or allowed(layer, used, is_test_program):
                    continue
                offences.append(
                    f"{cmake.relative_to(root)}:{number}: {target} links {library} "
                    f"({used}/ is not below {layer}/)"
                )
    return offences


UI_SERVICES = ["model", "i18n", "catalog", "bridge", "remote", "ui", "thumbs", "vmix", "plan",
               "link", "exec", "playback", "services", "testing"]

# What each service folder of the page may use besides itself: the plain records (model/) at
# the bottom, the link to the backend (bridge/) on them, the shared widgets and page services
# (ui/) over that, then the subsystems, the vMix link (the clients, probes and feed over vmix/),
# the executor and playback, and on top services/, which builds them once for the views.
UI_BELOW = {
    "model": [],
    "i18n": ["model"],
    "catalog": ["i18n", "model"],
    "bridge": ["model"],
    "remote": ["model"],
    "ui": ["bridge", "catalog", "i18n", "model"],
    "thumbs": ["ui", "bridge", "model"],
    "vmix": ["ui", "bridge", "catalog", "model"],
    "plan": ["ui", "bridge", "catalog", "i18n", "model"],
    "link": ["vmix", "plan", "bridge", "model"],
    "exec": ["vmix", "remote", "ui", "bridge", "catalog", "i18n", "model"],
    "playback": ["exec", "plan", "vmix", "ui", "bridge", "catalog", "i18n", "model"],
    "services": ["playback", "exec", "link", "plan", "vmix", "thumbs", "ui", "remote", "bridge",
                 "catalog", "i18n", "model"],
    "testing": ["services", "playback", "exec", "link", "plan", "vmix", "thumbs", "ui", "remote",
                "bridge", "catalog", "i18n", "model"],
}

# Which other features a feature may use. main/ is the shell that lays the others out, so no
# feature uses it; what a feature and the shell share lives in a service folder instead.
UI_FEATURE_USES = {
    "main": ["builder", "cueEditor", "files", "inputBrowser", "logs", "planData", "settings",
             "timeline", "update"],
    "inputBrowser": [],
    "cueEditor": ["builder", "timeline", "validation"],
    "timeline": ["showTools"],
    "builder": ["showTools"],
    "planData": ["timeline"],
    "files": ["planData"],
    "settings": ["update", "validation"],
    "showTools": [],
    "validation": [],
    "update": [],
    "logs": [],
}

# Circles known and left: VmixApiService takes the answer text from send.ts, whose functions
# take a VmixApiService (a type only). It goes once the answer text has a module of its own.
UI_CIRCLES_LEFT = [{"vmix/VmixApiService.ts", "vmix/send.ts"}]

UI_IMPORT = re.compile(r"""(?:\bfrom|\bimport|vi\.mock\s*\()\s*\(?\s*['"](\.{1,2}/[^'"\n]+)['"]""")
UI_SUFFIXES = ("", ".ts", ".tsx", "/index.ts", "/index.tsx")


def ui_unit(relative: pathlib.PurePath) -> str:
    """The layer of a file under frontend/src: a feature, a service folder or the entry."""
    parts = relative.parts
    if len(parts) == 1:
        return "entry"
    if parts[0] == "features" and len(parts) > 2:
        return "features/" + parts[1]
    return parts[0]


def ui_may_use(unit: str, used: str, in_tests: bool) -> bool:
    if unit == used or unit == "entry" or in_tests:
        return True
    if used == "entry" or used == "testing":
        return False
    if unit.startswith("features/"):
        if not used.startswith("features/"):
            return True
        return used[len("features/") :] in UI_FEATURE_USES.get(unit[len("features/") :], [])
    return used in UI_BELOW.get(unit, [])


def resolve_ui(path: pathlib.Path, imported: str) -> pathlib.Path | None:
    base = path.parent / imported
    for suffix in UI_SUFFIXES:
        candidate = pathlib.Path(os.path.normpath(str(base) + suffix))
        if candidate.is_file():
            return candidate
    return None


def table_circles(table: dict[str, list[str]]) -> list[str]:
    """Names of the entries of a uses-table that reach themselves again."""
    circles = []
    for start in table:
        seen, todo = set(), list(table[start])
        while todo:
            name = todo.pop()
            if name == start:
                circles.append(start)
                break
            if name not in seen:
                seen.add(name)
                todo.extend(table.get(name, []))
    return circles


def import_circles(graph: dict[pathlib.Path, set[pathlib.Path]]) -> list[list[pathlib.Path]]:
    """The strongly connected groups of more than one module (Tarjan), each sorted."""
    index: dict[pathlib.Path, int] = {}
    low: dict[pathlib.Path, int] = {}
    stack: list[pathlib.Path] = []
    on_stack: set[pathlib.Path] = set()
    groups = []

    def visit(node: pathlib.Path) -> None:
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for used in sorted(graph.get(node, ())):
            if used not in index:
                visit(used)
                low[node] = min(low[node], low[used])
            elif used in on_stack:
                low[node] = min(low[node], index[used])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def check_ui_imports(root: pathlib.Path) -> list[str]:
    src = root / "frontend" / "src"
    if not src.is_dir():
        return []
    offences = [
        f"{__file__}: UI_BELOW has a circle through {name}/" for name in table_circles(UI_BELOW)
    ]
    offences += [
        f"{__file__}: UI_FEATURE_USES has a circle through features/{name}/"
        for name in table_circles(UI_FEATURE_USES)
    ]
    graph: dict[pathlib.Path, set[pathlib.Path]] = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".ts", ".tsx") or not path.is_file():
            continue
        relative = path.relative_to(src)
        in_tests = "__tests__" in relative.parts
        unit = ui_unit(relative)
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in UI_IMPORT.finditer(text):
            target = resolve_ui(path, match.group(1))
            if target is None or src not in target.parents:
                continue
            used = ui_unit(target.relative_to(src))
            if not in_tests and target.suffix in (".ts", ".tsx"):
                graph.setdefault(path, set()).add(target)
            if not ui_may_use(unit, used, in_tests):
                number = text.count("\n", 0, match.start()) + 1
                if unit.startswith("features/"):
                    others = UI_FEATURE_USES.get(unit[len("features/") :], [])
                    rule = f"{unit}/ may use the services and {', '.join(others) or 'no feature'}"
                else:
                    rule = f"{unit}/ may use {', '.join(UI_BELOW.get(unit, [])) or 'nothing else'}"
                offences.append(
                    f"{path.relative_to(root)}:{number}: {unit}/ imports {used}/ ({rule})"
                )
    for group in import_circles(graph):
        if {str(p.relative_to(src)) for p in group} in UI_CIRCLES_LEFT:
            continue
        names = " -> ".join(str(p.relative_to(src)) for p in group)
        offences.append(f"{group[0].relative_to(root)}: import circle: {names}")
    return offences


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
    offences = check_includes(root) + check_links(root) + check_ui_imports(root)
    for offence in offences:
        print(offence)
    if offences:
        print(f"{len(offences)} layer violation(s): move the shared piece down a layer instead")
        return 1
    print("layers: every include, link and UI import points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
