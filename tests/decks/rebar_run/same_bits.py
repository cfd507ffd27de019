#!/usr/bin/env python3
"""Two builds of kestrom give the same bits on the rebar decks: every case of
rebar_run/run_case.py and rebar/run_case.py, and the reinforced-concrete
examples, is run by each build at 1 and at 4 threads (where a case sets its
own thread counts, those), and every file the runs leave is compared byte
for byte: rebar.out, sensor_rebar.out, the frames, the dumps and all other
output, but for what holds wall-clock times (see TIMED). A case's own
verdict must be the same for both builds too.

usage: same_bits.py <kestrom before> <kestrom after> [case ...]
       (no case: all; a case is "rebar_run.<name>", "rebar.<name>" or
       "example.<deck>")

For speed work on the rebar stages, which must not change a result."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DECKS = os.path.dirname(HERE)
RESTART = os.path.join(DECKS, "restart")
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(DECKS)), "examples")
sys.path.insert(0, DECKS)

import scratch_runs  # noqa: E402

RUN_CASES = ["bonded_pull", "sliding_pull", "free_stretch", "expression_curve", "pulse", "mass_scaling_erosion",
             "translate_spin", "pullout", "pullout_back", "pullout_curve", "contact_rest",
             "contact_exclusions", "contact_threads", "contact_fast", "restart_block",
             "continued", "gpu_switch", "hinge", "hinge_energy", "contact_without_bars",
             "critical_truss", "continued_failed", "shuffled_chain", "many_bars"]
SETUP_CASES = ["info_blocks", "bad_decks", "part_change", "real_run"]
EXAMPLE_DECKS = ["rc_beam.k", "rc_slab.k"]

# Files that differ between two runs of one build: the screen logs and the
# history with the wall clock per cycle (dt.out, and its copy in the text
# part of a dump). The others are compared but for the run's date and clock
# time (in the result file's header, the logs' headings), the timing tables
# of the logs (*.info) and the dumps' timers: a dump is compared array by
# array, with its globals.
TIMED = {"dt.out", "screen.txt"}
DATE = re.compile(rb"[0-9]+/[0-9]+/[0-9]+ [0-9]+:[0-9]+:[0-9]+ [AP]M")


def dump_contents(path):
    if RESTART not in sys.path:
        sys.path.insert(0, RESTART)
    import compare_dumps  # noqa: E402
    dump, names = compare_dumps.Dump(path), compare_dumps.slot_names()
    arrays = [compare_dumps.content(dump, p, k, len(names[p]))
              for p in "irsc" for k in range(len(names[p]))]
    return arrays, list(dump.iglobal), list(dump.rglobal)


def contents(path):
    """What of a file two runs of one build share."""
    name = os.path.basename(path)
    if name.endswith(".dat") and "database" in name:
        return None  # the text part of a dump, dt.out's rows among it
    if name.endswith(".bin") and "database" in name:
        return dump_contents(path)
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"ZKDB"):
        data = data[:16] + data[20:]  # the header's clock time
    if name.endswith(".info"):
        for table in (b" TIMING INFORMATION", b"[ GPU TIMING INFO ]"):
            data = data.split(table)[0]
    return DATE.sub(b"", data)


def load(folder, name):
    sys.path.insert(0, folder)
    import importlib.util
    found = importlib.util.spec_from_file_location(name, os.path.join(folder, "run_case.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    sys.path.pop(0)
    return module


def numbered_folders(root):
    """mkdtemp for the cases' own scratch runs: numbered folders under root
    in the order asked, so that both builds' runs have the same names."""
    count = [0]

    def mkdtemp(prefix="", suffix="", dir=None):
        count[0] += 1
        folder = os.path.join(root, "scratch%03d" % count[0])
        os.makedirs(folder)
        return folder
    return mkdtemp


def run_case(function, exe, folder, threads):
    os.makedirs(folder)
    os.environ["OMP_NUM_THREADS"] = str(threads)
    os.environ["OMP_WAIT_POLICY"] = "passive"
    scratch_runs.tempfile.mkdtemp = numbered_folders(folder)
    try:
        function(exe, folder)
    except scratch_runs.Failure as failure:
        return "failed: %s" % failure
    finally:
        scratch_runs.tempfile.mkdtemp = tempfile.mkdtemp
    return "ran"


def run_example(deck, exe, folder, threads):
    os.makedirs(folder)
    shutil.copy(os.path.join(EXAMPLES, deck), folder)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    with open(os.path.join(folder, "screen.txt"), "w") as screen:
        done = subprocess.run([exe, "i=" + deck], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              stdout=screen, stderr=subprocess.STDOUT, timeout=1200)
    return "ran" if done.returncode == 0 else "ended with %d" % done.returncode


def differences(a, b):
    """Files only in one tree or with other bytes, by path under the trees."""
    found = []
    for root, dirs, files in os.walk(a):
        dirs.sort()
        rel = os.path.relpath(root, a)
        other = os.path.join(b, rel)
        for name in sorted(files):
            if name in TIMED:
                continue
            mine, theirs = os.path.join(root, name), os.path.join(other, name)
            if not os.path.exists(theirs):
                found.append(os.path.join(rel, name) + " (only before)")
            elif contents(mine) != contents(theirs):
                found.append(os.path.join(rel, name))
    for root, dirs, files in os.walk(b):
        rel = os.path.relpath(root, b)
        for name in files:
            if name not in TIMED and not os.path.exists(os.path.join(a, rel, name)):
                found.append(os.path.join(rel, name) + " (only after)")
    return found


def count_files(folder):
    return sum(len([f for f in files if f not in TIMED]) for _, _, files in os.walk(folder))


def main():
    before, after = (os.path.abspath(p) for p in sys.argv[1:3])
    run_module = load(HERE, "rebar_run_cases")
    setup_module = load(os.path.join(DECKS, "rebar"), "rebar_setup_cases")
    cases = {}
    for name in RUN_CASES:
        cases["rebar_run." + name] = lambda exe, f, t, n=name: run_case(
            getattr(run_module, n), exe, f, t)
    for name in SETUP_CASES:
        cases["rebar." + name] = lambda exe, f, t, n=name: run_case(
            getattr(setup_module, n), exe, f, t)
    for deck in EXAMPLE_DECKS:
        cases["example." + deck] = lambda exe, f, t, d=deck: run_example(d, exe, f, t)
    chosen = sys.argv[3:] or list(cases)
    work = tempfile.mkdtemp(prefix="kestrom_same_bits_")
    bad = 0
    for case in chosen:
        for threads in (1, 4):
            folders = [os.path.join(work, build, case, "t%d" % threads) for build in ("a", "b")]
            states = [cases[case](exe, f, threads) for exe, f in zip((before, after), folders)]
            diff = differences(*folders)
            files = count_files(folders[0])
            same = not diff and states[0] == states[1]
            bad += not same
            print("%-36s %d thread(s): %4d files %s (%s / %s)" %
                  (case, threads, files, "same" if same else "DIFFER", states[0], states[1]))
            for d in diff[:20]:
                print("    ", d)
            sys.stdout.flush()
    if bad:
        print("work folder:", work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
