#!/usr/bin/env python3
"""Runs a crack deck made by bar_deck.py and checks where and when it cracks.

usage: run_case.py <kestrom> waves <2 rho c v / sigma_c> [strain | brittle] [ends] [device]
       run_case.py <kestrom> conservation

waves: a 2 x 2 x 40 bar whose two middle element layers (the parts of IDs
  1 and 3) alone split, pulled at both ends at -+v after a ramp t_r. The two
  waves meet at the middle at L/(2c) and add to 2 rho c v there. Above the
  strength sigma_c one crack opens when the summed stress reaches sigma_c, at
  L/(2c) + sigma_c / (2 rho c v) t_r, within two element transits; it opens
  the middle plane only (the parts of IDs 1 and 3 each gain the
  cross-section A, the total 2A), the two halves separate, and the energy
  balance holds within 0.5 % of the work done on the ends. Below the
  strength nothing opens before the waves reflected at the ends return, at
  3L/(2c). The splittable material fails by its tensile strain, or with
  "brittle" by the brittle measure S = sigma_1 / sigma_s reaching 1 (failure
  type 3, node splitting). With "ends" the two layers at each end split
  too: the node sets of the end motion name the nodes of the mesh as read,
  and their motion moves every copy of them (the node history of the end's
  centre lists it and its three copies, moving alike), so the ends do not
  tear (below
  the strength nothing opens up to 0.95 L/c, when the wave that passed the
  middle reaches the far end; above it the middle plane alone). With
  "device" the element stages run on the (host-emulated) device.
conservation: a free block spinning and stretching about its centre cracks
  in many places; its momentum stays within 1e-9 m v_max of its start in
  every row, and the total energy within 0.5 %.
fragments: free blocks stretching at 3000/s break up within their first
  cycles, of hexahedra at Poisson's ratio 0.22 and of tetrahedra at 0: the
  elements whose corners the cracks leave on their own ring at their own
  frequency, above that of the connected mesh. The runs stay bounded: they
  end, the total energy within 0.5 % of the start and the kinetic energy
  below the start's.
cleanup: the bar of "waves" above the strength with the fragment list on
  and three FRAGMENT_CLEANUP commands: after the crack, the lower middle
  layer (part 1) of a half lighter than its minimum mass erodes with code 6
  at the first frame at or after its time; the upper middle layer (part 3)
  stays, its early command having found the whole bar heavier than its
  minimum (it acts once), its late one the half faster than its minimum
  energy; each command's time is 1e20 once it has acted, the echo lists the
  three commands, and an unknown part stops the run with message 1 naming
  the line and the ID.
step_falls: a free elastic block that never cracks, spinning and stretching,
  whose largest time step falls to 0.7 of its critical step mid-run: nothing
  works on it, so its total energy stays within 0.1 % of the start across
  the fall.
"""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar_deck  # noqa: E402

LAYERS = 40
RAMP = 1.0e-6
TRANSIT = bar_deck.H / bar_deck.C


def fail(message, proc=None):
    print("FAILED:", message)
    if proc is not None:
        print("---- output ----")
        print(proc.stdout + proc.stderr)
    sys.exit(1)


def run_deck(exe, text, deck, prefix, label=""):
    """Runs `text` as the deck file `deck` in a fresh folder (tempfile prefix
    `prefix`); the run must end at its end time, else the failure is
    reported with `label` before it. Returns the folder and the process."""
    work = tempfile.mkdtemp(prefix=prefix)
    with open(os.path.join(work, deck), "w") as f:
        f.write(text)
    proc = subprocess.run([exe, "i=" + deck], cwd=work, capture_output=True, text=True,
                          timeout=170, stdin=subprocess.DEVNULL)
    if proc.returncode != 0:
        fail(f"{label}exit code {proc.returncode}", proc)
    if "Termination at time" not in proc.stdout:
        fail(f"{label}the run did not reach its end", proc)
    return work, proc


def run(exe, text):
    return run_deck(exe, text, "crack.k", f"kestrom_cracks_{os.getpid()}_")[0]


def table(path):
    """Column names and rows of an ASCII history file."""
    names, rows = [], []
    with open(path) as f:
        for line in f:
            if line[:2] in ("#.", "#$", "#!"):
                names.append(line[3:].split("{")[0].strip())
            elif not line.startswith("#") and line.strip():
                rows.append([float(v) for v in line.split()])
    return names, rows


def copies_move_alike(path, speed):
    """The node and its three copies in every row group of `path` share
    their position, displacement and velocity; at the end they move at the
    end's prescribed speed."""
    names, rows = table(path)
    first = names.index("X-coordinate")
    last = names.index("Z-velocity")
    groups = {}
    for r in rows:
        groups.setdefault(r[0], []).append(r)
    for t, group in groups.items():
        if len(group) != 4:
            fail(f"{len(group)} rows of the end's centre node at {t:.4e}, expected it and 3 copies")
        if any(r[first:last + 1] != group[0][first:last + 1] for r in group):
            fail(f"the copies of the end's centre node move apart at {t:.4e}: {group}")
    final = groups[max(groups)][0][last]
    if abs(final - speed) > 1e-3 * abs(speed):
        fail(f"the end's centre moves at {final:.6e}, prescribed {speed:.6e}")


def waves(exe, ratio, damage="strain", ends=False, device=False):
    speed = ratio * bar_deck.SIGMA_C / (2.0 * bar_deck.RHO * bar_deck.C)
    length = LAYERS * bar_deck.H
    returned = 1.5 * length / bar_deck.C
    expected = 0.5 * length / bar_deck.C + RAMP / ratio
    end = returned if ratio < 1.0 else expected + 12 * TRANSIT
    layers = (20, 21)
    if ends:
        # The two end layers split too: their nodes are moved by the node
        # sets. The wave that has passed the middle reaches the far end at
        # L/c, where its reflection off the moved end adds to the end's own
        # wave; the run stops before.
        layers = (1, 2, 20, 21, LAYERS - 1, LAYERS)
        end = min(end, 0.95 * length / bar_deck.C)
    text = bar_deck.bar(LAYERS, layers, speed, RAMP, end, result=end, ascii_dt=0.2 * TRANSIT,
                        middle_parts=True, damage=damage)
    if device:
        text = text.replace("*TIME", "*GPU\n1, 1\n*TIME", 1)
    if ends:
        # The centre node of the pulled end plane, shared by its four
        # elements: the history lists it and its three copies.
        text = text.replace("*END", f"*OUTPUT_NODE\n0, {bar_deck.node_id(1, 1, 0)}\n*END", 1)
    work = run(exe, text)
    if ends:
        copies_move_alike(os.path.join(work, "node.out"), -speed)
    names, rows = table(os.path.join(work, "part.out"))
    crack, velocity = names.index("Crack area"), names.index("Velocity in Z-direction")
    area = 4.0 * bar_deck.H ** 2
    by_part = {}
    for r in rows:
        by_part.setdefault(int(r[1]), []).append(r)
    if ratio < 1.0:
        for part, part_rows in by_part.items():
            opened = [r[0] for r in part_rows if r[crack] > 0.0]
            if opened:
                fail(f"part {part} cracked at {opened[0]:.4e} below the strength")
        print(f"no crack below the strength up to {rows[-1][0]:.4e} (3L/2c = {returned:.4e})")
        return
    lower, upper = by_part[1], by_part[3]
    opened = next((r[0] for r in lower if r[crack] > 0.0), None)
    if opened is None:
        fail("no crack opened")
    if abs(opened - expected) > 2.0 * TRANSIT:
        fail(f"the crack opened at {opened:.4e}, expected {expected:.4e} within {2 * TRANSIT:.3e}")
    for part, part_rows in by_part.items():  # ID 0: the whole model
        want = area if part in (1, 3) else 2.0 * area if part == 0 else 0.0
        got = part_rows[-1][crack]
        if abs(got - want) > 1e-3 * area:
            fail(f"crack area of part {part} is {got:.6e}, expected {want:.6e}")
    if not (lower[-1][velocity] < -0.5 * speed and upper[-1][velocity] > 0.5 * speed):
        fail(f"the halves do not separate: middle layers at {lower[-1][velocity]:.4e} and "
             f"{upper[-1][velocity]:.4e}")
    names, rows = table(os.path.join(work, "energy.out"))
    balance, work_done = names.index("Energy balance"), names.index("External - mechanical work")
    drift = max(abs(r[balance] - rows[0][balance]) for r in rows)
    if drift > 5e-3 * rows[-1][work_done]:
        fail(f"the energy balance drifts by {drift:.4e} of the work {rows[-1][work_done]:.4e}")
    print(f"crack at {opened:.4e} (expected {expected:.4e}), area {2 * area:.3e}, "
          f"energy balance within {drift / rows[-1][work_done]:.3%} of the work")


def conservation(exe):
    spin, rate, n = 2000.0, 1500.0, 4
    work = run(exe, bar_deck.block(n, spin, rate, 8.0e-6))
    names, rows = table(os.path.join(work, "part.out"))
    crack, mx = names.index("Crack area"), names.index("Momentum in X-direction")
    mass = bar_deck.RHO * (n * bar_deck.H) ** 3
    half = 0.5 * n * bar_deck.H
    v_max = rate * half * math.sqrt(3.0) + spin * half * math.sqrt(2.0)
    bound = 1e-9 * mass * v_max
    start = rows[0][mx:mx + 3]
    for r in rows:
        for k in range(3):
            if abs(r[mx + k] - start[k]) > bound:
                fail(f"momentum {k} at {r[0]:.4e} is {r[mx + k]:.4e}, start {start[k]:.4e}")
    faces = rows[-1][crack] / (2.0 * bar_deck.H ** 2)
    if faces < 20:
        fail(f"only {faces:.0f} faces opened")
    names, rows = table(os.path.join(work, "energy.out"))
    total = names.index("Energy balance")
    e0 = rows[0][total]
    worst = max(abs(r[total] - e0) for r in rows)
    if worst > 5e-3 * e0:
        fail(f"total energy drifts by {worst / e0:.4%}")
    print(f"{faces:.0f} faces opened, energy within {worst / e0:.3%}")


def energy_rows(work):
    names, rows = table(os.path.join(work, "energy.out"))
    return names, rows, names.index("Energy balance")


def fragments(exe):
    for label, n, nu, tetrahedra in (("hexahedra", 4, 0.22, False), ("tetrahedra", 3, 0.0, True)):
        work = run(exe, bar_deck.block(n, 0.0, 3000.0, 3.0e-6, nu=nu, tetrahedra=tetrahedra))
        names, rows = table(os.path.join(work, "part.out"))
        crack = names.index("Crack area")
        area = rows[-1][crack] / bar_deck.H ** 2
        if area < 10.0:
            fail(f"{label}: crack area only {area:.1f} H^2")
        names, rows, total = energy_rows(work)
        e0 = rows[0][total]
        worst = max(abs(r[total] - e0) for r in rows)
        if worst > 5e-3 * e0:
            fail(f"{label}: total energy drifts by {worst / e0:.4%}")
        kinetic = names.index("Kinetic  - physical energy of deformable bodies")
        if rows[-1][kinetic] > rows[0][kinetic]:
            fail(f"{label}: kinetic energy grows from {rows[0][kinetic]:.4e} "
                 f"to {rows[-1][kinetic]:.4e}")
        print(f"{label}: crack area {area:.1f} H^2, energy within {worst / e0:.3%}")


def step_falls(exe):
    n, nu = 4, 0.3
    c_d = math.sqrt(bar_deck.E * (1 - nu) / ((1 + nu) * (1 - 2 * nu) * bar_deck.RHO))
    critical = bar_deck.H / c_d
    fall, end = 2.0e-6, 4.0e-6
    curve = [(0.0, 1.0), (fall, 1.0), (1.0001 * fall, 0.7 * critical), (1.0, 0.7 * critical)]
    work = run(exe, bar_deck.block(n, 2000.0, 1500.0, end, nu=nu, damage=False,
                                   step_curve=curve))
    names, rows = table(os.path.join(work, "dt.out"))
    steps = [(r[0], r[1]) for r in rows]
    before = [dt for t, dt in steps if t < fall]
    after = [dt for t, dt in steps if t > 1.1 * fall]
    if not before or not after or not min(before) > 1.1 * max(after):
        fail(f"the step did not fall: {min(before):.4e} before, {max(after):.4e} after")
    names, rows, total = energy_rows(work)
    e0 = rows[0][total]
    worst = max(abs(r[total] - e0) for r in rows)
    if worst > 1e-3 * e0:
        fail(f"total energy drifts by {worst / e0:.4%} as the step falls "
             f"from {before[-1]:.4e} to {after[0]:.4e}")
    print(f"step {before[-1]:.4e} -> {after[0]:.4e}, energy within {worst / e0:.4%}")


def cleanup(exe):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import scratch_runs  # noqa: E402
    ratio = 1.5
    speed = ratio * bar_deck.SIGMA_C / (2.0 * bar_deck.RHO * bar_deck.C)
    length = LAYERS * bar_deck.H
    opens = 0.5 * length / bar_deck.C + RAMP / ratio
    end = opens + 12 * TRANSIT
    after = opens + 6 * TRANSIT
    half = 2 * 2 * (LAYERS // 2) * bar_deck.RHO * bar_deck.H ** 3
    energy = 0.5 * half * speed ** 2
    lines = bar_deck.bar(LAYERS, (20, 21), speed, RAMP, end, result=2 * TRANSIT,
                         ascii_dt=0.2 * TRANSIT, middle_parts=True).splitlines()
    lines[1:1] = ["*UNIT_SYSTEM", "SI"]
    at = lines.index("*OUTPUT")
    lines[at + 1] += ", 1"  # the fragment list
    lines[-1:-1] = ["*FRAGMENT_CLEANUP", '"lower layer"', "1",
                    f"1, {after:.6e}, {1.5 * half:.6e}, 0.0",
                    "*FRAGMENT_CLEANUP", "2", f"3, 0.0, {1.5 * half:.6e}, 0.0",
                    "*FRAGMENT_CLEANUP", "3", f"3, {after:.6e}, 0.0, {0.1 * energy:.6e}"]
    text = "\n".join(lines) + "\n"
    work = run(exe, text)
    eroded = []
    with open(os.path.join(work, "eroded_elements.info")) as f:
        for line in f:
            if not line.startswith("#") and line.strip():
                e, part, time, code = line.split()
                eroded.append((int(e), int(part), float(time), int(code)))
    layer20 = list(range(4 * 19 + 1, 4 * 20 + 1))
    if sorted(e for e, _, _, _ in eroded) != layer20:
        fail(f"eroded {eroded}, expected the elements {layer20} of the lower middle layer")
    frames = [t for _, _, t, _ in eroded]
    if any(c != 6 or p != 1 for _, p, _, c in eroded) or len(set(frames)) != 1:
        fail(f"eroded {eroded}: expected code 6, part 1, one time")
    if not after <= frames[0] <= after + 2.01 * TRANSIT:
        fail(f"eroded at {frames[0]:.6e}, the first frame at or after {after:.6e} expected")
    rclean = scratch_runs.dump_array(work, "r", "ip_frag_rclean")
    times = [rclean[10 * k] for k in range(3)]
    if times != [1.0e20] * 3:
        fail(f"clean-up times after the run {times}, expected 1e20 for each")
    with open(os.path.join(work, "kestrom.info")) as f:
        info = f.read()
    echo = info[info.index("[ FRAGEMENT CLEANUP ]"):]
    for label in ("COMMAND ID", "TITLE", "Part ID", "Cleanup time", "Minimum fragment mass",
                  "Minimum kinetic energy"):
        if echo.count("  " + label) < 3:
            fail(f"the echo lists {label!r} {echo.count(label)} times:\n{echo[:1500]}")
    if "lower layer" not in echo:
        fail("the echo lacks the first command's title")
    # An unknown part: message 1 on the command's second card (after its title).
    bad = text.replace(f"\n1, {after:.6e}, ", f"\n99, {after:.6e}, ", 1)
    line = bad.splitlines().index(f"99, {after:.6e}, {1.5 * half:.6e}, 0.0") + 1
    folder = tempfile.mkdtemp(prefix=f"kestrom_cracks_cleanup_{os.getpid()}_")
    with open(os.path.join(folder, "crack.k"), "w") as f:
        f.write(bad)
    proc = subprocess.run([exe, "i=crack.k"], cwd=folder, capture_output=True, text=True,
                          timeout=170, stdin=subprocess.DEVNULL)
    if proc.returncode != 1 or f"*FRAGMENT_CLEANUP at line {line},1 " not in proc.stdout \
            or "Invalid part ID (99)" not in proc.stdout:
        fail(f"an unknown part: exit {proc.returncode}, line {line} expected", proc)
    print(f"the lower layer eroded at {frames[0]:.4e} (clean-up time {after:.4e}), "
          "the upper layer kept")


def main():
    exe, mode = sys.argv[1], sys.argv[2]
    if mode == "waves":
        waves(exe, float(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else "strain",
              "ends" in sys.argv[5:], "device" in sys.argv[5:])
    elif mode == "conservation":
        conservation(exe)
    elif mode == "fragments":
        fragments(exe)
    elif mode == "cleanup":
        cleanup(exe)
    elif mode == "step_falls":
        step_falls(exe)
    else:
        fail(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
