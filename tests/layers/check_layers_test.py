#!/usr/bin/python3
"""The layer check on small trees: a sound one passes, and each planted upward include fails,
named by its file, line and include."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

SOUND = {
    "base/text.h": "#include <string>\n",
    "geometry/point.h": '#include "base/text.h"\n',
    "host/model/drawing.h": '#include "geometry/point.h"\n',
    "cli/main.cpp": '#include "host/model/drawing.h"\n#include "picture/picture.h"\n',
    "picture/picture.h": '#include "host/model/drawing.h"\n',
}
# (file, its text, what the report must name)
PLANTED = [
    ("geometry/bad.cpp", '#include "geometry/point.h"\n#include "cad/automation.h"\n',
     'geometry/bad.cpp:2: geometry/ may not include "cad/automation.h"'),
    ("host/model/bad.h", '#include "host/automation/host.h"\n',
     'host/model/bad.h:1: host/model/ may not include "host/automation/host.h"'),
    ("dxf/bad.cpp", '#include "host/bridge/dxf_bridge.h"\n',
     'dxf/bad.cpp:1: dxf/ may not include "host/bridge/dxf_bridge.h"'),
    ("host/stray/bad.cpp", "int x;\n", "host/stray/bad.cpp: its folder is in no layer of the list"),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return r.returncode, r.stdout


def main():
    failures = []
    code, out = run(SOUND)
    if code != 0:
        failures.append(f"a sound tree failed:\n{out}")
    for path, text, expected in PLANTED:
        code, out = run({**SOUND, path: text})
        if code == 0 or expected not in out:
            failures.append(f"{path}: expected failure naming\n  {expected}\ngot {code}:\n{out}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
