#!/usr/bin/env python3
"""The result database of the Taylor bar (coarse mesh of the example, *OUTPUT
1e-5, end 8e-5) through the real executable: nine frame files and nine
frame and min/max records; frame times on the output grid within one step;
every record decodes; element masses are the density times the volumes of
frame 0; the last frame's coordinates are node.out's last rows; the maximum
effective plastic strain of part 1 is the largest of its element values;
each min/max record has one slot and one entry per group.
usage: taylor_zek.py <kestrom> <taylor_bar.py> [--compress]"""
import os
import shutil
import subprocess
import sys
import tempfile

# The result-database reader of scripts/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import zek  # noqa: E402

DENSITY = 8930.0
INTERVAL = 1e-5


def fail(message):
    print("FAILED: %s" % message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def node_out_last_rows():
    rows = [l.split() for l in open("node.out") if not l.startswith("#") and l.strip()]
    last = rows[-1][0]
    return {int(r[1]): r[2:5] for r in rows if r[0] == last}


def printed_digits_agree(x, text):
    """x rounds to the printed 0.ddddd E+ee value: within half a unit of its
    last digit."""
    mantissa, exponent = text.upper().split("E")
    digits = len(mantissa.split(".")[1])
    unit = 10.0 ** (int(exponent) - digits)
    return abs(x - float(text)) <= 0.5 * unit * (1 + 1e-9)


def largest_step():
    rows = [l.split() for l in open("dt.out") if not l.startswith("#") and l.strip()]
    return max(float(r[1]) for r in rows)


def main():
    exe, generator = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    extra = sys.argv[3:]
    work = tempfile.mkdtemp(prefix="kestrom_taylor_zek_%d_" % os.getpid())
    try:
        os.chdir(work)
        with open("taylor_bar.k", "w") as deck:
            subprocess.run(["python3", generator, "3", "2", "36"], stdout=deck, check=True)
        # A stale result file and an unrelated file of the folder.
        open("kestrom_0042.zek", "wb").write(b"old")
        open("notes.txt", "w").write("kept")
        run = subprocess.run([exe, "i=taylor_bar.k"] + extra, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900,
                             env=dict(os.environ, OMP_WAIT_POLICY="passive"))
        screen = run.stdout.decode(errors="replace")
        check(run.returncode == 0, "exit code %d: %s" % (run.returncode, screen[-500:]))
        names = sorted(n for n in os.listdir(".") if n.endswith(".zek"))
        expected = ["kestrom.zek"] + ["kestrom_%04d.zek" % k for k in range(9)]
        check(names == expected, "result files %s" % names)
        check(os.path.exists("notes.txt"), "an unrelated file was removed")
        check(not [n for n in os.listdir(".") if n.endswith(".tmp")], "temporary files left")
        head, main_records = zek.read("kestrom.zek", True)
        check(head["magic"] == "ZKDB" and head["version"] == 4 and head["size"] == 20,
              "header %s" % head)
        check(((head["flags"] & 1) != 0) == ("--compress" in extra), "flags %d" % head["flags"])
        kinds = [r.kind() for r in main_records]
        check(kinds[0] == 1022 and kinds[1] == 1004, "initial records %s" % kinds[:3])
        frames = [r for r in main_records if r.kind() == 1000]
        minmax = [r for r in main_records if r.kind() == 1021]
        check(len(frames) == 9 and len(minmax) == 9, "%d frame, %d min/max records"
              % (len(frames), len(minmax)))
        check(kinds[-18:] == [1000, 1021] * 9, "frame records not paired: %s" % kinds[-18:])
        step = largest_step()
        for k, r in enumerate(frames):
            t = r.real(2)
            check(r.frame() == k, "frame record %d numbered %d" % (k, r.frame()))
            grid = k * INTERVAL
            # float32 time against the output grid, within one step.
            check(t >= grid * (1 - 1e-6) and t < grid + step * (1 + 1e-3) + 1e-12,
                  "frame %d at %.9g (step %.3g)" % (k, t, step))
        check(abs(frames[8].real(2) - 8e-5) <= 8e-5 * 1e-6, "last frame at %g" % frames[8].real(2))
        # Initial masses against the volumes of frame 0.
        mass = sum(sum(r.floats(12)) for r in main_records if r.kind() == 1064)
        _, f0 = zek.read("kestrom_0000.zek", False, (head["flags"] & 1) != 0)
        volume = sum(sum(r.floats(12)) for r in f0 if r.kind() == 1065)
        check(abs(mass - DENSITY * volume) <= 1e-6 * mass, "mass %.9g, rho V %.9g"
              % (mass, DENSITY * volume))
        node_ids = [r for r in main_records if r.kind() == 1004][0].ints(8)
        for k in range(9):
            _, records = zek.read("kestrom_%04d.zek" % k, False, (head["flags"] & 1) != 0)
            check(records and records[0].kind() == 1007, "frame %d starts with %d" % (k, records[0].kind()))
        # The last frame against node.out.
        _, last = zek.read("kestrom_0008.zek", False, (head["flags"] & 1) != 0)
        coords = [r for r in last if r.kind() == 1007 and r.name(12) == "Coordinate"][0].doubles(52)
        rows = node_out_last_rows()
        check(rows, "node.out has no rows")
        for node, printed in rows.items():
            i = node_ids.index(node)
            for c in range(3):
                x, p = coords[3 * i + c], printed[c]
                check(printed_digits_agree(x, p),
                      "node %d component %d: %.8g against node.out %s" % (node, c, x, p))
        # The plastic strain maximum of part 1 in the last min/max record.
        strain = [r for r in last if r.kind() == 1008 and r.name(16) == "Effective plastic strain"]
        check(len(strain) == 1, "%d plastic strain records" % len(strain))
        largest = max(strain[0].floats(56))
        check(largest > 0.5, "largest plastic strain %g" % largest)
        groups = zek.minmax_pairs(minmax[-1])
        entry = [g for g in groups if g[0] == "Effective plastic strain"]
        check(len(entry) == 1 and entry[0][3] == 2 and entry[0][4] == 1,
              "plastic strain entries %s" % entry)
        check(entry[0][6] == largest, "maximum %r, largest value %r" % (entry[0][6], largest))
        for r in minmax:
            check(r.word(2) == 1, "slot count %d" % r.word(2))
            pairs = zek.minmax_pairs(r)
            check(len({(g[0], g[1], g[2]) for g in pairs}) == len(pairs), "a group of two entries")
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
