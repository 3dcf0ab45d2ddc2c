#!/usr/bin/python3
"""The layer check: every #include "folder/..." of a product source names a folder its own folder
may include (the layer list of docs/architecture.md, as data below). Prints each offending file, line and
include, and fails when there is one.

    check_layers.py [ROOT]     (ROOT: the source tree, by default the one this script stands in)
"""
import os
import re
import sys

# Which folder may include which, bottom up. A folder may always include itself; a folder not
# named here belongs to the nearest named folder above it (dxf/entities/ is dxf/). Sub-folders are
# rooms of their own where the layers inside a folder point one way too.
BASE = ["base"]
GEOMETRY = BASE + ["geometry"]
CAD = GEOMETRY + ["cad"]
MODEL = GEOMETRY + ["host/model"]
HOST = CAD + ["dxf", "host/model", "host/automation", "host/bridge", "host/command_line"]
ALLOWED = {
    "base": [],
    "geometry": BASE,
    "geometry/trace": GEOMETRY,
    "sima": GEOMETRY,
    "dxf": GEOMETRY,
    "cad": GEOMETRY,
    "cad/com": CAD,
    "cad/sim": CAD,
    "annotate": CAD,
    "commands": CAD + ["annotate", "sima"],
    "app": CAD + ["annotate", "commands", "sima"],
    "app/win32": CAD + ["annotate", "commands", "app", "cad/com", "sima"],
    "host/model": GEOMETRY,
    "host/automation": CAD + ["host/model"],
    "host/bridge": CAD + ["dxf", "host/model"],
    "host/command_line": GEOMETRY + ["geometry/trace", "cad", "dxf", "host/model",
                                     "host/automation", "host/bridge"],
    "picture": GEOMETRY + ["dxf", "host/model", "host/bridge"],
    "cli": HOST + ["geometry/trace", "sima", "cad/sim", "annotate", "commands", "app", "picture"],
}
PRODUCT = ["base", "geometry", "sima", "dxf", "cad", "annotate", "commands", "app", "host", "picture",
           "cli"]
SOURCE = re.compile(r"\.(h|hpp|cpp|cc|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of(path):
    """The named folder a path belongs to, or None outside every named folder."""
    parts = path.split("/")[:-1]
    while parts:
        room = "/".join(parts)
        if room in ALLOWED:
            return room
        parts.pop()
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    bad = 0
    scanned = 0
    for top in PRODUCT:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                room = room_of(path)
                scanned += 1
                if room is None:
                    print(f"{path}: its folder is in no layer of the list")
                    bad += 1
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or "/" not in m.group(1):
                            continue
                        target = room_of(m.group(1))
                        if target is None and m.group(1).split("/")[0] not in PRODUCT:
                            continue  # not a product folder (a system or generated header)
                        if target == room or target in ALLOWED.get(room, []):
                            continue
                        print(f'{path}:{number}: {room}/ may not include "{m.group(1)}"')
                        bad += 1
    if scanned == 0:
        print(f"no product sources under {root}")
        return 1
    if bad:
        print(f"{bad} fault(s) against the layers (docs/architecture.md, Layers)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
