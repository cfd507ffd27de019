#!/usr/bin/env python3
"""The built-in benchmark decks of "bm=" through the executable.

usage: run_case.py <kestrom> <case>

options    bm=t9, bm=t, bm=g1, bm=t0 and bm=t5g print their texts and end with
           exit code 1; "--list-bm" lists the eight tests with exit code 0.
check      every deck, also with GPU acceleration (bm=gt<id>), is written and
           read by a check run ("m=1") without a message and no deck file is
           left behind; bm=t3x selects test 3.
together   two benchmark runs started at once in one folder each run their
           own deck and leave none behind.
full <id>  test <id> runs to its end time (long label).
"""
import os
import shutil
import subprocess
import sys
import tempfile

NAMES = ["Linear elements", "Quadratic elements", "Cubic elements",
         "Particle blast with element structure", "Particle blast without element structure",
         "Smoothed-particle hydrodynamics", "Contact test 1", "Contact test 2"]


def scratch(name):
    return tempfile.mkdtemp(prefix="kestrom_bm_%s_%d_" % (name, os.getpid()))


def start(exe, work, args):
    env = dict(os.environ, OMP_NUM_THREADS="2", KESTROM_HOST_DEVICES="1")
    return subprocess.Popen([exe] + args, cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def run(exe, work, args, expect):
    p = start(exe, work, args)
    out, _ = p.communicate(timeout=14000)
    if p.returncode != expect:
        raise AssertionError("%s ended with %d, not %d:\n%s" % (args, p.returncode, expect,
                                                               out[-3000:]))
    return out


def decks_left(work):
    """Files whose name is a generated deck name (20 characters of the
    alphabet, no extension)."""
    return [n for n in os.listdir(work) if len(n) == 20 and n.isalnum()]


def options(exe):
    work = scratch("options")
    for arg, text in (("bm=t9", " Invalid benchmark test id"),
                      ("bm=t", " No benchmark test selected"),
                      ("bm=g1", " Invalid benchmark test id"),
                      ("bm=t0", " Invalid benchmark test id"),
                      ("bm=t5g", " Invalid benchmark test id")):
        out = run(exe, work, [arg], 1)
        if text + "\n" not in out:
            raise AssertionError("%s: %r not printed:\n%s" % (arg, text, out))
    out = run(exe, work, ["--list-bm"], 0)
    want = (" Usage: kestrom bm=[options]\n\n Options:\n"
            "   bm=t<id>            Start test <id>\n"
            "   bm=gt<id>           Start test <id> with GPU acceleration\n"
            "   bm=g<device>t<id>   Start test <id> with GPU acceleration on device <device>\n\n"
            " Tests (8):\n" + "".join("   %d: %s\n" % (k + 1, n) for k, n in enumerate(NAMES)))
    if want not in out:
        raise AssertionError("the list differs:\n%s" % out)
    if decks_left(work):
        raise AssertionError("an option error left a deck: %s" % decks_left(work))
    shutil.rmtree(work, ignore_errors=True)
    print("options: five errors with their texts and exit code 1; the list of 8 tests")


def check(exe):
    work = scratch("check")
    for test in range(1, 9):
        for prefix in ("t", "gt"):
            out = run(exe, work, ["bm=%s%d" % (prefix, test), "m=1"], 0)
            if "Check run finished" not in out:
                raise AssertionError("bm=%s%d: no clean check run:\n%s" % (prefix, test, out[-3000:]))
            for word in ("Error", "Warning", "not available"):
                if word in out:
                    raise AssertionError("bm=%s%d says %r:\n%s" % (prefix, test, word, out[-3000:]))
    # Characters after the test ID are ignored.
    out = run(exe, work, ["bm=t3x", "m=1"], 0)
    if "Check run finished" not in out:
        raise AssertionError("bm=t3x did not run test 3:\n%s" % out[-3000:])
    if decks_left(work):
        raise AssertionError("deck files left behind: %s" % decks_left(work))
    shutil.rmtree(work, ignore_errors=True)
    print("check: the eight decks, with and without GPU acceleration, read and built cleanly")


def together(exe):
    work = scratch("together")
    runs = [start(exe, work, ["bm=t7", "m=1"]) for _ in range(2)]
    for p in runs:
        out, _ = p.communicate(timeout=600)
        if p.returncode != 0 or "Check run finished" not in out:
            raise AssertionError("a run of the pair failed (%d):\n%s" % (p.returncode, out[-3000:]))
    if decks_left(work):
        raise AssertionError("deck files left behind: %s" % decks_left(work))
    shutil.rmtree(work, ignore_errors=True)
    print("together: both runs read their own deck; none is left")


def full(exe, test):
    work = scratch("full%d" % test)
    run(exe, work, ["bm=t%d" % test], 0)
    if decks_left(work):
        raise AssertionError("deck files left behind: %s" % decks_left(work))
    shutil.rmtree(work, ignore_errors=True)
    print("full: test %d ran to its end time" % test)


CASES = {"options": options, "check": check, "together": together}

if __name__ == "__main__":
    if sys.argv[2] == "full":
        full(os.path.abspath(sys.argv[1]), int(sys.argv[3]))
    else:
        CASES[sys.argv[2]](os.path.abspath(sys.argv[1]))
