#!/usr/bin/env python3
"""Checks that the backend's layers point one way down:

    hosts -> app -> {plan, vmix, thumbs, remote, devices, export} -> {net, bridge} -> platform
          -> core

Every library's include directory is the repository root, so the compiler alone would let vmix/
include app/. This check closes that gap: each `#include "dir/..."` of a layer's sources must
name its own folder or one below it, and each cuvelo_* library a layer's CMakeLists.txt links
must belong to a layer below it (or be its own). Subsystems of one level do not include each
other: what two of them share moves down a level. Unit tests (<layer>/tests/) may also use the
shared test helpers in tests/. fuzz/, bench/ and tools/ sit outside the layers.

Prints every offence as file:line and exits 1 when there is one.
    tools/layers/check_layers.py [repository root]
"""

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


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
    offences = check_includes(root) + check_links(root)
    for offence in offences:
        print(offence)
    if offences:
        print(f"{len(offences)} layer violation(s): move the shared piece down a layer instead")
        return 1
    print("layers: every include and link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
