#!/usr/bin/env python3
"""Runs two contact examples at 1, 3, 8 and all threads and compares what they
write byte for byte:

- "perforation": a coarse, free-edged copy of the plate perforation
  (examples/plate_perforation.py "400 12 3 free"), where erosion changes the
  contact surface as the projectile goes through;
- "anvil": the Taylor rod of examples/taylor_bar.py on its elastic anvil
  ("4 3 54 contact"), its first 20 us, while the rod's face is pressed.

Every file of the run folder must be the same at every thread count: the
".out" histories ("dt.out" without its last column, the wall clock) and the
result frames. Files that hold the run's own clocks, thread count or date
are left out: "kestrom.info", "kestrom.launcher", the frame index
"kestrom.zek", the screen log and the result database files, which keep
copies of them.

With a fourth argument, a library that refuses every thread start, the
case runs at 1 thread with and without it preloaded instead: a run that can
have no contact worker must write the same files as one that has it.

usage: check_contact_threads.py <kestrom> <examples folder> perforation|anvil
                                [no-thread library]
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import run_threads, thread_free_contents as contents  # noqa: E402

CASES = {
    "perforation": ("plate_perforation.py", ["400", "12", "3", "free"], None),
    "anvil": ("taylor_bar.py", ["4", "3", "54", "contact"], ("8.0000e-05,", "2.0000e-05,")),
}
SKIPPED = ("kestrom.info", "kestrom.launcher", "kestrom.zek", "screen.txt")


def compared(folder):
    return sorted(n for n in os.listdir(folder)
                  if n not in SKIPPED and not n.startswith("kestrom_database") and n != "deck.k")


def run(exe, deck, threads, preload=None):
    with open(deck) as f:
        return run_threads(exe, f.read(), threads, "contact_threads", 900, preload)


def main():
    exe, examples, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    script, arguments, end = CASES[case]
    text = subprocess.run([sys.executable, os.path.join(examples, script)] + arguments,
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    if end is not None:
        if end[0] not in text:
            raise SystemExit("FAILED: the deck's end time %s is not where it was" % end[0])
        text = text.replace(end[0], end[1], 1)
    scratch = tempfile.mkdtemp(prefix="kestrom_contact_threads_deck_%d_" % os.getpid())
    deck = os.path.join(scratch, "deck.k")
    with open(deck, "w") as f:
        f.write(text)
    if len(sys.argv) > 4:
        # 0 stands for the run without a thread of its own, at 1 thread.
        counts = [1, 0]
        runs = {1: run(exe, deck, 1), 0: run(exe, deck, 1, os.path.abspath(sys.argv[4]))}
    else:
        counts = sorted({1, 3, 8, max(os.cpu_count() or 1, 1)})
        runs = {t: run(exe, deck, t) for t in counts}
    faults = []
    names = compared(runs[1])
    if not any(n.endswith(".out") for n in names) or not any(n.endswith(".zek") for n in names):
        faults.append("the run wrote no histories or no result frames: %s" % names)
    for t in counts[1:]:
        if compared(runs[t]) != names:
            faults.append("%d threads wrote other files: %s" % (t, compared(runs[t])))
            continue
        for name in names:
            if contents(os.path.join(runs[1], name)) != contents(os.path.join(runs[t], name)):
                faults.append("%s differs between 1 and %d threads" % (name, t))
    for folder in list(runs.values()) + [scratch]:
        shutil.rmtree(folder, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("%s: %d files the same at %s threads" % (case, len(names), ", ".join(map(str, counts))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
