#!/usr/bin/env python3
"""Fails on any #include "..." under src/core that the layer rules do not allow, naming file and line."""
import pathlib
import re
import sys

# Which core folder may include which, besides itself, the standard library and Qt Core/Network.
ALLOWED = {
    "app": set(),
    "views": {"app"},
    "model": {"app"},
    "cache": {"app", "model"},
    "retrieval": {"app", "model", "cache", "views"},
    "outline": {"app", "model", "cache", "views", "retrieval"},
    "documents": {"app", "model", "cache", "outline"},
    "browser": {"app", "model"},
}
FOLDERS = set(ALLOWED) | {"startup"}
ALLOWED["startup"] = set(ALLOWED)
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<(Qt\w+)/")
CORE_QT = {"QtCore", "QtNetwork"}

core = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src/core")
faults = []
for path in sorted(core.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    folder = path.relative_to(core).parts[0]
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{number}"
        if folder not in FOLDERS:
            faults.append(f"{where}: {folder}/ is not a core folder")
            break
        angled = ANGLED.match(line)
        if angled and angled.group(1) not in CORE_QT:
            faults.append(f"{where}: the core may not include {angled.group(1)}")
        quoted = QUOTED.match(line)
        if not quoted:
            continue
        target = quoted.group(1).split("/")[0]
        if "/" not in quoted.group(1):
            faults.append(f"{where}: include \"{quoted.group(1)}\" names no folder")
        elif target not in FOLDERS:
            faults.append(f"{where}: {folder}/ may not include {quoted.group(1)} (not a core header)")
        elif target != folder and target not in ALLOWED[folder]:
            faults.append(f"{where}: {folder}/ may not include {quoted.group(1)}")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
