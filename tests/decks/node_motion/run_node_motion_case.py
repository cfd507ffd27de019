#!/usr/bin/env python3
"""Records node motions in one run and prescribes them in another through the
exported node_bc_motion.k: the second run reproduces the recorded
displacement at every ASCII time.

usage: run_node_motion_case.py <kestrom> <decks folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402


def run(exe, deck, folder):
    done = subprocess.run([exe, "i=" + deck], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    screen = done.stdout.decode(errors="replace")
    if done.returncode != 0 or "Termination at time" not in screen:
        raise RuntimeError("%s ended with %d:\n%s" % (deck, done.returncode, screen[-2000:]))


def displacements(path, node):
    return {r[0]: r[5] for r in rows(path) if int(r[1]) == node}


def main():
    exe, decks = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="kestrom_node_motion_%d_" % os.getpid())
    try:
        for name in ("record.k", "replay.k"):
            shutil.copy(os.path.join(decks, name), work)
        run(exe, "record.k", work)
        with open(os.path.join(work, "node_bc_motion.k")) as f:
            text = f.read()
        assert "V, X, 4" in text and "D, X, 1" in text, "motion letters:\n" + text
        recorded = displacements(os.path.join(work, "node.out"), 17)
        replay = os.path.join(work, "replay")
        os.makedirs(replay)
        for name in ("replay.k", "node_bc_motion.k"):
            shutil.copy(os.path.join(work, name), replay)
        run(exe, "replay.k", replay)
        again = displacements(os.path.join(replay, "node.out"), 17)
        scale = max(abs(d) for d in recorded.values())
        common = sorted(set(recorded) & set(again))
        assert len(common) >= 9, "common output times: %s" % common
        for t in common:
            assert abs(again[t] - recorded[t]) <= 1e-3 * scale, \
                "at t = %g: %g, recorded %g" % (t, again[t], recorded[t])
    except (AssertionError, RuntimeError, OSError, ValueError) as fault:
        print("FAILED: %s" % fault)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
