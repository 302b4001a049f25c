#!/usr/bin/env python3
"""Runs scripts/check-layers on small throw-away trees: each case plants one include."""
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]

# (file, the include it holds, whether the layer check must refuse it)
CASES = [
    ("data/table.cpp", "window/grid_model.h", True),
    ("calc/calculator.h", "checks/check_base.h", True),
    ("exchange/host.h", "reports/report.h", True),
    ("window/session.cpp", "window/ui/view.h", True),
    ("reports/report.cpp", "reports/render/page.h", True),
    ("spreadsheet/import.cpp", "app/cli/commands.h", True),
    ("shell/ui/main_window.cpp", "window/ui/view.h", True),
    ("package/ui/intake.cpp", "window/project_session.h", True),
    ("checks/ui/check_window.cpp", "reports/render/page.h", True),
    ("reports/render/page.cpp", "window/ui/view.h", True),
    ("window/grid.cpp", "shell/ui/qt_text.h", True),
    ("window/ui/view.cpp", "spreadsheet/ui/dialog.h", True),
    ("checks/rule.cpp", "expression/variables.h", False),
    ("exchange/host.h", "package/zip.h", False),
    ("package/zip.cpp", "expression/variables.h", False),
    ("window/ui/view.cpp", "window/project_session.h", False),
    ("window/ui/view.cpp", "checks/check_base.h", False),
    ("window/ui/view.cpp", "reports/render/page.h", False),
    ("window/ui/view.cpp", "shell/ui/qt_text.h", False),
    ("spreadsheet/ui/dialog.cpp", "services/ui/picker.h", False),
    ("reports/ui/viewer.cpp", "reports/render/page.h", False),
    ("app/gui/main_window.cpp", "window/ui/view.h", False),
    ("app/cli/main.cpp", "window/ui/view.h", False),
    ("tests/data/table_test.cpp", "app/cli/commands.h", False),
    ("data/table.cpp", "data/records.h", False),
]


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


failures = []
for path, include, refused in CASES:
    with tempfile.TemporaryDirectory() as root:
        write(root, "shell/settings.h", "#pragma once\n")
        write(root, path, f'#pragma once\n#include <string>\n#include "{include}"\n')
        result = run(root)
        if refused and (result.returncode == 0 or f'{path}:3: includes "{include}"' not in result.stdout):
            failures.append(f"{path} -> {include}: not refused\n{result.stdout}")
        if not refused and result.returncode != 0:
            failures.append(f"{path} -> {include}: refused\n{result.stdout}")

# A comment or a system header naming a higher folder is not an include of ours.
with tempfile.TemporaryDirectory() as root:
    write(root, "data/x.cpp", '// see "window/ui/view.h"\n#include <window/ui/view.h>\n')
    if run(root).returncode != 0:
        failures.append("a comment or angle-bracket include was taken for a back-include")

# An empty tree is not a pass.
with tempfile.TemporaryDirectory() as root:
    if run(root).returncode == 0:
        failures.append("an empty tree passed")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
