"""What the deck scripts that write their own decks share: a failed check,
the run of a deck text in a folder, the data rows of a history file and the
script entry that runs one named case in a fresh folder."""
import os
import shutil
import subprocess
import sys
import tempfile


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def near(value, exact, relative, floor=0.0):
    return abs(value - exact) <= relative * abs(exact) + floor


def run_deck(exe, text, folder, name, args=(), threads=None):
    """Writes `text` to folder/name (none when text is None) and runs it;
    returns the exit code and the screen output."""
    os.makedirs(folder, exist_ok=True)
    command = [exe] + list(args)
    if text is not None:
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
        command.insert(1, "i=" + name)
    env = dict(os.environ)
    if threads is not None:
        env["OMP_NUM_THREADS"] = str(threads)
    done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, env=env,
                          stderr=subprocess.STDOUT, timeout=600)
    return done.returncode, done.stdout.decode(errors="replace")


def run_deck_ok(exe, text, folder, name, args=(), threads=None):
    code, out = run_deck(exe, text, folder, name, args, threads)
    check(code == 0, "the run of %s ended with %d:\n%s" % (name, code, out[-3000:]))
    return out


def data_lines(folder, name):
    with open(os.path.join(folder, name)) as f:
        return [line for line in f if line.strip() and not line.startswith("#")]


def main(cases, label):
    """usage: <script> <kestrom> <case>: runs cases[case](kestrom, folder) in a
    fresh folder, kept when the case fails."""
    exe, case = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_%s_%s_%d_" % (label, case, os.getpid()))
    try:
        cases[case](os.path.abspath(exe), work)
    except Failure as failure:
        print("FAILED:", failure)
        print("work folder:", work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0
