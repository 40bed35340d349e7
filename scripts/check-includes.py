#!/usr/bin/env python3
"""Fails on any #include under src/core that the layer rules do not allow, and on any mention of Qt Widgets
there, naming file and line. The linker is the real guarantee; this names the line before the build fails."""
import pathlib
import re
import subprocess
import sys

# Which core folder may include which, besides itself, the standard library and Qt Core/Network.
ALLOWED = {
    "app": set(),
    "views": {"app"},
    "model": {"app"},
    "cache": {"app", "model"},
    "compare": {"app", "model", "views"},
    "retrieval": {"app", "model", "cache", "views", "compare", "browser"},
    "outline": {"app", "model", "cache", "views", "compare", "retrieval"},
    "documents": {"app", "model", "cache", "outline"},
    "browser": {"app", "model"},
}
FOLDERS = set(ALLOWED) | {"startup"}
ALLOWED["startup"] = set(ALLOWED)
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<(Qt\w+)/")
BARE = re.compile(r"^\s*#\s*include\s*<(\w+)>")
CORE_QT = {"QtCore", "QtNetwork"}
WIDGETS_NAMED = re.compile(r"QtWidgets|Qt6?::Widgets")
# Widgets headers included without their module prefix, as <QApplication>: the names Qt itself installs.
qt_headers = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_HEADERS"], capture_output=True, text=True,
                            check=True).stdout.strip()
WIDGETS_HEADERS = {header.name for header in pathlib.Path(qt_headers, "QtWidgets").iterdir()}
if not WIDGETS_HEADERS:
    sys.exit(f"no Qt Widgets headers in {qt_headers}")

core = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src/core")
faults = []
for path in sorted(core.rglob("*")):
    if not path.is_file():
        continue
    source = path.suffix in (".h", ".cpp")
    folder = path.relative_to(core).parts[0]
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{number}"
        if WIDGETS_NAMED.search(line):
            faults.append(f"{where}: the core may not name Qt Widgets")
            continue
        if not source:
            continue
        if folder not in FOLDERS:
            faults.append(f"{where}: {folder}/ is not a core folder")
            break
        angled = ANGLED.match(line)
        if angled and angled.group(1) not in CORE_QT:
            faults.append(f"{where}: the core may not include {angled.group(1)}")
        bare = BARE.match(line)
        if bare and bare.group(1) in WIDGETS_HEADERS:
            faults.append(f"{where}: the core may not include the Widgets header {bare.group(1)}")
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
