#!/usr/bin/env python3
"""Cohesive cracks and fragments through the real executable.

usage: run_case.py <kestrom> bar
       run_case.py <kestrom> device
       run_case.py <kestrom> continued
       run_case.py <kestrom> ring
       run_case.py <kestrom> terminated
       run_case.py <kestrom> reclosed

bar: the waves-meeting bar of the crack tests with its splittable middle
  band in a 2017 concrete carrying a cohesive law (tensile strength
  sigma_c = f_t between rho c v and 2 rho c v, cohesive energy G, so that
  delta_c = G / (0.45 sigma_c), the area under the law being 0.45 sigma_c
  delta_c). One crack opens at the middle plane (the parts
  below and above it each gain the cross-section A); once its four face
  pairs are fully open the fracture column of "energy.out" holds the area
  under the whole cohesive curve, G A; the energy balance
  stays within 0.5 % of the work done on the ends before the crack and once
  the pairs are open. Records 1053 of the result frames, read back here:
  one fragment of mass M in the frame of the start state, before the crack and while the cohesive law still
  holds its faces, two once the pairs are fully open, each of mass M/2
  (float32) whose member list is exactly the element IDs of its half.
device: the same bar with its element stages on the (host-emulated)
  device: the same checks.
continued: the same bar dumped while its pairs are partly open (the
  fracture energy between 0 and its final value at the dump) gives the same
  rows and final dump at 1 and 8 threads; continued from the dump with "d="
  it ends with a dump bitwise equal to the uninterrupted run's.
ring: a thin ring of the concrete with seeded random flaw damage, expanding
  radially at v0 = rate R, at 256, 512 and 1024 elements around (its
  cohesive length E Gamma / sigma_c^2 resolved by all three): at each the
  fragment count of the last frame lies within 0.3x to 3x of the energy
  estimate 2 pi R / (24 Gamma / (rho rate^2))^(1/3) (Gamma the area under
  the cohesive curve), the fragments' masses (records 1053) sum to the
  ring's mass within 1e-6 and their momenta to 0 within 1e-6 m v0; the
  counts of the two finest differ by at most 15 %. At 256 elements with a
  cohesive energy of 1350, where the pairs soften little and most hold
  stored energy, the energy balance of "energy.out" stays within 1 % of its
  start (the kinetic energy of the expansion).
reclosed: the bar pulled until its pairs have parted (opened beyond
  delta_c), then pushed back until its halves meet again (the opening
  from the motion of the ends, 2 v (t_r - ramp/2) - 2 v (t - t_r), back
  near 0 at the end): every frame from the parting on lists the two halves,
  of mass M/2 each, even once the faces are closed again; the fracture
  energy never exceeds the area under the whole curve, G A, and the energy balance keeps its value within 0.5 % of the
  work from the parting on; dumped between the parting and the closing it continues with
  "d=" to a final dump bitwise equal to the uninterrupted run's.
interval: the bar whose result interval comes from a curve that drops
  from 1e-5 to 2e-6 between two frames: the frame that the lower interval
  makes due at once lists the bar's fragment like every other frame.
terminated: the bar ended by a termination function well after its crack
  has fully opened, between two result intervals: the last frame, written at the termination,
  holds the two halves like the frames before it.
"""
import math
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
sys.path.insert(0, os.path.join(HERE, ".."))
import cohesive_decks as decks  # noqa: E402
import scratch_runs  # noqa: E402
from case_modules import load_case  # noqa: E402
import zek  # noqa: E402

LAYERS = 40
RAMP = 1.0e-6
FRAGMENT = 1053
# Masses are summed node by node into float32: a few units of its last place.
FLOAT_SUM = 1e-5
HEAD_WORDS = 24  # kind, frame, tag, number, mass, kind of fragment, 18 reals


# The crack decks' runner: a failure report, a run in a fresh folder that
# must reach its end, and the history-file reader.
_cracks = load_case("cracks")
fail, run, table = _cracks.fail, _cracks.run, _cracks.table


def fragments(work):
    """Per frame (time, [(number, mass, kind, members)]) from records 1053."""
    db = zek.Database(work)
    out = []
    for number, time in db.frames():
        found = []
        for r in db.frame(number).records:
            if r.kind() != FRAGMENT:
                continue
            if r.word(2) != 100:
                fail(f"record 1053 of frame {number} has tag {r.word(2)}")
            found.append((r.word(3), r.real(4), r.word(5), r.ints(4 * HEAD_WORDS)))
        out.append((time, found))
    return out


def bar(exe, device=False):
    sigma = 4.0e6
    energy = 45.0
    dc = energy / (0.45 * sigma)
    speed = 1.5 * sigma / (2.0 * decks.RHO * decks.C)
    transit = decks.H / decks.C
    end = 8.0e-5  # the halves separate by several delta_c
    text = decks.bar(LAYERS, (20, 21), speed, RAMP, end, sigma, energy, result=1.0e-5,
                     ascii_dt=transit)
    if device:
        # The element stages on the device: its forces arrive in the node
        # force sums after the load stages.
        text = text.replace("*TIME", "*GPU\n1, 1\n*TIME", 1)
    work = run(exe, text)
    area = 4.0 * decks.H ** 2
    names, rows = table(os.path.join(work, "part.out"))
    crack = names.index("Crack area")
    by_part = {}
    for r in rows:
        by_part.setdefault(int(r[1]), []).append(r)
    for part, part_rows in by_part.items():
        want = area if part in (1, 3) else 2.0 * area if part == 0 else 0.0
        got = part_rows[-1][crack]
        if abs(got - want) > 1e-2 * area:  # the faces' current areas
            fail(f"crack area of part {part} is {got:.6e}, expected {want:.6e}")
    opened = next(r[0] for r in by_part[1] if r[crack] > 0.0)
    opened_area = by_part[1][-1][crack]  # the lower faces of the pairs

    names, rows = table(os.path.join(work, "energy.out"))
    column = "Internal - dissipated fracture and delamination energy"
    if column not in names:
        fail("energy.out has no fracture column")
    fracture, balance = names.index(column), names.index("Energy balance")
    ends = names.index("External - mechanical work")
    expected = energy * opened_area  # G A
    final = rows[-1][fracture]
    if abs(final - expected) > 1e-3 * expected:
        fail(f"fracture energy {final:.6e}, expected G A = {expected:.6e}")
    # Fully open: the rows from which the fracture energy no longer grows.
    settled = [r for r in rows if abs(r[fracture] - final) <= 1e-9 * expected]
    if len(settled) < 3:
        fail("the face pairs do not open fully before the end")
    full_at = settled[0][0]
    before = [r for r in rows if r[0] < opened]
    worst = max(abs(r[balance]) for r in before + settled)
    if worst > 5e-3 * rows[-1][ends]:
        fail(f"the energy balance is off by {worst:.4e}, work {rows[-1][ends]:.4e}")

    mass = decks.RHO * area * LAYERS * decks.H
    per_layer = 4
    lower = list(range(1, per_layer * LAYERS // 2 + 1))
    upper = list(range(per_layer * LAYERS // 2 + 1, per_layer * LAYERS + 1))
    seen_start = seen_one = seen_held = seen_two = False
    for time, found in fragments(work):
        seen_start = seen_start or time == 0.0
        # The faces of the crack are held until its pairs reach delta_c.
        if time < full_at - 2.0 * transit:
            if len(found) != 1 or sorted(found[0][3]) != lower + upper:
                fail(f"frame at {time:.4e} before the pairs are fully open has "
                     f"{len(found)} fragments")
            if abs(found[0][1] - mass) > FLOAT_SUM * mass:
                fail(f"the whole bar weighs {found[0][1]:.6e}, expected {mass:.6e}")
            seen_one = True
            seen_held = seen_held or time > opened
        elif time > full_at + 2.0 * transit:
            if len(found) != 2:
                fail(f"frame at {time:.4e} after the crack has {len(found)} fragments")
            halves = sorted(sorted(f[3]) for f in found)
            if halves != [lower, upper]:
                fail(f"frame at {time:.4e}: the member lists are not the two halves")
            for f in found:
                if abs(f[1] - mass / 2.0) > FLOAT_SUM * mass / 2.0:
                    fail(f"a half weighs {f[1]:.6e}, expected {mass / 2:.6e}")
                if f[2] != 0:
                    fail(f"fragment kind {f[2]}, expected 0 (solid elements)")
            seen_two = True
    if not seen_start:
        fail("no frame of the start state")
    if not (seen_one and seen_held and seen_two):
        fail(f"frames before the crack ({seen_one}), while it is held ({seen_held}) and "
             f"once it is fully open ({seen_two}) expected")
    print(f"crack at {opened:.4e}; fracture energy {final:.6e} "
          f"(G A = {expected:.6e}); balance within "
          f"{worst / rows[-1][ends]:.3%} of the work; 1 fragment up to full opening at "
          f"{full_at:.4e}, then 2")


def continued(exe):
    sigma, energy = 4.0e6, 45.0
    speed = 1.5 * sigma / (2.0 * decks.RHO * decks.C)
    transit = decks.H / decks.C
    end = 4.0e-5
    text = decks.bar(LAYERS, (20, 21), speed, RAMP, end, sigma, energy, result=1.0e-5,
                     ascii_dt=transit, dump=0.5 * end)
    work = tempfile.mkdtemp(prefix=f"kestrom_cohesive_continued_{os.getpid()}_")
    whole = {}
    try:
        for threads in (1, 8):
            whole[threads] = os.path.join(work, f"whole{threads}")
            scratch_runs.run_deck_ok(exe, text, whole[threads], "bar.k", threads=threads)
        for name in ("energy.out", "part.out"):
            scratch_runs.check(scratch_runs.data_lines(whole[1], name) ==
                               scratch_runs.data_lines(whole[8], name),
                               f"{name} differs at 1 and 8 threads")
        final = "kestrom_database2.bin"
        scratch_runs.dumps_alike(os.path.join(whole[1], final), os.path.join(whole[8], final))
        names, rows = table(os.path.join(whole[1], "energy.out"))
        fracture = names.index("Internal - dissipated fracture and delamination energy")
        at_dump = [r[fracture] for r in rows if r[0] <= 0.5 * end][-1]
        full = energy * 4.0 * decks.H ** 2
        scratch_runs.check(0.0 < at_dump < 0.99 * full,
                           f"fracture energy {at_dump:.4e} at the dump: no pair half open")
        cont = os.path.join(work, "continued")
        os.makedirs(cont)
        for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
            shutil.copy(os.path.join(whole[1], name), cont)
        scratch_runs.run_deck_ok(exe, None, cont, "bar.k", args=["d=kestrom_database1.bin"],
                                 threads=1)
        scratch_runs.dumps_equal(os.path.join(whole[1], final), os.path.join(cont, final))
        scratch_runs.rows_of_whole_run(whole[1], cont, "energy.out")
    except scratch_runs.Failure as failure:
        fail(f"{failure} (work folder {work})")
    shutil.rmtree(work, ignore_errors=True)
    print(f"1 and 8 threads alike; continued from a dump at fracture energy {at_dump:.4e} "
          f"(full {full:.4e}), final dumps bitwise equal")


def ring_balance(work, label):
    """The energy balance of every row within 1 % of the first row's."""
    names, rows = table(os.path.join(work, "energy.out"))
    balance = names.index("Energy balance")
    start = rows[0][balance]
    worst = max(abs(r[balance] - start) for r in rows)
    if not start > 0.0 or worst > 0.01 * start:
        fail(f"{label}: the energy balance drifts by {worst:.4e} from {start:.4e}")


def ring(exe):
    radius, thickness, rate = 0.05, 1.0e-3, 200.0
    sigma, energy = 4.0e6, 45.0
    gamma = energy  # the area under the cohesive curve
    cohesive_length = decks.E * gamma / sigma ** 2
    spacing = (24.0 * gamma / (decks.RHO * rate ** 2)) ** (1.0 / 3.0)
    estimate = 2.0 * math.pi * radius / spacing
    v0 = rate * radius
    counts = {}
    for n in (256, 512, 1024):
        h = 2.0 * math.pi * radius / n
        if cohesive_length < 10.0 * h:
            fail(f"the cohesive length {cohesive_length:.3e} is not resolved by h = {h:.3e}")
        work = run(exe, decks.ring(n, radius, thickness, rate, 1.0e-4, sigma, energy,
                                   (1.0e10, 10.0, 0.5), seed=11))
        db = zek.Database(work)
        last = [r for r in db.frame(db.frames()[-1][0]).records if r.kind() == FRAGMENT]
        mass = decks.ring_mass(n, radius, thickness)
        total = sum(r.real(4) for r in last)
        momentum = [sum(r.real(4) * r.real(6 + k) for r in last) for k in range(3)]
        if abs(total - mass) > 1e-6 * mass:
            fail(f"{n} elements: the fragments weigh {total:.9e}, the ring {mass:.9e}")
        worst = max(abs(p) for p in momentum)
        if worst > 1e-6 * mass * v0:
            fail(f"{n} elements: the fragments' momenta sum to {momentum}, "
                 f"bound {1e-6 * mass * v0:.3e}")
        counts[n] = len(last)
        if not 0.3 * estimate <= counts[n] <= 3.0 * estimate:
            fail(f"{n} elements: {counts[n]} fragments, the energy estimate {estimate:.1f}")
    ring_balance(run(exe, decks.ring(256, radius, thickness, rate, 1.0e-4, sigma, 1350.0,
                                      (1.0e10, 10.0, 0.5), seed=11)),
                 "256 elements, cohesive energy 1350")
    if abs(counts[512] - counts[1024]) > 0.15 * counts[1024]:
        fail(f"the fragment count changes from {counts[512]} to {counts[1024]} "
             f"between 512 and 1024 elements")
    print(f"fragments {counts} against the estimate {estimate:.1f}; cohesive length "
          f"{cohesive_length:.3e}, finest element {2 * math.pi * radius / 1024:.3e}")


def terminated(exe):
    sigma, energy = 4.0e6, 45.0
    speed = 1.5 * sigma / (2.0 * decks.RHO * decks.C)
    lines = decks.bar(LAYERS, (20, 21), speed, RAMP, 8.0e-5, sigma, energy, result=1.0e-5,
                      ascii_dt=decks.H / decks.C).split("\n")
    at = lines.index("*TIME")
    lines[at + 1:at + 2] = ["fcn(7), 0.0, 0.0, 0.0", "*FUNCTION", "7", "t-5.5e-5"]
    work = run(exe, "\n".join(lines))
    per_layer = 4
    lower = list(range(1, per_layer * LAYERS // 2 + 1))
    upper = list(range(per_layer * LAYERS // 2 + 1, per_layer * LAYERS + 1))
    frames = fragments(work)
    time, found = frames[-1]
    if time < 5.5e-5 or time > 6.0e-5:
        fail(f"the last frame is at {time:.4e}, expected at the termination near 5.5e-5")
    if sorted(sorted(f[3]) for f in found) != [lower, upper]:
        fail(f"the last frame at {time:.4e} holds {len(found)} fragments, expected the two halves")
    if len(frames[-2][1]) != 2:
        fail(f"the frame at {frames[-2][0]:.4e} holds {len(frames[-2][1])} fragments, expected 2")
    print(f"last frame at {time:.4e}: the two halves")


def reclosed(exe):
    sigma, energy = 4.0e6, 45.0
    dc = energy / (0.45 * sigma)
    speed = 1.5 * sigma / (2.0 * decks.RHO * decks.C)
    transit = decks.H / decks.C
    turn, end = 7.2e-5, 1.4e-4
    text = decks.bar(LAYERS, (20, 21), speed, RAMP, end, sigma, energy, result=5.0e-6,
                     ascii_dt=transit, dump=0.5 * end)
    pull = f"*CURVE\n42\n0.0, 0.0\n{RAMP:.6e}, 1.0\n1.0, 1.0\n"
    if pull not in text:
        fail("the bar deck has no end-velocity curve to turn")
    text = text.replace(pull, f"*CURVE\n42\n0.0, 0.0\n{RAMP:.6e}, 1.0\n{turn:.6e}, 1.0\n"
                              f"{turn + RAMP:.6e}, -1.0\n1.0, -1.0\n", 1)

    def opening(t):
        """The gap the ends' motion leaves at the middle plane (rigid halves)."""
        if t <= turn:
            return 2.0 * speed * (t - 0.5 * RAMP)
        return 2.0 * speed * (turn - 0.5 * RAMP) - 2.0 * speed * (t - turn - RAMP)

    if not (opening(0.5 * end) > 1.5 * dc and abs(opening(end)) < 0.5 * dc):
        fail("the deck does not part its pairs before the dump and close them at its end")
    work = tempfile.mkdtemp(prefix=f"kestrom_cohesive_reclosed_{os.getpid()}_")
    whole = os.path.join(work, "whole")
    try:
        scratch_runs.run_deck_ok(exe, text, whole, "bar.k", threads=1)
        names, rows = table(os.path.join(whole, "energy.out"))
        fracture = names.index("Internal - dissipated fracture and delamination energy")
        full = energy * 4.0 * decks.H ** 2
        most = max(r[fracture] for r in rows)
        scratch_runs.check(0.5 * full < most <= full * (1.0 + 1e-3),
                           f"fracture energy up to {most:.6e}, the whole curve {full:.6e}")
        # From the parting on, through the closing, the balance keeps its value.
        balance = names.index("Energy balance")
        ends = names.index("External - mechanical work")
        after = [r[balance] for r in rows if r[0] >= 0.5 * end]
        drift = max(abs(b - after[0]) for b in after)
        largest_work = max(abs(r[ends]) for r in rows)
        scratch_runs.check(drift <= 5e-3 * largest_work,
                           f"the energy balance drifts by {drift:.4e} after the parting, "
                           f"work up to {largest_work:.4e}")
        mass = decks.RHO * 4.0 * decks.H ** 2 * LAYERS * decks.H
        per_layer = 4
        lower = list(range(1, per_layer * LAYERS // 2 + 1))
        upper = list(range(per_layer * LAYERS // 2 + 1, per_layer * LAYERS + 1))
        parted = closed = 0
        for time, found in fragments(whole):
            if time < 0.5 * end:  # parted from the dump on
                continue
            halves = sorted(sorted(f[3]) for f in found)
            scratch_runs.check(halves == [lower, upper],
                               f"frame at {time:.4e} (gap {opening(time):.3e}, delta_c {dc:.3e}) "
                               f"holds {len(found)} fragments, expected the two halves")
            for f in found:
                scratch_runs.check(abs(f[1] - mass / 2.0) <= FLOAT_SUM * mass / 2.0,
                                   f"frame at {time:.4e}: a half weighs {f[1]:.6e}, "
                                   f"expected {mass / 2:.6e}")
            parted += 1
            closed += time > turn and opening(time) < 0.5 * dc
        scratch_runs.check(parted >= 3 and closed >= 1,
                           f"{parted} frames after the parting, {closed} with the faces closed")
        cont = os.path.join(work, "continued")
        os.makedirs(cont)
        for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
            shutil.copy(os.path.join(whole, name), cont)
        scratch_runs.run_deck_ok(exe, None, cont, "bar.k", args=["d=kestrom_database1.bin"],
                                 threads=1)
        final = "kestrom_database2.bin"
        scratch_runs.dumps_equal(os.path.join(whole, final), os.path.join(cont, final))
        scratch_runs.rows_of_whole_run(whole, cont, "energy.out")
    except scratch_runs.Failure as failure:
        fail(f"{failure} (work folder {work})")
    shutil.rmtree(work, ignore_errors=True)
    print(f"{parted} frames of two halves after the parting, {closed} with the faces closed "
          f"again; fracture energy up to {most:.6e} (whole curve {full:.6e}); continued "
          "bitwise from a dump between parting and closing")


def interval(exe):
    sigma, energy = 4.0e6, 45.0
    speed = 1.5 * sigma / (2.0 * decks.RHO * decks.C)
    lines = decks.bar(LAYERS, (20, 21), speed, RAMP, 3.0e-5, sigma, energy, result=1.0e-5,
                      ascii_dt=decks.H / decks.C).split("\n")
    at = lines.index("*OUTPUT")
    fields = lines[at + 1].split(",")
    lines[at + 1] = ",".join(["fcn(43)"] + fields[1:])
    lines[at:at] = ["*CURVE", "43", "0.0, 1.0e-5", "2.5e-5, 1.0e-5", "2.50001e-5, 2.0e-6",
                    "1.0, 2.0e-6"]
    frames = fragments(run(exe, "\n".join(lines)))
    after = [time for time, _ in frames if time > 2.5e-5]
    if not after:
        fail("no frame after the interval drops")
    for time, found in frames:
        if len(found) != 1:
            fail(f"the frame at {time:.4e} holds {len(found)} fragments, expected the whole bar")
    print(f"{len(frames)} frames, the first after the interval drops at {after[0]:.4e}, "
          "each with the whole bar")


def main():
    exe, mode = sys.argv[1], sys.argv[2]
    if mode == "bar":
        bar(exe)
    elif mode == "device":
        bar(exe, device=True)
    elif mode == "continued":
        continued(exe)
    elif mode == "ring":
        ring(exe)
    elif mode == "terminated":
        terminated(exe)
    elif mode == "interval":
        interval(exe)
    elif mode == "reclosed":
        reclosed(exe)
    else:
        fail(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
