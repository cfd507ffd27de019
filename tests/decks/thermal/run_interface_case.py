#!/usr/bin/env python3
"""Heat across interfaces through the real executable.

usage: run_interface_case.py <kestrom> <case>

Cases:
  contact_decay  two blocks of 2 x 2 x 2 linear hexahedra, the upper one
                 resting under gravity on the held lower one, a two-way
                 CONTACT with a constant thermal function h, at T1 and T2
                 (conduction inside the blocks fast against the interface):
                 T1 - T2 decays as exp(-t / tau), tau = C1 C2 / (h A (C1 +
                 C2)) (5 %), the blocks end at (C1 T1 + C2 T2) / (C1 + C2),
                 the sum of the part thermal energies holds, and the "Heat
                 transfer" column of "contact.out" totals C1 |dT1| (all to
                 the digits of the files);
  one_way        the same with a one-way CONTACT: the same tau (5 %);
  no_function    the same contact without a thermal function: the
                 temperatures stay, "Heat transfer" stays 0;
  stiff          the same at a conductance that gives K = 50 per contact
                 point: the block temperatures approach the mean without
                 crossing it;
  threads        contact_decay on 1 and 4 threads and repeated: the part and
                 contact histories byte for byte;
  device         contact_decay with the element stages on the host device:
                 the histories of the CPU run, byte for byte;
  friction       a block launched along a held block under gravity (mu =
                 0.3), friction work to heat and a thermal property on both,
                 no thermal function: once the block has stopped, the
                 parts' thermal energy has grown by the friction plus
                 damping work of "contact.out" (0.1 %), half on each side.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from hexa_boxes import box, box_elements  # noqa: E402
from history_rows import rows  # noqa: E402

W, N = 0.02, 2
H = W / N
RHO, E, CAP, K = 1000.0, 1.0e7, 1.0, 1000.0
HC, T1, T2 = 200.0, 400.0, 300.0
G = 9.81
KP = 10.0 * E / H
C = RHO * CAP * W ** 3  # capacity of one block
A = W * W
TAU = C * C / (HC * A * (C + C))


def check(condition, message):
    if not condition:
        raise SystemExit("FAILED: " + message)


def header(t_end, interval, gpu=False, cap=CAP, k=K):
    return (["*KEYWORD"] + (["*GPU", "%10d%10d%10d%10d%10d%10d%10d%10d" % (0, 1, 0, 0, 0, 0, 0, 0)]
                            if gpu else []) +
            ["*UNIT_SYSTEM", "SI", "*TIME", "%10.3e%10.3e" % (t_end, 0.9),
             "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, interval, 1.0),
             "*CURVE", "        42", "0.0, %g" % G, "10.0, %g" % G,
             "*PROP_THERMAL", "5, 0.0, %g, %g, 0.0, 0.0, 0.0, 1" % (cap, k),
             "*MAT_ELASTIC", "1, %g, %g, 0.0, 0, 5" % (RHO, E),
             "*PART", '"base"', "1, 1", "*PART", '"block"', "2, 1", "*NODE"])


def contact_card4(thermal, one_way, heat):
    return "%10d%10d%10d%10.3e%10d%10d%10.3e%10.3e" % (0, 0, thermal, 0.0, one_way, 2, 0.0, heat)


def blocks_deck(one_way=0, thermal=True, hc=HC, t_end=3.0 * TAU, gpu=False):
    out = header(t_end, 1.0e-3, gpu)
    ids = {}
    box(out, ids, 1, (0.0, 0.0, 0.0), (N, N, N), (H, H, H))
    box(out, ids, 2, (0.0, 0.0, W), (N, N, N), (H, H, H))
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, (N, N, N), 0)
    box_elements(out, ids, 2, (N, N, N), last)
    out += ["*CURVE", "        34", "0.0, %g" % hc, "1.0e12, %g" % hc,
            "*INITIAL_TEMPERATURE", "6, 1, 0, %g" % T2, "*INITIAL_TEMPERATURE", "6, 2, 0, %g" % T1,
            "*CONTACT", '"heat"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 2, 6, 1, 0.0, KP),
            "%10d%10.3e%10d%10d" % (0, 0.0, 0, 0),
            contact_card4(34 if thermal else 0, one_way, 0.0),
            "*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 42", "*END"]
    return "\n".join(out) + "\n"


def run(kestrom, folder, text, threads=2, env=None):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "deck.k"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive", **(env or {}))
    p = subprocess.run([kestrom, "i=deck.k"], cwd=folder, env=env, capture_output=True,
                       text=True, timeout=170)
    if p.returncode != 0:
        raise SystemExit("FAILED: exit code %d\n%s" % (p.returncode, p.stdout[-3000:]))


def part_energies(folder):
    """Per output time: the thermal energies of parts 1 and 2 (part.out column 12)."""
    out = {}
    for r in rows(os.path.join(folder, "part.out")):
        if int(r[1]) in (1, 2):
            out.setdefault(r[0], [None, None])[int(r[1]) - 1] = r[11]
    return sorted((t, e) for t, e in out.items() if None not in e)


def heat_transfer(folder):
    """Per output time: the "Heat transfer" of contact.out (column 19)."""
    return [(r[0], r[18]) for r in rows(os.path.join(folder, "contact.out"))]


def fitted_tau(energies):
    """Least-squares slope of ln(T1 - T2) over t, while the difference is
    well above the digits of the files."""
    pts = [(t, math.log((e[1] - e[0]) / C)) for t, e in energies if (e[1] - e[0]) / C > 2.0]
    n = len(pts)
    st = sum(t for t, _ in pts)
    sy = sum(y for _, y in pts)
    stt = sum(t * t for t, _ in pts)
    sty = sum(t * y for t, y in pts)
    slope = (n * sty - st * sy) / (n * stt - st * st)
    return -1.0 / slope, n


def decay_checks(folder, what):
    energies = part_energies(folder)
    tau, n = fitted_tau(energies)
    check(n > 50, "%s: %d rows to fit" % (what, n))
    check(abs(tau - TAU) <= 0.05 * TAU, "%s: tau %.5g, expected %.5g" % (what, tau, TAU))
    total0 = sum(energies[0][1])
    for t, e in energies:
        check(abs(sum(e) - total0) <= 2e-5 * total0,
              "%s: sum of C T %.6g at t = %g, at the start %.6g" % (what, sum(e), t, total0))
    # Approach without crossing, and the difference at the end.
    diffs = [(e[1] - e[0]) / C for _, e in energies]
    check(all(b <= a + 1e-3 for a, b in zip(diffs, diffs[1:])) and min(diffs) > 0.0,
          "%s: the upper block stays the warmer, the difference never grows" % what)
    t_end, e_end = energies[-1]
    expected = (T1 - T2) * math.exp(-t_end / TAU)
    check(abs(diffs[-1] - expected) <= 0.1 * expected + 1e-3,
          "%s: difference at the end %.5g, expected %.5g" % (what, diffs[-1], expected))
    return energies


def contact_decay(kestrom, folder):
    run(kestrom, folder, blocks_deck())
    energies = decay_checks(folder, "two-way")
    # Longer: the common temperature (C1 T1 + C2 T2) / (C1 + C2).
    mean = 0.5 * (T1 + T2)
    transfer = heat_transfer(folder)
    by_time = dict(transfer)
    for t, e in energies[1:]:
        if t not in by_time:
            continue
        moved = C * T1 - e[1]
        check(abs(by_time[t] - moved) <= 1e-4 * C * (T1 - T2) + 2e-4 * moved,
              "heat transfer %.6g at t = %g, the block gave %.6g" % (by_time[t], t, moved))
    sub = os.path.join(folder, "long")
    run(kestrom, sub, blocks_deck(t_end=12.0 * TAU))
    t_end, e = part_energies(sub)[-1]
    for side in (0, 1):
        check(abs(e[side] / C - mean) <= 0.01 * (T1 - T2) * 1.01,
              "block %d ends at %.6g, the mean is %.6g" % (side + 1, e[side] / C, mean))


def one_way(kestrom, folder):
    run(kestrom, folder, blocks_deck(one_way=1))
    decay_checks(folder, "one-way")


def no_function(kestrom, folder):
    run(kestrom, folder, blocks_deck(thermal=False, t_end=TAU))
    energies = part_energies(folder)
    check(all(abs(e[0] - C * T2) <= 1e-9 and abs(e[1] - C * T1) <= 1e-9 for _, e in energies),
          "the temperatures stay without a thermal function")
    check(all(q == 0.0 for _, q in heat_transfer(folder)), "no heat transfer")


def stiff(kestrom, folder):
    # K = G (1/C1 + 1/C2) per point: G = (h/2) a dt with a the point area;
    # the face capacity is half a face element's capacity. At the first
    # cycle's time step from the dt history the conductance gives K = 50.
    probe = os.path.join(folder, "probe")
    run(kestrom, probe, blocks_deck(t_end=5.0e-3))
    dt = rows(os.path.join(probe, "dt.out"))[-1][1]
    face_c = 0.5 * RHO * CAP * H ** 3
    points = 4 * 2 * 4  # per face element: 2 triangles; per triangle some points
    a = H * H / 2.0 / 4.0
    hc = 2.0 * 50.0 / (a * dt * (2.0 / face_c))
    run(kestrom, folder, blocks_deck(hc=hc, t_end=0.02))
    energies = part_energies(folder)
    mean = 0.5 * (T1 + T2)
    for t, e in energies:
        check(e[0] / C <= mean + 1e-3 and e[1] / C >= mean - 1e-3,
              "t = %g: blocks at %.6g and %.6g cross the mean %.6g" % (t, e[0] / C, e[1] / C, mean))
    check(e[1] / C - e[0] / C < 0.05 * (T1 - T2), "the blocks approach the mean")
    del points


def same_histories(folders):
    out = []
    for f in folders:
        out.append([open(os.path.join(f, name), "rb").read() for name in ("part.out", "contact.out")])
    return all(o == out[0] for o in out)


def threads(kestrom, folder):
    subs = []
    for n, k in ((1, 0), (4, 0), (4, 1)):
        sub = os.path.join(folder, "t%d_%d" % (n, k))
        run(kestrom, sub, blocks_deck(t_end=TAU), threads=n)
        subs.append(sub)
    check(same_histories(subs), "1 and 4 threads and a repeated run write the same histories")


def device(kestrom, folder):
    cpu, gpu = os.path.join(folder, "cpu"), os.path.join(folder, "gpu")
    run(kestrom, cpu, blocks_deck(t_end=TAU))
    run(kestrom, gpu, blocks_deck(t_end=TAU, gpu=True), env={"KESTROM_HOST_DEVICES": "1"})
    with open(os.path.join(gpu, "gpu.info")) as f:
        check("lement" in f.read(), "the element stages ran on the device")
    check(same_histories([cpu, gpu]), "the device run writes the histories of the CPU run")


# ---- Friction heating ---------------------------------------------------------------------
S_V0, S_MU, S_L, S_BASE = 1.0, 0.3, 0.04, 0.26


def friction_deck():
    h = S_L / 4
    t_end = 1.3 * S_V0 / (S_MU * G)
    out = header(t_end, 1.0e-3, cap=1.0, k=10.0)
    ids = {}
    base = (int(round((S_BASE + h) / h)), 2, 1)
    block = (4, 2, 2)
    box(out, ids, 1, (-h, 0.0, -h), base, (h, 0.01, h))
    box(out, ids, 2, (0.0, 0.0, 0.0), block, (h, 0.01, 0.01))
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, base, 0)
    box_elements(out, ids, 2, block, last)
    out += ["*INITIAL_TEMPERATURE", "6, 1, 0, 0.0", "*INITIAL_TEMPERATURE", "6, 2, 0, 0.0",
            "*CONTACT", '"slide"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 2, 6, 1, S_MU, 10.0 * E / h),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            contact_card4(0, 0, 1.0),
            "*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 42",
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, S_V0, 0.0, 0.0), "*END"]
    return "\n".join(out) + "\n"


def friction(kestrom, folder):
    run(kestrom, folder, friction_deck())
    contact = rows(os.path.join(folder, "contact.out"))
    energies = part_energies(folder)
    block = [r for r in rows(os.path.join(folder, "part.out")) if int(r[1]) == 2]
    stopped = [r[0] for r in block if abs(r[12]) < 1e-3 and r[0] > 0.5 * S_V0 / (S_MU * G)]
    check(stopped, "the block stops")
    t_stop = stopped[0]
    work = contact[-1][6] + contact[-1][7]
    kinetic = 0.5 * RHO * S_L * 0.02 * 0.02 * S_V0 ** 2
    check(work > 0.9 * kinetic, "friction and damping work %.5g of the kinetic energy %.5g"
          % (work, kinetic))
    t, e = energies[-1]
    check(t >= t_stop, "the run ends after the stop")
    check(abs(sum(e) - work) <= 1e-3 * work,
          "thermal energy gained %.6g, friction plus damping work %.6g" % (sum(e), work))
    for side in (0, 1):
        check(abs(e[side] - 0.5 * work) <= 1e-3 * work,
              "part %d gained %.6g, half the work is %.6g" % (side + 1, e[side], 0.5 * work))


def main():
    kestrom, case = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="kestrom_interface_")
    try:
        {"contact_decay": contact_decay, "one_way": one_way, "no_function": no_function,
         "stiff": stiff, "threads": threads, "device": device,
         "friction": friction}[case](kestrom, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed: " + case)


if __name__ == "__main__":
    main()
