#!/usr/bin/env python3
"""Runs coarse copies of the SPH dam break (examples/sph_dam_break.py) and
checks them against physics:

- front_<f>: the surge front (the foremost particle's centre plus half a
  spacing, from the x extent of the water in "sph_shaped_charge_jet_data.out")
  against Martin and Moyce's front positions for T = t sqrt(2 g / a) up to
  2.5 (10 %); kinetic plus internal energy against the work of gravity
  ("energy.out") within 2 % of that work at the end;
- energy_<f>: that energy balance alone;
- mass_<f>: the mass in "part.out" constant (bitwise for 101, 1e-6 for 6);
- wedge_momentum, wedge_wagner: the water entry (--wedge): the force
  integral against the wedge's momentum change (2 %), the force per unit
  length against Wagner's until the chines wet (20 %);
- wedge_plane: until the chines wet the flow stays plane (every particle's
  y velocity below 1 % of the entry speed in every frame) and no particle
  lies more than half a spacing behind the wedge's lower faces;
- still_<f>: the hydrostatic tank: the mean pressure of the layers around
  mid-depth and of the floor layer ("sph_sensor_pressure.out", averaged over
  the last period of the column's vibration) at rho0 g d (5 %);
- threads: every ".out" file (wall clock aside), "sph.info" without its
  timing rows and the result frames alike at one and four threads;
- restart: dumped at half time and continued with "d=", bitwise
  (tests/decks/sph/restart_bitwise.sh).
A case name ending in "_long" runs the example's own spacing.

usage: check_sph_dam_break.py <kestrom> <sph_dam_break.py> <case>
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # imports of the source tree leave no cache in it
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from scratch_runs import Failure, check, near  # noqa: E402
from example_runs import frames_alike, without_clock  # noqa: E402
from sph_example_runs import main, restart as continued, rows, run, timing_free  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import zek  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[2])))
import sph_dam_break as dam  # noqa: E402

# Martin and Moyce (1952), square column (n^2 = 1, a = 2.25 in): the surge
# front Z = x/a against T = t sqrt(2 g / a).
MARTIN_MOYCE = ((0.41, 1.11), (0.84, 1.22), (1.19, 1.44), (1.43, 1.67), (1.63, 1.89),
                (1.83, 2.11), (1.98, 2.33), (2.20, 2.56), (2.32, 2.78), (2.51, 3.00))
HEIGHT = 0.2
COARSE = {101: 0.01, 1: 0.01, 4: 0.01, 6: 0.01}
LONG = 0.005


def interpolate(table, t):
    for (t0, v0), (t1, v1) in zip(table, table[1:]):
        if t0 <= t <= t1:
            return v0 + (v1 - v0) * (t - t0) / (t1 - t0)
    raise Failure("time %g outside the front history" % t)


def front(exe, generator, work, form, dx):
    run(exe, generator, work, [HEIGHT, dx, form])
    a = HEIGHT
    scale = math.sqrt(2.0 * dam.G / a)
    history = [(r[0] * scale, (r[3] + 0.5 * dx) / a) for r in rows(work, "sph_shaped_charge_jet_data.out")]
    worst = 0.0
    for t, z in MARTIN_MOYCE:
        got = interpolate(history, t)
        worst = max(worst, abs(got / z - 1.0))
        print("T %.2f: front %.3f, experiment %.2f (%+.1f %%)" % (t, got, z, 100 * (got / z - 1)))
    check(worst <= 0.10, "the front is %.1f %% from the experiment" % (100 * worst))
    balance(work, dx)


def energy(exe, generator, work, form, dx):
    """The energy balance of the dam break alone (the front aside)."""
    run(exe, generator, work, [HEIGHT, dx, form])
    balance(work, dx)


def balance(work, dx):
    a = HEIGHT
    energy = rows(work, "energy.out")
    last = energy[-1]
    work_done = last[11]
    held = last[1] + last[7] + last[21]
    print("gravity work %.5g J, kinetic %.5g J, internal %.5g J, viscous %.5g J"
          % (work_done, last[7], last[1], last[21]))
    check(work_done > 0.3 * dam.RHO * dam.G * a ** 3 * dam.LAYERS_Y * dx / 2.0,
          "gravity did little work: %g J" % work_done)
    check(abs(held - work_done) <= 0.02 * work_done,
          "kinetic plus internal energy %.5g J against the gravity work %.5g J" %
          (held, work_done))


def mass(exe, generator, work, form, dx):
    """The mass in "part.out" is the column's and stays: bitwise for 101,
    to 1e-6 for 6."""
    run(exe, generator, work, [HEIGHT, dx, form])
    a = HEIGHT
    masses = [r[3] for r in rows(work, "part.out") if r[1] == 1]
    mass0 = a * a * dam.LAYERS_Y * dx * dam.RHO
    check(near(masses[0], mass0, 1e-9), "mass %.9g, the column's %.9g" % (masses[0], mass0))
    drift = max(abs(m / masses[0] - 1.0) for m in masses)
    check(drift == 0.0 if form == 101 else drift <= 1e-6,
          "the mass moves by %.3g relative" % drift)
    print("mass %.9g kg, moved by %.3g relative" % (masses[0], drift))


def still(exe, generator, work, form, dx):
    run(exe, generator, work, [HEIGHT, dx, form, "--still"])
    a = HEIGHT
    pressures = rows(work, "sph_sensor_pressure.out")
    t_end = pressures[-1][0]
    window = [r for r in pressures if r[0] >= t_end - dam.period(a)]
    g = dam.G
    for sensor, depth in ((1, 0.5 * a), (2, a - 0.5 * dx)):
        values = [r[2] for r in window if r[1] == sensor]
        mean = sum(values) / len(values)
        exact = dam.RHO * g * depth
        print("sensor %d: mean pressure %.5g Pa, rho0 g d %.5g Pa" % (sensor, mean, exact))
        check(near(mean, exact, 0.05), "sensor %d: %.5g Pa against %.5g Pa" %
              (sensor, mean, exact))


def wedge_rows(work, dx):
    """(time, vertical force per unit length) of the SPH contact and the
    wedge's rows of "part.out"."""
    width = dam.LAYERS_Y * dx
    force = [(r[0], r[4] / width) for r in rows(work, "sph_contact.out")]
    wedge = [r for r in rows(work, "part.out") if r[1] == 2]
    return force, wedge


def wedge_momentum(exe, generator, work, form, dx):
    """The time integral of the contact force is the momentum the wedge
    loses (2 %), and the force pushes the wedge up only after it touches."""
    run(exe, generator, work, [HEIGHT, dx, form, "--wedge"])
    force, wedge = wedge_rows(work, dx)
    width = dam.LAYERS_Y * dx
    touch = dx / dam.V_ENTRY
    check(all(abs(f) < 1e-9 for t, f in force if t < 0.5 * touch),
          "a contact force before the wedge reaches the water")
    impulse = sum(0.5 * (a[1] + b[1]) * (b[0] - a[0]) for a, b in zip(force, force[1:])) * width
    lost = wedge[-1][17] - wedge[0][17]
    print("force integral %.5g Ns, the wedge's momentum change %.5g Ns" % (impulse, lost))
    check(impulse > 0.0 and near(lost, impulse, 0.02),
          "force integral %.5g Ns against the momentum change %.5g Ns" % (impulse, lost))


def wedge_wagner(exe, generator, work, form, dx):
    """From the first touch of the particles' centres until the chines wet,
    the force per unit length against Wagner's rho pi^3 V^3 t / (4 tan^2 b)."""
    run(exe, generator, work, [HEIGHT, dx, form, "--wedge"])
    force, _ = wedge_rows(work, dx)
    tan_b = math.tan(math.radians(dam.BETA))
    v = dam.V_ENTRY
    touch = 1.5 * dx / v  # the apex reaches the top layer's centres
    wet = 2.0 * (0.5 * HEIGHT) * tan_b / (math.pi * v)
    worst = 0.0
    for t, f in force:
        if touch + 0.3 * wet <= t <= touch + wet:
            wagner = dam.RHO * math.pi ** 3 * v ** 3 * (t - touch) / (4.0 * tan_b ** 2)
            worst = max(worst, abs(f / wagner - 1.0))
            print("t %.4g: %.4g N/m, Wagner %.4g N/m" % (t - touch, f, wagner))
    check(worst <= 0.2, "the force is %.0f %% from Wagner's" % (100 * worst))


def frames_every(count):
    """An edit of a deck's *OUTPUT card: `count` result frames over the run."""
    def edit(text):
        lines = text.split("\n")
        at = lines.index("*OUTPUT") + 2
        fields = lines[at].split(", ")
        fields[0] = "%.6e" % (4.0 * float(fields[0]) / count)
        lines[at] = ", ".join(fields)
        return "\n".join(lines)
    return edit


def wedge_plane(exe, generator, work, form, dx):
    """Until the chines wet the water stays a plane flow between its mirror
    planes and out of the wedge: in every frame each particle's y velocity
    is below 1 % of the entry speed, and none lies more than half a spacing
    behind a lower face within the chines (the wedge slows by less than
    0.1 %, so its apex is taken at z0 - V t)."""
    run(exe, generator, work, [HEIGHT, dx, form, "--wedge"], edit=frames_every(40))
    v = dam.V_ENTRY
    beta = math.radians(dam.BETA)
    b = 0.5 * HEIGHT
    wet = 1.5 * dx / v + 2.0 * b * math.tan(beta) / (math.pi * v)  # the touch as in wedge_wagner
    db = zek.Database(work)
    seen = 0
    for number, t in db.frames():
        if t > wet:
            break
        sph = db.frame(number).sph()
        gone = set(sph["eroded"])
        apex = HEIGHT + dx - v * t
        vy, deepest = 0.0, -1.0
        for k, ((x, _, z), u) in enumerate(zip(sph["Coordinate"], sph["Velocity"])):
            if k in gone:
                continue
            vy = max(vy, abs(u[1]))
            if abs(x) < b:
                deepest = max(deepest, (z - apex - abs(x) * math.tan(beta)) * math.cos(beta))
        seen += 1
        check(vy <= 0.01 * v, "t %.4g: a particle moves at %.3g m/s in y" % (t, vy))
        check(deepest <= 0.5 * dx, "t %.4g: a particle %.3g spacings behind the wedge's faces"
              % (t, deepest / dx))
    check(seen >= 20, "%d frames until the chines wet" % seen)
    print("%d frames until the chines wet: the flow plane, no particle behind the faces" % seen)


def threads(exe, generator, work, form, dx):
    one, four = os.path.join(work, "1"), os.path.join(work, "4")
    run(exe, generator, one, [HEIGHT, dx, form], threads=1)
    run(exe, generator, four, [HEIGHT, dx, form], threads=4)
    outs = sorted(n for n in os.listdir(one) if n.endswith(".out"))
    check("sph_shaped_charge_jet_data.out" in outs and "energy.out" in outs,
          "history files %s" % outs)
    for name in outs:
        check(without_clock(os.path.join(one, name)) == without_clock(os.path.join(four, name)),
              "%s differs between one and four threads" % name)
    check(timing_free(os.path.join(one, "sph.info")) == timing_free(os.path.join(four, "sph.info")),
          "sph.info differs between one and four threads")
    frames = frames_alike(one, four)
    check(frames >= 6, "%d frames" % frames)
    print("%d history files and %d frames alike" % (len(outs), frames))


def restart(exe, generator, work, form, dx):
    continued(exe, generator, work, [HEIGHT, dx, form], dam.end_time(HEIGHT, False))


def cases():
    out = {}
    for form in (101, 6):
        out["front_%d" % form] = (front, form, COARSE[form])
        out["front_%d_long" % form] = (front, form, LONG)
        out["mass_%d" % form] = (mass, form, COARSE[form])
        out["energy_%d" % form] = (energy, form, COARSE[form])
    for form in (101, 1, 4, 6):
        out["still_%d" % form] = (still, form, COARSE[form])
        out["still_%d_long" % form] = (still, form, LONG)
    out["wedge_momentum"] = (wedge_momentum, 101, COARSE[101])
    out["wedge_wagner"] = (wedge_wagner, 101, COARSE[101])
    out["wedge_plane"] = (wedge_plane, 101, COARSE[101])
    out["threads"] = (threads, 101, COARSE[101])
    out["restart"] = (restart, 101, COARSE[101])
    out["restart_6"] = (restart, 6, COARSE[6])
    return out


if __name__ == "__main__":
    sys.exit(main(cases(), "sph_dam_break"))
