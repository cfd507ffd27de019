"""What the check scripts of the SPH examples share: the history rows, a run
of the generator's deck, "sph.info" without its timings, the dump and "d="
continuation of a deck and the entry that runs one named case."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from scratch_runs import Failure, check, data_lines  # noqa: E402


def rows(folder, name):
    """The data rows of a history file ("sph_part_energy.out" indents its
    header lines)."""
    return [[float(v) for v in line.split()] for line in data_lines(folder, name)
            if not line.lstrip().startswith("#")]


def generated(generator, args):
    return subprocess.run([sys.executable, generator] + [str(a) for a in args],
                          stdout=subprocess.PIPE, check=True).stdout.decode()


def run(exe, generator, folder, args, threads=1, timeout=3000, edit=None):
    """The generator's deck for `args` (passed through `edit` when given) run
    in `folder` as d.k."""
    os.makedirs(folder, exist_ok=True)
    text = generated(generator, args)
    with open(os.path.join(folder, "d.k"), "w") as f:
        f.write(edit(text) if edit is not None else text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    done = subprocess.run([exe, "i=d.k"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    screen = done.stdout.decode(errors="replace")
    check(done.returncode == 0 and "Termination at time" in screen,
          "the run in %s ended with %d:\n%s" % (folder, done.returncode, screen[-3000:]))


def timing_free(path):
    """"sph.info" without its timing table."""
    with open(path) as f:
        return f.read().split("[ SPH TIMING INFO ]")[0]


def restart(exe, generator, work, args, t_end):
    """The generator's deck with one result frame at its end, dumped at half
    time and continued with "d=": bitwise (tests/decks/sph/restart_bitwise.sh)."""
    os.makedirs(work, exist_ok=True)
    deck = os.path.join(work, "sph_example.k")
    lines = generated(generator, args).split("\n")
    at = lines.index("*OUTPUT") + 2
    fields = lines[at].split(", ")
    fields[0] = "%.6e" % t_end
    lines[at] = ", ".join(fields)
    with open(deck, "w") as f:
        f.write("\n".join(lines))
    done = subprocess.run(["bash", os.path.join(HERE, "..", "sph", "restart_bitwise.sh"), exe,
                           deck, os.path.join(HERE, "..", "restart")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    print(done.stdout.decode(errors="replace"))
    check(done.returncode == 0, "the continued run differs")


def main(cases, label):
    """usage: <script> <kestrom> <generator> <case>: cases[case] = (routine,
    formulation, spacing), run as routine(kestrom, generator, folder,
    formulation, spacing) in a fresh folder, kept when the case fails."""
    exe, generator, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    routine, form, dx = cases[case]
    work = tempfile.mkdtemp(prefix="kestrom_%s_%s_%d_" % (label, case, os.getpid()))
    try:
        routine(exe, generator, work, form, dx)
    except Failure as failure:
        print("FAILED:", failure)
        print("work folder:", work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0
