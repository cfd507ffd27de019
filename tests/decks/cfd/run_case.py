#!/usr/bin/env python3
"""Gas decks through the executable with the gas on the GPU gas module
(switch 5 of *GPU) on one emulated host device.

usage: run_case.py <kestrom> <case>

shock_tube   Sod's tube (two CFD_GAS USER boxes, closed faces): sensors along
             the tube give the star pressure, velocity and density within 5 %
             and the shock's arrival within three cells' travel time of the
             exact solution; the gas mass of "cfd.out" stays within 1e-6; a
             Lagrangian sensor rides with the gas, one beyond the closed end
             is put back on it; the runs at 1 and 4 threads write the same
             files byte for byte.
closed_box   Air at rest in a closed box stays at rest (no gas speed at all)
             and keeps its mass and energy to round-off.
tnt_box      A closed box with a centred TNT charge: mass within 1e-6, the
             charge burnt, momentum near 0 against the momentum the gas
             carries, mirror sensors equal within 1e-5.
tnt_energy   The same box keeps Wi + Wk + Wc within 3 % of its start.
open_blast   The uncoupled blast deck with open upper faces runs to its end;
             Wf grows and the gas mass falls.
restart      The shock tube stopped with a dump at half time and continued
             with "d=" ends with the rows of the uninterrupted run.
box_restart  The closed TNT box at 1 and 8 threads writes every ".out" byte for
             byte alike (dt.out's clock aside) and the same frames; the
             1-thread run continued from its dump at 0.3 ms with "d=" writes
             the rows of "cfd.out" and "cfd_sensor.out" and the frames of
             the uninterrupted run after the dump, gas grid and all.
check_run    A check run ("m=1") takes its one CPU gas step and stops cleanly.
frames       The tube's result frames hold the gas grid (read by scripts/zek.py):
             the first frame the two initial states exactly, the last one
             Sod's plateaus within 5 %, the tube's mass within 1e-6, no
             explosive products, and the main file's extremes of the grid.

reflected    A shock from a high-pressure driver reflecting from a rigid steel
             plate coupled to the gas (CFD_DOMAIN entity type 6): the face
             value of "cfd_contact.out" over 1.074457 (the factor of an
             axis-aligned quadrilateral) lies within 10 % of the exact
             reflected overpressure of an ideal-gas shock of that strength;
             the plate's momentum is the force's impulse; 1 and 8 threads
             write the same files byte for byte.
free_air     1 kg of TNT in free air, an eighth of the space (closed symmetry
             planes through the charge, open outer faces): at Z = 2 m/kg^(1/3)
             the side-on shock arrives and its positive-phase impulse lies
             within 30 % of the empirical free-air blast curves (evaluated
             here), and the energy leaving through the open faces grows once
             the shock reaches them. On the coarse grid (a charge of one cell)
             the peak overpressure is smeared to 0.67-0.72 of the curves'
             (checked within 40 %); free_air_fine (long) halves the cells,
             which brings it to 0.75-0.79 (checked within 25 %); free_air_far
             (long) takes the coarse cells to Z = 3 (peak 0.74-0.83, impulse
             0.81-0.85) and Z = 5 (peak 0.81-0.88, impulse 0.90-0.92) on a
             5.6 m domain.
charge       A charge of hexahedra in a part linked to TNT is switched off in
             erosion mode (ACTIVATE_ELEMENT) and turns into gas; the detonation
             point bound to the part lights it; the blast loads a plate; in
             each thick-structure mode the plate's momentum is the impulse of
             its "cfd_contact.out" rows and the undetonated total is the
             charge's e0 V after the hand-over (what the replaced cells held
             leaves it) and near 0 once it has burnt.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "scripts"))
import zek  # noqa: E402

# Sod's problem in SI.
RHO_L, P_L, RHO_R, P_R, GAMMA = 1.0, 1.0e5, 0.125, 1.0e4, 1.4
CELL, END = 0.005, 6.325e-4
P0 = 1.0e5  # the ambient pressure the sensors subtract


def gpu_card(switch_on=5):
    values = [0] * 8
    values[switch_on - 1] = 1
    return "*GPU\n" + "".join("%10d" % v for v in values) + "\n"


def scratch(name):
    return tempfile.mkdtemp(prefix="kestrom_cfd_%s_%d_" % (name, os.getpid()))


def run(exe, work, text, threads=2, args=None, expect=0, timeout=900):
    os.makedirs(work, exist_ok=True)
    if text is not None:
        with open(os.path.join(work, "deck.k"), "w") as f:
            f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), KESTROM_HOST_DEVICES="1")
    p = subprocess.run([exe] + (args or ["i=deck.k"]), cwd=work, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)
    if p.returncode != expect:
        raise AssertionError("run in %s ended with %d:\n%s%s" % (work, p.returncode,
                                                                 p.stdout[-3000:], p.stderr))
    return p.stdout


def rows(work, name):
    with open(os.path.join(work, name)) as f:
        return [l for l in f.read().splitlines() if l.strip() and not l.startswith("#")]


def table(work, name):
    return [[float(v) for v in l.split()] for l in rows(work, name)]


def sensor_rows(work, sensor):
    return [r for r in table(work, "cfd_sensor.out") if int(r[1]) == sensor]


def same_files(a, b, what):
    names = sorted(n for n in os.listdir(a) if n.endswith(".out"))
    if "cfd.out" not in names:
        raise AssertionError("%s: no cfd.out in %s" % (what, a))
    for n in names:
        x, y = open(os.path.join(a, n), "rb").read(), open(os.path.join(b, n), "rb").read()
        if n == "dt.out":  # the wall clock is the last column
            x = [l.rsplit(None, 1)[0] for l in x.decode().splitlines() if not l.startswith("#")]
            y = [l.rsplit(None, 1)[0] for l in y.decode().splitlines() if not l.startswith("#")]
        if x != y:
            raise AssertionError("%s: %s differs (%s, %s)" % (what, n, a, b))


# A soft cube far from the gas (no step limit of its own): the run's result
# database and dumps hold a structure.
def cube(x=5.0):
    """One elastic hexahedron with its low corner at (x, 0, 0)."""
    return ("*PART\n\"cube\"\n1, 1\n*MAT_ELASTIC\n1, 1000.0, 1.0e6, 0.3\n*NODE\n" +
            "".join("%d, %g, %g, %g\n" % (1 + i + 2 * j + 4 * k, x + 0.1 * i, 0.1 * j, 0.1 * k)
                    for k in range(2) for j in range(2) for i in range(2)) +
            "*ELEMENT_SOLID\n1, 1, 1, 2, 4, 3, 5, 6, 8, 7\n")


def deck(body, end, ascii_dt, dump=1.0, cube_at=5.0):
    return ("*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n%.6e, 0.9, 0.0, 0.0\n*OUTPUT\n%.6e, %.6e, %.6e\n"
            % (end, 0.3 * end, ascii_dt, dump) + body + cube(cube_at) + gpu_card() + "*END\n")


def domain(box, size, codes="1, 1, 1, 1, 1, 1", air=0):
    return ("*CFD_DOMAIN\n\"gas\"\n1\n0, 0, %g, %d\n%s, 0\n%s\n0\n" % (size, air, box, codes))


def geometry_box(gid, corners):
    return "*GEOMETRY_BOX\n\"b%d\"\n%d, 0\n%s\n" % (gid, gid, corners)


def user_gas(gid, geometry, rho, p):
    return ("*CFD_GAS\n%d, 1\nUSER, %d, 0\n%.9g, %.9g, %.9g, 717, 0\n0\n"
            % (gid, geometry, rho, GAMMA, p / (GAMMA - 1)))


def sensor(sid, x, y, z, lagrangian=0):
    return "*OUTPUT_SENSOR\n\"s%d\"\n%d, -10, %.9g, %.9g, %.9g, 0, 0, 0, %d\n" % (
        sid, sid, x, y, z, lagrangian)


# ---- Sod's exact solution ----------------------------------------------------------------

def star_state(rho_l, p_l, rho_r, p_r):
    """Star pressure and velocity of the Riemann problem between two gases at
    rest of GAMMA (Newton on the pressure function)."""
    g = GAMMA
    cl, cr = math.sqrt(g * p_l / rho_l), math.sqrt(g * p_r / rho_r)

    def f(p, rho, pk, c):
        if p > pk:
            a, b = 2 / ((g + 1) * rho), (g - 1) / (g + 1) * pk
            return (p - pk) * math.sqrt(a / (p + b))
        return 2 * c / (g - 1) * ((p / pk) ** ((g - 1) / (2 * g)) - 1)

    p = 0.5 * (p_l + p_r)
    for _ in range(100):
        h = 1e-6 * p
        r = f(p, rho_l, p_l, cl) + f(p, rho_r, p_r, cr)
        d = (f(p + h, rho_l, p_l, cl) + f(p + h, rho_r, p_r, cr) - r) / h
        p -= r / d
    return p, 0.5 * (f(p, rho_r, p_r, cr) - f(p, rho_l, p_l, cl))


def exact_star():
    """Star pressure and velocity, densities left and right of the contact and
    the shock speed of Sod's problem."""
    g = GAMMA
    cr = math.sqrt(g * P_R / RHO_R)
    p, u = star_state(RHO_L, P_L, RHO_R, P_R)
    rho_l = RHO_L * (p / P_L) ** (1 / g)
    q = p / P_R
    rho_r = RHO_R * (q + (g - 1) / (g + 1)) / ((g - 1) / (g + 1) * q + 1)
    shock = cr * math.sqrt((g + 1) / (2 * g) * q + (g - 1) / (2 * g))
    return p, u, rho_l, rho_r, shock


def tube_deck(end=END, dump=1.0, ascii_dt=2.5e-6):
    body = (domain("0, 0, 0, 1, 0.005, 0.005", CELL) +
            geometry_box(1, "-1, -1, -1, 0.5, 1, 1") + geometry_box(2, "0.5, -1, -1, 2, 1, 1") +
            user_gas(1, 1, RHO_L, P_L) + user_gas(2, 2, RHO_R, P_R) +
            sensor(1, 0.6525, 0.0025, 0.0025) + sensor(2, 0.7525, 0.0025, 0.0025) +
            sensor(3, 0.6525, 0.0025, 0.0025, 1) + sensor(4, 1.02, 0.0025, 0.0025, 1))
    return deck(body, end, ascii_dt, dump)


def check_mass(work, tolerance=1e-6):
    masses = [r[11] for r in table(work, "cfd.out")]
    drift = max(abs(m / masses[0] - 1) for m in masses)
    if drift > tolerance:
        raise AssertionError("gas mass drifts by %.3g (%s)" % (drift, work))
    return drift


def shock_tube(exe):
    p, u, rho_l, rho_r, shock = exact_star()
    base = scratch("tube")
    one, four = os.path.join(base, "t1"), os.path.join(base, "t4")
    run(exe, one, tube_deck(), 1)
    run(exe, four, tube_deck(), 4)
    same_files(one, four, "1 and 4 threads")
    drift = check_mass(one)
    travel = 3 * CELL / shock
    for sid, x in ((1, 0.6525), (2, 0.7525)):
        s = sensor_rows(one, sid)
        mid = 0.5 * (P_R + p) - P0
        arrival = next(r[0] for r in s if r[9] > mid)
        want = (x - 0.5) / shock
        if abs(arrival - want) > travel:
            raise AssertionError("sensor %d: shock at %.4g s, exact %.4g s" % (sid, arrival, want))
        behind = [r for r in s if r[0] > want + travel]
        if not behind:
            raise AssertionError("sensor %d: no rows behind the shock" % sid)
        mean = lambda k: sum(r[k] for r in behind) / len(behind)
        for name, got, exact in (("pressure", mean(9) + P0, p), ("velocity", mean(5), u)):
            if abs(got / exact - 1) > 0.05:
                raise AssertionError("sensor %d: %s %.5g, exact %.5g" % (sid, name, got, exact))
        # The contact passes sensor 1 before the end, never sensor 2.
        if sid == 2 and abs(mean(10) / rho_r - 1) > 0.05:
            raise AssertionError("sensor 2: density %.5g, exact %.5g" % (mean(10), rho_r))
    # A Lagrangian sensor rides with the gas behind the shock (u* from the
    # shock's arrival); one placed beyond the closed end is put back on it.
    arrival = (0.6525 - 0.5) / shock
    rode = sensor_rows(one, 3)[-1]
    want = 0.6525 + u * (rode[0] - arrival)
    if abs(rode[2] - want) > 2 * CELL or abs(rode[2] - 0.6525) < 10 * CELL:
        raise AssertionError("Lagrangian sensor at x = %.4g, the gas carries it to %.4g" %
                             (rode[2], want))
    if any(r[2] != 1.0 for r in sensor_rows(one, 4)):
        raise AssertionError("the sensor beyond the closed end is not put back on it")
    shutil.rmtree(base, ignore_errors=True)
    print("shock tube: plateaus within 5 %%, arrivals within 3 cells; mass drift %.2g; "
          "1 and 4 threads equal; a Lagrangian sensor rides to x = %.4g (%.4g)" %
          (drift, rode[2], want))


def closed_box(exe):
    body = domain("0, 0, 0, 0.1, 0.08, 0.06", 0.01, air=1) + sensor(1, 0.05, 0.04, 0.03)
    base = scratch("box")
    run(exe, base, deck(body, 2e-3, 1e-4))
    t = table(base, "cfd.out")
    start = t[0][2] + t[0][3]
    for r in t:
        if r[10] != 0.0 or r[3] != 0.0 or any(m != 0.0 for m in r[6:9]):
            raise AssertionError("air at rest moves: %s" % r)
        if abs((r[2] + r[3]) / start - 1) > 1e-6 or abs(r[11] / t[0][11] - 1) > 1e-6:
            raise AssertionError("energy or mass drifts: %s" % r)
    if t[-1][12] < 10:
        raise AssertionError("too few gas steps: %s" % t[-1])
    s = sensor_rows(base, 1)
    if any(r[8] != 0.0 or r[9] != 0.0 for r in s):
        raise AssertionError("the sensor in still air sees motion or overpressure")
    shutil.rmtree(base, ignore_errors=True)
    print("closed box: still air stays still over %d gas steps" % int(t[-1][12]))


def tnt_deck(dump=1.0, at="0, 0, 0"):
    """The closed box of [-0.5, 0.5]^3 in cells of 0.05 with a TNT ball of
    radius 0.12 at its centre lit there (or at `at`), four sensors mirrored
    about the box's centre."""
    body = (domain("-0.5, -0.5, -0.5, 0.5, 0.5, 0.5", 0.05, air=1) +
            "*GEOMETRY_SPHERE\n\"charge\"\n1, 0\n%s, 0.12\n" % at +
            "*CFD_HE\n\"tnt\"\n2, 2\nTNT, 1, 0\n0\n0\n0\n" +
            "*CFD_DETONATION\n\"centre\"\n3\n%s, 0, 0, 0, 0, 0\n" % at +
            sensor(1, -0.325, 0.0, 0.0) + sensor(2, 0.325, 0.0, 0.0) +
            sensor(3, 0.0, -0.325, 0.0) + sensor(4, 0.0, 0.325, 0.0))
    return deck(body, 1.0e-3, 2.5e-5, dump)


def tnt_run(exe, base):
    run(exe, base, tnt_deck(), 4)
    return table(base, "cfd.out")


def tnt_box(exe):
    base = scratch("tnt")
    t = tnt_run(exe, base)
    drift = check_mass(base)
    if t[-1][4] > 1e-4 * t[0][4]:
        raise AssertionError("undetonated energy left: %s" % t[-1])
    # Momentum against the momentum magnitude the gas carries: m * vmax.
    carried = max(r[11] * r[10] for r in t)
    imbalance = max(max(abs(m) for m in r[6:9]) for r in t) / carried
    if imbalance > 1e-4:
        raise AssertionError("momentum %.3g of what the gas carries" % imbalance)
    peak = 0.0
    for a, b in ((1, 2), (3, 4)):
        for x, y in zip(sensor_rows(base, a), sensor_rows(base, b)):
            peak = max(peak, abs(x[9]))
            # Within 1e-5, or one unit of the file's five digits.
            digit = 10 ** (math.floor(math.log10(max(abs(x[9]), 1e-30))) - 4)
            if abs(x[9] - y[9]) > max(1e-5 * max(abs(x[9]), P0), 1.01 * digit):
                raise AssertionError("mirror sensors %d, %d differ: %s %s" % (a, b, x, y))
    if peak < 0.1 * P0:
        raise AssertionError("the blast does not reach the sensors (%.3g Pa)" % peak)
    shutil.rmtree(base, ignore_errors=True)
    print("TNT box: mass %.2g, momentum %.2g; mirror sensors equal; peak %.3g Pa" %
          (drift, imbalance, peak))


def tnt_energy(exe):
    """Wi + Wk + Wc within 3 % of its start (the CPU gas step keeps it
    within 1 %)."""
    base = scratch("tnt_energy")
    t = tnt_run(exe, base)
    total = lambda r: r[2] + r[3] + r[4]
    worst = max(abs(total(r) / total(t[0]) - 1) for r in t)
    if worst > 0.03:
        raise AssertionError("Wi + Wk + Wc moves by %.3g" % worst)
    shutil.rmtree(base, ignore_errors=True)
    print("TNT box: Wi + Wk + Wc within %.3g" % worst)


def restart(exe):
    base = scratch("restart")
    first, continued = os.path.join(base, "first"), os.path.join(base, "continued")
    # Rows every 2e-5 s: the gas steps after the row before the dump change
    # only the device's gas, which the dump must take.
    run(exe, first, tube_deck(dump=0.5 * END, ascii_dt=2e-5))
    os.makedirs(continued)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        if os.path.exists(os.path.join(first, name)):
            shutil.copy(os.path.join(first, name), continued)
    run(exe, continued, None, args=["d=kestrom_database1.bin"])
    for name in ("cfd.out", "cfd_sensor.out"):
        a, b = rows(first, name), rows(continued, name)
        tail = a[len(a) - len(b):]
        if len(b) < 5 or tail != b:
            raise AssertionError("%s: the continued rows differ (%s, %s)" % (name, first,
                                                                            continued))
    shutil.rmtree(base, ignore_errors=True)
    print("restart: the continued run's gas rows equal the uninterrupted run's")


def open_blast(exe):
    """The uncoupled blast deck of the set-up tests (a TNT ball in air whose
    upper faces are open, an elastic plate beside it) runs to its end: the
    energy leaving through the open faces (Wf) grows and the gas mass falls."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "cfd_setup", "uncoupled.k")) as f:
        text = f.read().replace("*END\n", gpu_card() + "*END\n")
    base = scratch("open")
    run(exe, base, text, 4)
    t = table(base, "cfd.out")
    flux = [r[5] for r in t]
    if flux[-1] <= 0.0 or any(b < a for a, b in zip(flux, flux[1:])):
        raise AssertionError("Wf does not grow: %s" % flux[-5:])
    if not t[-1][11] < 0.99 * t[0][11]:
        raise AssertionError("no gas leaves: mass %s" % [t[0][11], t[-1][11]])
    shutil.rmtree(base, ignore_errors=True)
    print("open box: Wf grows to %.3g J, the mass falls to %.3g of its start" %
          (flux[-1], t[-1][11] / t[0][11]))


def frame_gas(work):
    """Per frame time its gas quantities' values."""
    db = zek.Database(work)
    out = {}
    for n, t in db.frames():
        f = db.frame(n)
        out[t] = {name: list(f.gas(name)["values"]) for name in f.gas_names()}
    return out


def box_restart(exe):
    base = scratch("box_restart")
    # The charge off the box's centre: the gas carries momentum, which the
    # continued rows must show as the whole run does.
    text = tnt_deck(dump=0.3e-3, at="0.12, -0.07, 0.04")
    whole = {}
    for threads in (1, 8):
        whole[threads] = os.path.join(base, "t%d" % threads)
        run(exe, whole[threads], text, threads)
    same_files(whole[1], whole[8], "1 and 8 threads")
    frames = {k: frame_gas(w) for k, w in whole.items()}
    if frames[1] != frames[8]:
        raise AssertionError("the frames differ at 1 and 8 threads")
    continued = os.path.join(base, "continued")
    os.makedirs(continued)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(whole[1], name), continued)
    run(exe, continued, None, threads=1, args=["d=kestrom_database1.bin"])
    for name in ("cfd.out", "cfd_sensor.out"):
        a, b = rows(whole[1], name), rows(continued, name)
        if len(b) < 5 or a[len(a) - len(b):] != b:
            raise AssertionError("%s: the continued rows differ (%s)" % (name, base))
    at_dump = [r for r in table(continued, "cfd.out") if r[0] >= 0.3e-3][0]
    if max(abs(m) for m in at_dump[6:9]) < 1e-3:
        raise AssertionError("no momentum at the dump: %s" % at_dump)
    later = frame_gas(continued)
    if len(later) < 2 or any(frames[1].get(t) != g for t, g in later.items()):
        raise AssertionError("the continued run's frames differ (%s)" % base)
    shutil.rmtree(base, ignore_errors=True)
    print("TNT box: 1 and 8 threads alike; the continued run's rows and %d frames those of "
          "the whole run" % len(later))


def check_run(exe):
    base = scratch("check")
    out = run(exe, base, tube_deck(), args=["i=deck.k", "m=1"])
    if "Check run finished" not in out:
        raise AssertionError("the check run did not finish:\n%s" % out[-2000:])
    shutil.rmtree(base, ignore_errors=True)
    print("check run: one CPU gas step, clean stop")


def frames(exe):
    p, u, rho_l, rho_r, shock = exact_star()
    base = scratch("frames")
    run(exe, base, tube_deck())
    db = zek.Database(base)
    numbers = [n for n, _ in db.frames()]
    if len(numbers) < 2:
        raise AssertionError("fewer than two frames: %s" % db.frames())
    first, last = db.frame(numbers[0]), db.frame(numbers[-1])
    if first.gas_names() != ["Pressure", "Velocity", "Liquid", "Density"]:
        raise AssertionError("gas quantities of a frame: %s" % first.gas_names())
    g = first.gas("Density")
    if g["cells"] != (200, 1, 1) or g["min"] != (0.0, 0.0, 0.0):
        raise AssertionError("grid of the frame: %s %s" % (g["cells"], g["min"]))
    if any(abs(a - b) > 1e-7 for a, b in zip(g["max"], (1.0, 0.005, 0.005))):
        raise AssertionError("far corner of the frame's grid: %s" % (g["max"],))
    x = [(k + 0.5) * CELL for k in range(200)]
    want = [RHO_L if c < 0.5 else RHO_R for c in x]
    if list(g["values"]) != [f32(w) for w in want]:
        raise AssertionError("the first frame's density is not the initial state")
    speed0 = first.gas("Velocity")["values"]
    if max(speed0) > 1e-9 * u:
        raise AssertionError("gas moves in the first frame: %g m/s" % max(speed0))
    # Sod's plateaus at the last frame's time.
    t = dict(db.frames())[numbers[-1]]
    contact, front = 0.5 + u * t, 0.5 + shock * t
    rho, speed = last.gas("Density")["values"], last.gas("Velocity")["values"]
    pres = last.gas("Pressure")["values"]
    # The donor-cell scheme smears the contact over about ten cells a side.
    star = [k for k, c in enumerate(x) if contact + 12 * CELL < c < front - 4 * CELL]
    if not star:
        raise AssertionError("no cells between contact and shock at t = %g" % t)
    for k in star:
        for name, got, exact in (("density", rho[k], rho_r), ("speed", speed[k], u),
                                 ("pressure", pres[k], p)):
            if abs(got / exact - 1) > 0.05:
                raise AssertionError("cell %d: %s %.5g, exact %.5g" % (k, name, got, exact))
    ahead = [k for k, c in enumerate(x) if c > front + 8 * CELL]
    if any(abs(rho[k] / RHO_R - 1) > 1e-4 for k in ahead):
        raise AssertionError("the gas ahead of the shock is disturbed")
    # The tube's mass, 0.5 m of each state over a cross-section of one cell.
    mass, exact_mass = sum(rho) * CELL ** 3, 0.5 * (RHO_L + RHO_R) * CELL ** 2
    if abs(mass / exact_mass - 1) > 1e-6:
        raise AssertionError("mass of the last frame %.8g, of the tube %.8g" % (mass, exact_mass))
    if any(v != 0.0 for v in last.gas("Liquid")["values"]):
        raise AssertionError("explosive products flagged in a tube of gas")
    # The main file's extremes of the last frame: the gas grid is a slot of
    # its own (entity kind 64, group kind 8, group 1).
    extremes = [r for r in db.records if r.kind() == zek.MINMAX and r.frame() == numbers[-1]]
    if not extremes:
        raise AssertionError("no min/max record for the last frame")
    gas_rows = {e[0]: e for e in zek.minmax_pairs(extremes[-1]) if e[1] == 64}
    for name, values in (("Density", rho), ("Velocity", speed), ("Pressure", pres)):
        e = gas_rows.get(name)
        if e is None or e[3:5] != (8, 1) or (e[5], e[6]) != (min(values), max(values)):
            raise AssertionError("extremes of %s: %s, the frame's %s" %
                                 (name, e, (min(values), max(values))))
    shutil.rmtree(base, ignore_errors=True)
    print("frames: initial states exact; %d star cells within 5 %% of Sod at t = %.4g s; "
          "mass %.8g against %.8g" % (len(star), t, mass, exact_mass))


def f32(v):
    import struct
    return struct.unpack("<f", struct.pack("<f", v))[0]

# ---- Structure loaded by the gas ---------------------------------------------------------

class Mesh:
    """Blocks of linear hexahedra, node and element numbers from 1."""

    def __init__(self):
        self.nodes, self.elements = [], []

    def block(self, pid, x0, counts, sizes):
        first = len(self.nodes) + 1
        (nx, ny, nz), (hx, hy, hz) = counts, sizes
        for k in range(nz + 1):
            for j in range(ny + 1):
                for i in range(nx + 1):
                    self.nodes.append((x0[0] + i * hx, x0[1] + j * hy, x0[2] + k * hz))

        def n(i, j, k):
            return first + i + (nx + 1) * (j + (ny + 1) * k)
        for k in range(nz):
            for j in range(ny):
                for i in range(nx):
                    self.elements.append((pid, [n(i, j, k), n(i + 1, j, k), n(i + 1, j + 1, k),
                                                n(i, j + 1, k), n(i, j, k + 1), n(i + 1, j, k + 1),
                                                n(i + 1, j + 1, k + 1), n(i, j + 1, k + 1)]))

    def text(self):
        lines = ["*NODE"] + ["%d, %.9g, %.9g, %.9g" % ((m + 1,) + x) for m, x in enumerate(self.nodes)]
        lines.append("*ELEMENT_SOLID")
        lines += ["%d, %d, %s" % (e + 1, pid, ", ".join(map(str, c)))
                  for e, (pid, c) in enumerate(self.elements)]
        return "\n".join(lines) + "\n"


def coupled_domain(entity, eid, box, size, interval=0, thick=0):
    return ("*CFD_DOMAIN\n\"gas\"\n1\n%d, %d, %g, 1, %d, 0, 0, %d\n%s, 0\n1, 1, 1, 1, 1, 1\n0\n"
            % (entity, eid, size, interval, thick, box))


def part_rows(work, part):
    return [r for r in table(work, "part.out") if int(r[1]) == part]


def contact_rows(work, part):
    return [r for r in table(work, "cfd_contact.out") if int(r[1]) == part]


def impulse(rows):
    return sum(0.5 * (a[2] + b[2]) * (b[0] - a[0]) for a, b in zip(rows, rows[1:]))


def reflected_overpressure(rho4, p4, rho1, p1):
    """Reflected overpressure behind the shock that the driver (4) sends
    into the gas at rest (1) in a tube, ideal gas of GAMMA."""
    g = GAMMA
    p, _ = star_state(rho4, p4, rho1, p1)
    q = p / p1
    p5 = p * ((3 * g - 1) * q - (g - 1)) / ((g - 1) * q + (g + 1))
    return p5 - p1


def reflected(exe):
    """Tube [0, 0.7] x [0, 0.02]^2 of cells 0.01; driver gas (2.4 kg/m3,
    2e5 Pa) for x < 0.3, air beyond; a 2 x 2 steel plate at x = 0.6 ... 0.61
    across the tube."""
    mesh = Mesh()
    mesh.block(1, (0.6, 0.0, 0.0), (1, 2, 2), (0.01, 0.01, 0.01))
    body = (coupled_domain(6, 1, "0, 0, 0, 0.7, 0.02, 0.02", 0.01) +
            geometry_box(1, "-1, -1, -1, 0.3, 1, 1") + user_gas(1, 1, 2.4, 2e5) +
            "*PART\n\"plate\"\n1, 1\n*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n" + mesh.text())
    text = ("*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.4e-3, 0.9, 0.0, 0.0\n*OUTPUT\n1.0, 1e-5, 1e-5, 1.0\n"
            + body + gpu_card() + "*END\n")
    one, eight = scratch("reflected1"), scratch("reflected8")
    run(exe, one, text, 1)
    run(exe, eight, text, 8)
    same_files(one, eight, "1 and 8 threads")
    exact = reflected_overpressure(2.4, 2e5, 1.2, 1e5)
    area = 0.02 * 0.02
    rows = contact_rows(one, 1)
    # The reflected shock stands at the plate from 0.95 ms to the end.
    late = [r[2] / area / 1.074457 for r in rows if r[0] > 0.95e-3]
    mean = sum(late) / len(late)
    if abs(mean / exact - 1) > 0.1:
        raise AssertionError("reflected overpressure %.6g, exact %.6g" % (mean, exact))
    if any(abs(r[3]) > 1e-6 * abs(r[2]) + 1e-9 or abs(r[4]) > 1e-6 * abs(r[2]) + 1e-9 for r in rows):
        raise AssertionError("a side force on the plate across the tube")
    momentum = part_rows(one, 1)[-1][15]
    if abs(impulse(rows) / momentum - 1) > 0.01:
        raise AssertionError("impulse %.6g, momentum %.6g" % (impulse(rows), momentum))
    for w in (one, eight):
        shutil.rmtree(w, ignore_errors=True)
    print("reflected shock: %.5g Pa on the plate against %.5g Pa exact (%.2f %%)"
          % (mean, exact, 100 * (mean / exact - 1)))


def charge(exe):
    """A 2 x 2 x 2 charge of hexahedra (part 1, cube of 0.08 from 0.1) linked
    to TNT, switched off at 5 us; a 1 x 4 x 4 plate (part 2) at x = 0.4; the
    detonation point bound to part 1 at the charge's centre."""
    mesh = Mesh()
    mesh.block(1, (0.1, 0.1, 0.1), (2, 2, 2), (0.04, 0.04, 0.04))
    mesh.block(2, (0.4, 0.05, 0.05), (1, 4, 4), (0.01, 0.05, 0.05))
    charge_volume = 0.08 ** 3
    for thick in (0, 1, 2):
        body = (coupled_domain(100, 0, "0, 0, 0, 0.6, 0.3, 0.3", 0.02, 5, thick) +
                "*GEOMETRY_PART\n\"charge\"\n1, 0\n1\n" +
                "*CFD_HE\n\"tnt\"\n2, 2\nTNT, 1, 1\n0\n0\n0\n" +
                "*CFD_DETONATION\n\"on the charge\"\n3\n0.14, 0.14, 0.14, 0, 0, 1, 1, 0\n" +
                "*ACTIVATE_ELEMENT\n1, 6, 1, 0.0, 5e-6, 0\n" +
                "*PART\n\"charge\"\n1, 1\n*PART\n\"plate\"\n2, 2\n" +
                "*MAT_ELASTIC\n1, 1630.0, 1.0e9, 0.3\n*MAT_ELASTIC\n2, 7800.0, 2.0e11, 0.3\n" +
                mesh.text())
        text = ("*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-4, 0.9, 0.0, 0.0\n"
                "*OUTPUT\n1.0, 1e-6, 1e-6, 1.0\n" + body + gpu_card() + "*END\n")
        work = scratch("charge%d" % thick)
        out = run(exe, work, text, 4)
        if "Deactivating 8 elements" not in out or "Detonating" not in out:
            raise AssertionError("mode %d: no hand-over or no detonation:\n%s" % (thick, out[-2000:]))
        gas = table(work, "cfd.out")
        e0v = 7e9 * charge_volume
        peak = max(r[4] for r in gas)
        if abs(peak / e0v - 1) > 0.05:
            raise AssertionError("mode %d: undetonated energy %g at the hand-over, e0 V %g"
                                 % (thick, peak, e0v))
        if gas[-1][4] > 0.02 * e0v:
            raise AssertionError("mode %d: %g of the charge left unburnt" % (thick, gas[-1][4]))
        rows = contact_rows(work, 2)
        momentum = part_rows(work, 2)[-1][15]
        if not momentum > 0 or abs(impulse(rows) / momentum - 1) > 0.01:
            raise AssertionError("mode %d: impulse %.6g, momentum %.6g" % (thick, impulse(rows), momentum))
        shutil.rmtree(work, ignore_errors=True)
        print("charge, thick-structure mode %d: impulse %.5g N s on the plate" % (thick, momentum))


# ---- The empirical free-air blast --------------------------------------------------------

def blast_fit(rows, ln_z):
    return math.exp(sum(c * ln_z ** i for i, c in enumerate(rows)))


def free_air_blast(r, w=1.0):
    """Side-on peak overpressure (Pa), positive-phase impulse (Pa s) and
    arrival time (s) of a free-air burst of w kg of TNT at r metres: the
    Kingery-Bulmash surface-burst fits of a mass w / 1.8, the impulse that
    of the Friedlander wave whose decay matches the reflected impulse."""
    w3 = 0.82207 * w ** (1.0 / 3.0)
    z = r / w3
    ln_z = math.log(z)
    pr = 1e3 * blast_fit([9.006, -2.6893, -0.6295, 0.1011, 0.29255, 0.13505, 0.019736]
                         if z < 2 else
                         [8.8396, -1.733, -2.64, 2.293, -0.8232, 0.14247, -0.0099], ln_z)
    if z < 2.9:
        pso = blast_fit([7.2106, -2.1069, -0.3229, 0.1117, 0.0685], ln_z)
    elif z < 23.8:
        pso = blast_fit([7.5938, -3.0523, 0.40977, 0.0261, -0.01267], ln_z)
    else:
        pso = blast_fit([6.0536, -1.4066], ln_z)
    pso *= 1e3
    if z < 1.02:
        c = [0.5426, 3.2299, -1.5931, -5.9667, -4.0815, -0.9149]
    elif z < 2.8:
        c = [0.544, 2.7082, -9.7354, 14.3425, -9.7791, 2.8535]
    else:
        c = [-2.4608, 7.1639, -5.6215, 2.2711, -0.44994, 0.03486]
    td = 1e-3 * blast_fit(c, ln_z) * w3
    ir = blast_fit([6.7853, -1.3466, 0.101, -0.01123], ln_z) * w3  # kPa ms = Pa s
    x = pr * td / ir
    b = x / 2 + math.sqrt(x * x / 4 - x) if x * x / 4 - x > 0 else x / 2
    impulse = pso * td * (1.0 / b - (1.0 - math.exp(-b)) / b ** 2)
    ca = ([-0.7604, 1.8058, 0.1257, -0.0437, -0.031, -0.00669] if z < 1.59 else
          [-0.7137, 1.5732, 0.5561, -0.4213, 0.1054, -0.00929])
    return pso, impulse, 1e-3 * blast_fit(ca, ln_z) * w3


def positive_phase(rows):
    """Peak overpressure, its impulse (trapezoids from the rise to the first
    row at or below ambient after the peak) and the arrival time (the first
    row above 1 % of the peak) of a sensor's rows."""
    p = [r[9] for r in rows]
    peak = max(range(len(p)), key=lambda k: p[k])
    rise = next(k for k in range(len(p)) if p[k] > 0.01 * p[peak])
    fall = next((k for k in range(peak, len(p)) if p[k] <= 0.0), len(p) - 1)
    impulse = sum(0.5 * (p[k] + p[k + 1]) * (rows[k + 1][0] - rows[k][0])
                  for k in range(rise, fall))
    return p[peak], impulse, rows[rise][0]


def free_air_run(exe, cells_per_charge, distances, size, end, threads):
    """1 kg of TNT as a cube at the corner of an eighth of space: its eighth,
    of edge a = (1/1630)^(1/3) / 2, filled by whole cells of a / n, the
    symmetry planes x, y, z = 0 closed, the outer faces open; sensors at
    each distance along x, along the diagonal and off both."""
    a = (1.0 / 1630.0) ** (1.0 / 3.0) / 2.0
    dx = a / cells_per_charge
    edge = dx * round(size / dx)
    body = (domain("0, 0, 0, %.9g, %.9g, %.9g" % (edge, edge, edge), dx, codes="1, 1, 1, 0, 0, 0",
                   air=1) +
            geometry_box(1, "0, 0, 0, %.9g, %.9g, %.9g" % (a, a, a)) +
            "*CFD_HE\n\"tnt\"\n2, 1\nTNT, 1, 0\n0\n0\n0\n" +
            "*CFD_DETONATION\n\"corner\"\n3\n0, 0, 0, 0, 0, 0, 0, 0\n")
    sensors = []
    for r in distances:
        for d in ((1.0, 0.0, 0.0), (1.0, 1.0, 1.0), (1.0, 0.5, 0.2)):
            n = math.sqrt(sum(c * c for c in d))
            sensors.append((len(sensors) + 1, r))
            body += sensor(len(sensors), *[r * c / n for c in d])
    base = scratch("free_air")
    # The structure stays outside the gas domain.
    run(exe, base, deck(body, end, 1e-5, cube_at=2.0 * size), threads, timeout=7000)
    return base, dx, sensors


def free_air_check(exe, cells_per_charge, distances, size, end, peak_bound, threads):
    base, dx, sensors = free_air_run(exe, cells_per_charge, distances, size, end, threads)
    seen = []
    for sid, r in sensors:
        peak, impulse, arrival = positive_phase(sensor_rows(base, sid))
        pso, iso, ta = free_air_blast(r)
        # Three cells' travel at the speed of sound behind the shock at most.
        if abs(arrival - ta) > 3 * dx / 340.0:
            raise AssertionError("sensor %d at %g m: the shock arrives at %.4g s, the curves "
                                 "give %.4g s" % (sid, r, arrival, ta))
        if abs(peak / pso - 1) > peak_bound:
            raise AssertionError("sensor %d at %g m: peak overpressure %.4g Pa, the curves "
                                 "give %.4g Pa" % (sid, r, peak, pso))
        if abs(impulse / iso - 1) > 0.30:
            raise AssertionError("sensor %d at %g m: positive-phase impulse %.4g Pa s, the "
                                 "curves give %.4g Pa s" % (sid, r, impulse, iso))
        seen.append("%g m: %.3f of the peak, %.3f of the impulse" % (r, peak / pso, impulse / iso))
    t = table(base, "cfd.out")
    flux = [r[5] for r in t]
    # Nothing crosses the open faces before the shock nears them (round-off
    # aside: the cells' pressure recomputed from their energy may differ from
    # the ambient pressure the open faces hold by a unit in the last place,
    # which moves the still air there at 1e-8 m/s); then the energy leaving
    # grows.
    reaches, tiny = free_air_blast(0.8 * size)[2], 1e-9 * t[0][4] + 1e-6 * t[0][2]
    if any(abs(f) > tiny for r, f in zip(t, flux) if r[0] < reaches):
        raise AssertionError("energy leaves before the shock reaches the open faces")
    if not flux[-1] > 1e-3 * t[0][4] or any(b < a - tiny for a, b in zip(flux, flux[1:])):
        raise AssertionError("Wf does not grow as the shock leaves: %s" % flux[-5:])
    shutil.rmtree(base, ignore_errors=True)
    print("free air: " + "; ".join(seen) + "; Wf %.4g J" % flux[-1])


def free_air(exe):
    free_air_check(exe, 1, (2.0,), 2.38, 4.0e-3, 0.40, 2)


def free_air_fine(exe):
    free_air_check(exe, 2, (2.0,), 2.38, 4.0e-3, 0.25, os.cpu_count() or 4)


def free_air_far(exe):
    """Z = 3 and 5 m/kg^(1/3) on the coarse cells: a 5.6 m eighth of space."""
    free_air_check(exe, 1, (3.0, 5.0), 5.6, 1.4e-2, 0.40, min(8, os.cpu_count() or 4))


CASES = {"shock_tube": shock_tube, "closed_box": closed_box, "tnt_box": tnt_box,
         "tnt_energy": tnt_energy, "open_blast": open_blast,
         "restart": restart, "check_run": check_run, "frames": frames,
         "reflected": reflected, "charge": charge, "free_air": free_air,
         "free_air_fine": free_air_fine, "free_air_far": free_air_far,
         "box_restart": box_restart}

if __name__ == "__main__":
    CASES[sys.argv[2]](os.path.abspath(sys.argv[1]))
