"""Reading "gpu.info" and comparing it with a golden file written from the
report texts: "{version}" stands for the solver version the run shows on
screen, "<t>" for one timing field."""
import os
import re

# One timing field: right-aligned in ten columns, three decimals.
TIME_FIELD = "(?:" + "|".join(" {%d}\\d{%d}\\.\\d{3}" % (6 - k, k) for k in range(1, 7)) + ")"


def gpu_info(work):
    path = os.path.join(work, "gpu.info")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return f.read()


def version(screen):
    m = re.search(r"\(version ([^)]*)\)", screen)
    if not m:
        raise AssertionError("no version on screen")
    return m.group(1)


def golden_text(folder, name, solver_version):
    with open(os.path.join(folder, "golden", name)) as f:
        return f.read().replace("{version}", solver_version)


def first_difference(text, expected):
    """Line-by-line comparison ("<t>" a timing field); None when equal."""
    got_lines, want_lines = text.split("\n"), expected.split("\n")
    for k, (got, want) in enumerate(zip(got_lines, want_lines)):
        pattern = "^" + re.escape(want).replace(re.escape("<t>"), TIME_FIELD) + "$"
        if not re.match(pattern, got):
            return "line %d: %r, expected %r" % (k + 1, got, want)
    if len(got_lines) != len(want_lines):
        return "%d lines, expected %d" % (len(got_lines), len(want_lines))
    return None
