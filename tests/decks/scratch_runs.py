"""What the deck scripts that write their own decks share: a failed check,
the run of a deck text in a folder, the data rows of a history file and the
script entry that runs one named case in a fresh folder."""
import math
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


def run_deck(exe, text, folder, name, args=(), threads=None, timeout=600):
    """Writes `text` to folder/name (none when text is None) and runs it,
    stopping it after `timeout` seconds; returns the exit code and the screen
    output."""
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
                          stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout.decode(errors="replace")


def run_deck_ok(exe, text, folder, name, args=(), threads=None, timeout=600):
    code, out = run_deck(exe, text, folder, name, args, threads, timeout)
    check(code == 0, "the run of %s ended with %d:\n%s" % (name, code, out[-3000:]))
    return out


def run_threads(exe, text, threads, prefix, timeout=600, preload=None):
    """Runs the deck text as deck.k in a fresh folder at the given thread
    count (with `preload` as LD_PRELOAD where given) and returns the folder;
    stops the script unless the run ends normally. The screen log is
    screen.txt."""
    work = tempfile.mkdtemp(prefix="kestrom_%s_%d_%d_" % (prefix, os.getpid(), threads))
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    if preload is not None:
        env["LD_PRELOAD"] = preload
        # A sanitizer runtime need not come first for this run.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    with open(os.path.join(work, "screen.txt"), "w") as screen:
        proc = subprocess.run([exe, "i=deck.k"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                              stdout=screen, stderr=subprocess.STDOUT, timeout=timeout)
    with open(os.path.join(work, "screen.txt")) as screen:
        log = screen.read()
    if proc.returncode != 0 or "Termination at time" not in log:
        print(log[-3000:])
        raise SystemExit("FAILED: the run at %d threads did not end normally" % threads)
    return work


def thread_free_contents(path):
    """A file's bytes to compare between thread counts: "dt.out" as its rows
    without the last column (the wall clock)."""
    with open(path, "rb") as f:
        data = f.read()
    if os.path.basename(path) != "dt.out":
        return data
    lines = data.decode().split("\n")
    return [l if l.startswith("#") else l.rsplit(None, 1)[0] for l in lines if l.strip()]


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


RESTART_SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "restart")

# The hexahedra's inverse Jacobians of the last cycle differ in their last
# bits between thread counts in decks without connectors as well; they are no
# state of a connector and are compared in continued runs (same threads).
THREAD_EXEMPT = frozenset({"ip_hexl_dxi_dx"})


def dumps_alike(a, b, kinds="irs", exempt=THREAD_EXEMPT, globals_too=True):
    """Every array of the given pools ('i' integer, 'r' real, 's' 32-bit real)
    of the two dumps bitwise equal but the exempt ones, and rglobal_ word by
    word."""
    if RESTART_SCRIPTS not in sys.path:
        sys.path.insert(0, RESTART_SCRIPTS)
    import compare_dumps  # noqa: E402
    first, second = compare_dumps.Dump(a), compare_dumps.Dump(b)
    names = compare_dumps.slot_names()
    for p in kinds:
        for k, name in enumerate(names[p]):
            if name in exempt:
                continue
            check(compare_dumps.content(first, p, k, len(names[p])) ==
                  compare_dumps.content(second, p, k, len(names[p])),
                  "%s differs at 1 and 4 threads" % name)
    if globals_too:
        for word in range(1, len(first.rglobal) + 1):
            check(first.rg(word) == second.rg(word),
                  "rglobal_ word %d differs at 1 and 4 threads" % word)


def dump_array(folder, pool, name, dump_name="kestrom_database1.bin"):
    """The values of one named array of a pool ('i' integer, 'r' real, 's'
    32-bit real) of the dump in folder."""
    import struct
    if RESTART_SCRIPTS not in sys.path:
        sys.path.insert(0, RESTART_SCRIPTS)
    import compare_dumps  # noqa: E402
    dump = compare_dumps.Dump(os.path.join(folder, dump_name))
    names = compare_dumps.slot_names()[pool]
    raw = compare_dumps.content(dump, pool, names.index(name), len(names))
    return [v[0] for v in struct.iter_unpack({"i": "<i", "r": "<d", "s": "<f"}[pool], raw)]


def dumps_equal(whole, continued):
    """The restart comparison script finds the two dumps bitwise equal."""
    compare = os.path.join(RESTART_SCRIPTS, "compare_dumps.py")
    done = subprocess.run([sys.executable, compare, whole, continued], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True,
                          env=dict(os.environ, PYTHONPATH=RESTART_SCRIPTS))
    check(done.returncode == 0, "the continued run's dump differs:\n%s" % done.stdout[-2000:])


def rows_of_whole_run(whole, continued, name):
    """The continued run's rows of a history file are rows of the whole run,
    at least two, and it ends on the whole run's last row."""
    rows_whole, rows_cont = data_lines(whole, name), data_lines(continued, name)
    stray = [line for line in rows_cont if line not in set(rows_whole)]
    check(len(rows_cont) >= 2 and not stray and rows_cont[-1] == rows_whole[-1],
          "%s of the continuation: %d rows, not in the whole run: %s" %
          (name, len(rows_cont), stray[:1]))
    return rows_cont


def check_refused(case, code, out, message, named=None):
    """A refused deck ends through the orderly stop (exit 1) with its message
    and, where given, the command or place it names."""
    check(code == 1, "%s: exit code %d\n%s" % (case, code, out[-2000:]))
    check(message in out, "%s: no %r in\n%s" % (case, message, out[-2000:]))
    if named is not None:
        check(named in out, "%s: %r is not named in\n%s" % (case, named, out[-2000:]))


def hex_block(counts, position, part, first_node=1, first_element=1, digits=9):
    """Node and *ELEMENT_SOLID lines of a structured block of counts[0] x
    counts[1] x counts[2] hexahedra, the node of lattice index (i, j, k) at
    position(i, j, k), numbered x fastest from first_node; also the map from
    lattice index to node ID."""
    nodes, elements, ids = [], [], {}
    nx, ny, nz = counts
    n = first_node
    row = "%%d, %%.%dg, %%.%dg, %%.%dg" % (digits, digits, digits)
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                ids[(i, j, k)] = n
                nodes.append(row % ((n,) + tuple(position(i, j, k))))
                n += 1
    e = first_element
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                c = [ids[(i, j, k)], ids[(i + 1, j, k)], ids[(i + 1, j + 1, k)],
                     ids[(i, j + 1, k)], ids[(i, j, k + 1)], ids[(i + 1, j, k + 1)],
                     ids[(i + 1, j + 1, k + 1)], ids[(i, j + 1, k + 1)]]
                elements.append("%d, %d, %s" % (e, part, ", ".join(map(str, c))))
                e += 1
    return nodes, elements, ids


def whole_and_continued(run_ok, exe, text, work, alike, continued_rows=(), kinds="irs"):
    """Runs the deck (dumping once halfway, as kestrom_database1, and at its
    end, as kestrom_database2) at 1 and 4 threads: the files `alike` have
    the same rows and the final dumps the same arrays. Then continues the
    1-thread run from its first dump with "d=": the final dump is bitwise the
    whole run's and each of `continued_rows` holds rows of the whole run.
    Returns the folders of the whole runs (by thread count) and of the
    continuation."""
    whole = {}
    for threads in (1, 4):
        whole[threads] = os.path.join(work, "whole%d" % threads)
        run_ok(exe, text, whole[threads], threads=threads)
    for name in alike:
        check(data_lines(whole[1], name) == data_lines(whole[4], name),
              "%s differs at 1 and 4 threads" % name)
    final = "kestrom_database2.bin"
    dumps_alike(os.path.join(whole[1], final), os.path.join(whole[4], final), kinds=kinds)
    cont = os.path.join(work, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(whole[1], name), cont)
    run_ok(exe, None, cont, args=["d=kestrom_database1.bin"], threads=1)
    dumps_equal(os.path.join(whole[1], final), os.path.join(cont, final))
    for name in continued_rows:
        rows_of_whole_run(whole[1], cont, name)
    return whole, cont


def circle_curvature(points):
    """1/R of the least-squares circle x^2 + y^2 + D x + E y + F = 0 through
    the (x, y) points."""
    m = [[0.0] * 4 for _ in range(3)]
    for x, y in points:
        row, rhs = (x, y, 1.0), -(x * x + y * y)
        for a in range(3):
            for b in range(3):
                m[a][b] += row[a] * row[b]
            m[a][3] += row[a] * rhs
    for a in range(3):
        p = max(range(a, 3), key=lambda r: abs(m[r][a]))
        m[a], m[p] = m[p], m[a]
        for r in range(3):
            if r != a:
                f = m[r][a] / m[a][a]
                m[r] = [u - f * v for u, v in zip(m[r], m[a])]
    d, e, f = (m[a][3] / m[a][a] for a in range(3))
    return 1.0 / math.sqrt(d * d / 4.0 + e * e / 4.0 - f)
