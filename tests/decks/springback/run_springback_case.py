#!/usr/bin/env python3
"""Springback through the real executable: a steel bar of 10 linear hexahedra
(100 x 10 x 10 mm), fixed at x = 0, is pulled at its far end by a smooth
prescribed displacement of 0.1 mm up to the termination time, when the
prescription ends. The "SPRINGBACK" phase then lets it settle: a free elastic
bar springs back to its undeformed length.

usage: run_springback_case.py <kestrom> <case>

Cases:
  settle   the run goes on past the termination time and ends by itself with
           exit code 0; the far end comes back to zero displacement (within
           1 % of the pull), the kinetic energy decays to below 1 % of its
           peak of the phase, and no result frame is written at every cycle.
           The ends of both stretches have their records: a frame at the
           termination time itself (the state the phase starts from), and the
           rows of every history and the last frame at the final time.
  rest     a bar held at every node (it does not move at all) ends the phase
           at its 11th sample.
  threads  1 and 4 threads write the same histories and result frames, byte
           for byte.
  restart  a continuation from a dump taken during the phase, with the
           "SPRINGBACK" command in the restart deck, starts the phase afresh
           and settles the bar as well; without the command springback is off
           and the continued run ends at once.
"""
import glob
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import scratch_runs  # noqa: E402
import zek  # noqa: E402
from scratch_runs import check, data_lines  # noqa: E402

END, PULL, LENGTH, ELEMENTS, SIZE = 2.0e-4, 1.0e-4, 0.1, 10, 0.01
TOLERANCE, INTERVAL = 1.0e-2, 2.0e-6
END_NODE = ELEMENTS + 1


def nid(i, j, k):
    return 1 + i + (ELEMENTS + 1) * (j + 2 * k)


def deck(pull=PULL, springback=f"{TOLERANCE:.3e}, {INTERVAL:.3e}", dump=0.0):
    out = ["*KEYWORD", "*TIME", f"{END:.4e}, 0.5", "*OUTPUT",
           f"{END / 2:.4e}, {END / 20:.4e}, {dump:.4e}",
           "*MAT_ELASTIC", '"steel"', "1, 7850.0, 2.1e11, 0.3", "*PART", '"bar"', "1, 1",
           "*CURVE", "1"]
    # A smooth ramp: the pull starts and ends at rest.
    out += ["%.6e, %.6e" % (END * i / 40, pull * 0.5 * (1 - math.cos(math.pi * i / 40)))
            for i in range(41)]
    out.append(f"1.0, {pull:.6e}")
    for j in range(2 if pull else 0):
        for k in range(2):
            out += ["*BC_MOTION", f"0, {nid(ELEMENTS, j, k)}, 0, 0, 0, 0, 0.0, {END:.6e}",
                    "2, 1, 1, 1.0"]
    out.append("*NODE")
    for k in range(2):
        for j in range(2):
            for i in range(ELEMENTS + 1):
                out.append("%d, %.9e, %.9e, %.9e, %d" % (nid(i, j, k), LENGTH * i / ELEMENTS,
                                                         SIZE * j, SIZE * k, 7 if i == 0 or not pull else 0))
    out.append("*ELEMENT_SOLID")
    for i in range(ELEMENTS):
        c = [nid(i, 0, 0), nid(i + 1, 0, 0), nid(i + 1, 1, 0), nid(i, 1, 0),
             nid(i, 0, 1), nid(i + 1, 0, 1), nid(i + 1, 1, 1), nid(i, 1, 1)]
        out.append("%d, 1, %s" % (i + 1, ", ".join(map(str, c))))
    out += ["*OUTPUT_NODE", f"0, {END_NODE}"]
    if springback is not None:
        out += ["*SPRINGBACK", springback]
    return "\n".join(out + ["*END", ""])


def termination_time(screen):
    lines = [l for l in screen.splitlines() if l.startswith(" Termination at time")]
    check(len(lines) == 1, "no termination line:\n" + screen[-2000:])
    return float(lines[0].split()[-1])


def column(folder, name, heading):
    with open(os.path.join(folder, name)) as f:
        names = [l[3:].split(" {")[0].strip() for l in f if l[:2] in ("#.", "#!", "#$")]
    index = names.index(heading)
    return [(float(r.split()[0]), float(r.split()[index])) for r in data_lines(folder, name)]


def settled(folder, screen, label):
    t = termination_time(screen)
    check(t > END * 1.5, f"{label}: the run ended at {t}, too soon after the termination time")
    x = column(folder, "node.out", "X-displacement")
    check(abs(x[-1][1]) < 0.01 * PULL,
          f"{label}: the far end stands at {x[-1][1]:.3e} m, not back at 0")
    return t, x


def settle(exe, work):
    screen = scratch_runs.run_deck_ok(exe, deck(), work, "deck.k", threads=2)
    t, x = settled(work, screen, "settle")
    peak = max(v for _, v in x if abs(v) > 0)
    check(abs(peak - PULL) < 0.02 * PULL, f"the pull reached {peak:.3e} m, not {PULL:.1e} m")
    kinetic = column(work, "energy.out", "Kinetic  - physical energy of deformable bodies")
    phase = [k for time, k in kinetic if time > END]
    check(len(phase) > 10, "no energy rows during the phase")
    check(abs(phase[-1]) < 0.01 * max(phase), f"the kinetic energy ends at {phase[-1]:.3e} of "
          f"a peak of {max(phase):.3e}")
    frames = glob.glob(os.path.join(work, "kestrom_*.zek"))
    check(len(frames) < 2 + t / (END / 2) + 3, f"{len(frames)} result frames for a run to {t}")
    times = [time for _, time in zek.Database(work).frames()]
    check(any(abs(time - END) <= 1e-7 * END for time in times),
          f"no frame at the termination time {END}: frames at {times}")
    gaps = [b - a for a, b in zip(times[:-2], times[1:-1])]
    check(min(gaps) > 0.5 * END / 2, f"frames closer than half their interval: {times}")
    final = times[-1]
    check(abs(final - t) <= 1e-5 * t, f"the last frame at {final}, the run ended at {t}")
    for name in ("node.out", "energy.out", "dt.out"):
        last = float(data_lines(work, name)[-1].split()[0])
        check(abs(last - final) <= 1e-5 * final,
              f"{name}: the last row at {last:.7e} s, the run ended at {final:.7e} s")
    print(f"settle: ended at {t:.4e} s; the far end at {x[-1][1]:.2e} m after a pull of {PULL}")


def rest(exe, work):
    screen = scratch_runs.run_deck_ok(exe, deck(pull=0.0), work, "deck.k", threads=2)
    t = termination_time(screen)
    # The 11th sample falls 11 intervals after the start step, within a
    # step or two (each sample waits until the interval is reached).
    first = END + 11 * INTERVAL
    check(first <= t <= first + 12 * 2e-6, f"the phase at rest ended at {t}, not at {first}")
    print(f"rest: ended at {t:.5e} s, the 11th sample due at {first:.5e} s")


def threads(exe, work):
    folders = [scratch_runs.run_threads(exe, deck(), n, "springback") for n in (1, 4)]
    names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(folders[0], "*.out")))
    names += sorted(os.path.basename(p) for p in glob.glob(os.path.join(folders[0], "kestrom_*.zek")))
    check(len(names) > 3, "too few files to compare")
    for name in names:
        a, b = (scratch_runs.thread_free_contents(os.path.join(f, name)) for f in folders)
        check(a == b, f"{name} differs between 1 and 4 threads")
    print(f"threads: {len(names)} files alike at 1 and 4 threads")


def restart(exe, work):
    whole = os.path.join(work, "whole")
    screen = scratch_runs.run_deck_ok(exe, deck(dump=0.6 * END), whole, "deck.k", threads=2)
    t_whole = termination_time(screen)
    sys.path.insert(0, scratch_runs.RESTART_SCRIPTS)
    import compare_dumps  # noqa: E402
    dumps = sorted(glob.glob(os.path.join(whole, "kestrom_database*.bin")),
                   key=lambda p: int(os.path.basename(p)[16:-4]))
    during = [p for p in dumps if END < compare_dumps.Dump(p).rg(1) < t_whole]
    check(during, "no dump during the phase")
    dump = during[0]
    t_dump = compare_dumps.Dump(dump).rg(1)
    for with_command in (True, False):
        cont = os.path.join(work, "cont%d" % with_command)
        os.makedirs(cont)
        base = os.path.basename(dump)
        for name in (base, base[:-4] + ".dat"):
            os.link(os.path.join(whole, name), os.path.join(cont, name))
        text = "*KEYWORD\n" + (f"*SPRINGBACK\n{TOLERANCE:.3e}, {INTERVAL:.3e}\n" if with_command
                               else "") + "*END\n"
        screen = scratch_runs.run_deck_ok(exe, text, cont, "restart.k", args=["d=" + base],
                                          threads=2)
        t = termination_time(screen)
        if with_command:
            # Afresh: the velocities of the dump stopped, the measure taken
            # from the dump's state; the phase needs its eleven samples again.
            check(t >= t_dump + 11 * INTERVAL, f"the continued phase ended at {t}, "
                  f"before eleven samples after the dump at {t_dump}")
            x = column(cont, "node.out", "X-displacement")
            check(abs(x[-1][1]) < 0.01 * PULL, f"the continued run left the far end at {x[-1][1]:.3e} m")
        else:
            check(t <= t_dump + 1e-5, f"without SPRINGBACK the continued run went on to {t}")
    print(f"restart: from the dump at {t_dump:.4e} s the phase starts afresh and settles")


if __name__ == "__main__":
    sys.exit(scratch_runs.main({"settle": settle, "rest": rest, "threads": threads,
                                "restart": restart}, "springback"))
