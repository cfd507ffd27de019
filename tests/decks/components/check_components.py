#!/usr/bin/env python3
"""Runs struck.k, whose box, pipes and bolt set are component commands, at 1
and 8 threads, and the same deck with the generated mesh written out as
"NODE", "ELEMENT_SOLID" and "ELEMENT_LPRISM" records (struck_mesh.k in place
of the component commands) at 1 thread: every ".out" history ("dt.out"
without its wall clock) and every result frame must be the same byte for
byte. The info file (which echoes the components), the frame index, the
launcher record, the screen log and the dumps are left out.

usage: check_components.py <kestrom> <folder of struck.k and struck_mesh.k>
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import run_threads, thread_free_contents as contents  # noqa: E402

SKIPPED = ("kestrom.info", "kestrom.launcher", "kestrom.zek", "screen.txt", "deck.k")


def written_out(text, mesh):
    """The deck without its component commands, the mesh before "*END"."""
    kept, skipping = [], False
    for line in text.splitlines(keepends=True):
        if line.startswith("*"):
            skipping = line.startswith("*COMPONENT_")
        if not skipping:
            kept.append(line)
    deck = "".join(kept)
    end = deck.rindex("*END")
    return deck[:end] + mesh + deck[end:]


def compared(folder):
    return sorted(n for n in os.listdir(folder)
                  if n not in SKIPPED and not n.startswith("kestrom_database"))


def main():
    exe, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(os.path.join(folder, "struck.k")) as f:
        generated = f.read()
    with open(os.path.join(folder, "struck_mesh.k")) as f:
        mesh = f.read()
    runs = {"components, 1 thread": run_threads(exe, generated, 1, "components"),
            "components, 8 threads": run_threads(exe, generated, 8, "components"),
            "written mesh, 1 thread": run_threads(exe, written_out(generated, mesh), 1,
                                                  "components_mesh")}
    reference = runs["components, 1 thread"]
    names = compared(reference)
    faults = []
    if not any(n.endswith(".out") for n in names) or not any(n.endswith(".zek") for n in names):
        faults.append("the run wrote no histories or no result frames: %s" % names)
    for label, work in runs.items():
        if compared(work) != names:
            faults.append("%s wrote other files: %s" % (label, compared(work)))
            continue
        for name in names:
            if contents(os.path.join(reference, name)) != contents(os.path.join(work, name)):
                faults.append("%s: %s differs" % (label, name))
    for work in runs.values():
        shutil.rmtree(work, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("the generated and the written meshes give the same %d files" % len(names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
