"""Running an example's generator and solver and comparing its runs, for the
check scripts of the examples that write their deck from a generator module
(rc_slab.py, spot_weld_lap.py)."""
import importlib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from scratch_runs import Failure, check, data_lines, dumps_equal  # noqa: E402
import zek  # noqa: E402

THREAD_WORDS = {4: "four", 8: "eight"}


class Example:
    """One example: its generator module's name, the deck file the
    generator's output goes to, and the time one solver run may take."""

    def __init__(self, module, deck, timeout):
        self.module, self.deck, self.timeout = module, deck, timeout

    def generator_values(self, path):
        """The generator's values, read from its own module."""
        sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
        return importlib.import_module(self.module)

    def write_deck(self, generator, folder, args):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, self.deck), "w") as f:
            subprocess.run([sys.executable, generator] + list(args), stdout=f, check=True)

    def run(self, exe, folder, threads, args=None):
        env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
        command = [exe] + (args or ["i=" + self.deck])
        done = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=self.timeout)
        screen = done.stdout.decode(errors="replace")
        check(done.returncode == 0 and "Termination at time" in screen,
              "the run in %s ended with %d:\n%s" % (folder, done.returncode, screen[-3000:]))
        return screen

    def threads_and_continuation(self, exe, one, other, threads, cont, continued,
                                 same_header=False):
        """The deck of `one` run again on `threads` threads in `other`: every
        .out file (wall clock aside) and every frame alike; then continued
        from the first dump in `cont`: the second dump bitwise equal and the
        `continued` history files ending with the whole run's rows (with the
        same header when same_header). Returns the numbers of .out files and
        of frames compared."""
        self.run(exe, other, threads)
        outs = sorted(n for n in os.listdir(one) if n.endswith(".out"))
        check(all(n in outs for n in continued), "history files %s" % outs)
        for name in outs:
            check(without_clock(os.path.join(one, name)) ==
                  without_clock(os.path.join(other, name)),
                  "%s differs between one and %s threads" % (name, THREAD_WORDS[threads]))
        frames = frames_alike(one, other)
        os.makedirs(cont)
        for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
            shutil.copy(os.path.join(one, name), cont)
        self.run(exe, cont, 1, ["d=kestrom_database1.bin"])
        dumps_equal(os.path.join(one, "kestrom_database2.bin"),
                    os.path.join(cont, "kestrom_database2.bin"))
        for name in continued:
            whole, tail = data_lines(one, name), data_lines(cont, name)
            check(len(tail) >= 2 and whole[-len(tail):] == tail,
                  "%s: the continued run's %d rows are not the whole run's last rows" %
                  (name, len(tail)))
            if same_header:
                check(header(one, name) == header(cont, name),
                      "%s: the continued run's header differs" % name)
        return len(outs), frames


def without_clock(path):
    with open(path) as f:
        lines = [line.rstrip("\n") for line in f]
    if os.path.basename(path) == "dt.out":
        lines = [l if l.startswith("#") else l.rsplit(None, 1)[0] for l in lines if l.strip()]
    return lines


def header(folder, name):
    with open(os.path.join(folder, name)) as f:
        return [line for line in f if line.startswith("#")]


def frames_alike(a, b):
    """Both folders' result frames hold the same records, value for value."""
    da, db = zek.Database(a), zek.Database(b)
    check(da.frames() == db.frames(), "frame lists differ: %s, %s" % (da.frames(), db.frames()))
    for number, _ in da.frames():
        ra, rb = da.frame(number).records, db.frame(number).records
        check([(r.kind(), r.data) for r in ra] == [(r.kind(), r.data) for r in rb],
              "frame %d differs between thread counts" % number)
    return len(da.frames())


def main(cases, prefix):
    """Runs the case named on the command line in a fresh work folder
    (tempfile prefix `prefix(case)`), kept when a check fails."""
    exe, generator, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    work = tempfile.mkdtemp(prefix=prefix(case))
    try:
        cases[case](exe, generator, work)
    except Failure as failure:
        print("FAILED:", failure)
        print("work folder:", work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0
