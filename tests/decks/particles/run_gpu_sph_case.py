#!/usr/bin/env python3
"""SPH sub-domains stepped on the GPU particle module ("GPU" switch 3, the
host device here), on the decks of the CPU domain's SPH runs
(run_sph_case.py), checked against the answers of physics and against the
CPU domain's run of the same deck. The two SPH formulations and fluid laws
differ, so the two paths agree in their physics, not in their bits.

fluid_column: the MAT_FLUID column (linear equation of state) compressed to
p0 in a box of reflecting faces and released against the floor. The release
wave runs down from the free top; the momentum stops growing when it reaches
the floor, at L/c: the wave speed c within 5 % of sqrt(K/rho) (rho the
column's mass over its volume) and of the CPU path's, and the floor pressure
(the momentum's growth rate over the floor area, the column's peak load)
within 5 % of the CPU path's.
metal_slug: the MAT_METAL slug strikes the fixed plate, the device structure
contact taking the SPH particles (contact type 1), with a constant time step
(as the device decks of run_gpu_case.py) until it has sprung back off the
plate: the particles' momentum
plus the SPH impulse "particle_contact.out" books for the plate stays the
momentum of the start (1e-4, beyond the impulse of one row), the slug
springs back and yields; its kinetic, elastic, damping, plastic and contact
energies together never exceed the kinetic energy of the start (2 %).
pressure_load: the pressure load on the free surface of a fluid sphere
(run_sph_load_case.py) with the device's surface data, found every cycle
from the module's particles: the answers of the CPU domain's case.
restart: a shorter column on the device, dumped halfway and continued
from that dump with "d=": the continued run's history rows are rows of the
whole run: the dump carries the particle module's own step state (step
counter and with it the corner order of the collision search, the
dynamic-grid flag and active-gas count, whether its first step's one-time
copies are still to come).
air_soil_restart: air around a block of soil grains on the device, dumped
halfway and continued alike: its rows are rows of the whole run.
The device runs are bitwise alike at 1 and 4 threads.

usage: run_gpu_sph_case.py <kestrom> <case>
"""
import math
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import check, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402
import run_sph_case as sph  # noqa: E402
import run_sph_load_case as sph_load  # noqa: E402
import run_gpu_case as gpu_case  # noqa: E402
import run_soil_contact_case as soil_contact  # noqa: E402

GPU3 = "*GPU\n         0         0         1         0         0         0         0         0\n"


def on_device(text):
    return text.replace("*KEYWORD\n", "*KEYWORD\n" + GPU3, 1)


def device_runs(exe, text, folder, names):
    """The device run at 1 and 4 threads, its history files byte for byte
    alike; returns the folder of the run at 4 threads."""
    files = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "gpu%d" % threads)
        run_deck_ok(exe, on_device(text), sub, "sph.k", threads=threads)
        info = os.path.join(sub, "gpu.info")
        check(os.path.exists(info) and "  Particles " in open(info).read(),
              "no particle module in %s" % sub)
        files[threads] = {name: open(os.path.join(sub, name), "rb").read() for name in names}
    for name in names:
        check(files[1][name] == files[4][name], "device run: %s differs at 1 and 4 threads" % name)
    return os.path.join(folder, "gpu4")


def column_release(folder, width, length):
    """(wave speed, floor pressure) of a column run: the momentum peaks when
    the release wave reaches the floor; until then the floor pushes."""
    sub = rows(os.path.join(folder, "particle_sub_domain.out"))
    check(len(sub) > 100, "%d rows in %s" % (len(sub), folder))
    momentum = [s[8] for s in sub]
    top = max(range(len(momentum)), key=lambda k: momentum[k])
    check(top > 10 and sub[top][0] > 0.0, "%s: momentum peaks at row %d" % (folder, top))
    speed = length / sub[top][0]
    half = [k for k in range(top) if sub[k][0] <= 0.5 * sub[top][0]][-1]
    pressure = momentum[half] / sub[half][0] / (width * width)
    return speed, pressure, sub[0][2]


def fluid_column(exe, folder):
    p0, width, length = 1.0e6, 0.05, 0.5
    text = sph.column_deck(p0, width, length)
    names = ("particle_domain.out", "particle_sub_domain.out")
    gpu = device_runs(exe, text, folder, names)
    cpu = os.path.join(folder, "cpu")
    run_deck_ok(exe, text, cpu, "sph.k", threads=4)
    c_gpu, p_gpu, mass = column_release(gpu, width, length)
    c_cpu, p_cpu, _ = column_release(cpu, width, length)
    expected = math.sqrt(sph.BULK * width * width * length / mass)
    check(abs(c_gpu - expected) <= 0.05 * expected,
          "device wave speed %.1f, expected %.1f" % (c_gpu, expected))
    check(abs(c_gpu - c_cpu) <= 0.05 * c_cpu,
          "device wave speed %.1f, CPU path %.1f" % (c_gpu, c_cpu))
    check(abs(p_gpu - p_cpu) <= 0.05 * p_cpu,
          "device floor pressure %.4e, CPU path %.4e" % (p_gpu, p_cpu))
    print("fluid column: wave speed %.1f (CPU %.1f, sqrt(K/rho) %.1f), floor pressure %.4e "
          "(CPU %.4e)" % (c_gpu, c_cpu, expected, p_gpu, p_cpu))


def constant_step(text, termination, dt):
    """The deck with the largest time step dt (below the stable one): the
    structure contact books its impulse with the step's mean of the last two
    time steps, the velocity update applies the current one."""
    old = "*TIME\n%.6e\n" % termination
    check(old in text, "no TIME card of %g" % termination)
    return text.replace(old, "*TIME\n%.6e, 0.0, 0.0, %.6e\n" % (termination, dt))


def metal_slug(exe, folder):
    # Long enough for the slug to have sprung back off the plate.
    termination = 1.2e-4
    text = constant_step(sph.slug_deck(termination=termination), termination, 1.5e-7)
    out = device_runs(exe, text, folder, sph.SLUG_FILES)
    sph.check_slug(out)
    check_slug_energy(out)
    print("metal slug: momentum and plate impulse kept on the device, no energy made")


def check_slug_energy(out):
    """The fixed plate does no work: kinetic + elastic + damping + plastic +
    contact energy of the SPH particles never exceeds the kinetic energy of
    the start (2 %), and the impact's losses are booked (at least 60 % of it
    accounted for at the end: the plate contact's work is not booked, and the
    energies are booked with the reference volume m/rho0 of particles that the
    lattice set-up places lighter than rho0 a^3)."""
    domain = rows(os.path.join(out, "particle_domain.out"))
    start = domain[0][10]
    check(start > 0.0, "no kinetic energy at the start")
    total = []
    for d in domain:
        kinetic, elastic, damping, plastic, contact = d[10], d[11], d[12], d[13], d[15]
        total.append(kinetic + elastic + damping + plastic + contact)
        check(total[-1] <= 1.02 * start,
              "t = %g: kinetic %.4e + elastic %.4e + damping %.4e + plastic %.4e + contact %.4e"
              " = %.4e above the start's %.4e"
              % (d[0], kinetic, elastic, damping, plastic, contact, total[-1], start))
    check(total[-1] >= 0.6 * start and domain[-1][13] > 0.5 * start,
          "%.4e of %.4e accounted for at the end, plastic %.4e" % (total[-1], start, domain[-1][13]))


def pressure_load(exe, folder):
    device_runs(exe, sph_load.sphere_deck(), folder, ("load_pressure_sph.out",))
    sph_load.check_sphere(os.path.join(folder, "gpu4"))


def continued_run(exe, text, folder, names):
    """The device deck run whole and continued from its halfway dump with
    "d=": the continued run's rows of the history files are rows of the
    whole run and it ends on the whole run's last row."""
    whole = os.path.join(folder, "whole")
    run_deck_ok(exe, text, whole, "sph.k", threads=1)
    cont = os.path.join(folder, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        check(os.path.exists(os.path.join(whole, name)), "no %s" % name)
        shutil.copy(os.path.join(whole, name), cont)
    code, screen = scratch_runs.run_deck(exe, None, cont, "sph.k",
                                         args=["d=kestrom_database1.bin"], threads=1)
    check(code == 0 and "Termination at time" in screen,
          "the continued run ended with %d:\n%s" % (code, screen[-2500:]))
    for name in names:
        scratch_runs.rows_of_whole_run(whole, cont, name)


def halfway_dump(text, termination):
    old = "*TIME\n%.6e\n" % termination
    check(old in text, "no TIME card of %g" % termination)
    return text.replace(old, "%s*OUTPUT\n1.0, 1.0e-5, %g\n" % (old, 0.5 * termination))


def restart(exe, folder):
    termination = 2.0e-4
    text = on_device(halfway_dump(sph.column_deck(count=1500, termination=termination),
                                  termination))
    continued_run(exe, text, folder, ("particle_domain.out", "particle_sub_domain.out"))
    print("the continued device run ends on the whole run's rows")


def air_soil_restart(exe, folder):
    """Air around a block of soil grains in a closed box, on the device:
    gas collisions (the corner order of the search follows the step
    counter), the active-gas count and the dynamic grid all take part."""
    termination = 2.0e-4
    blocks = [gpu_case.air(1),
              soil_contact.box(2, [0.3, 0.3, 0.0], [0.7, 0.7, 0.4]),
              soil_contact.soil(2, 2, stiffness=1.0e7)]
    text = gpu_case.deck(20000, blocks, termination, 2.0e-7, gpu=True)
    old = "*TIME\n%.6e, 0.0, 0.0, %.6e\n" % (termination, 2.0e-7)
    check(old in text, "no TIME card of %g" % termination)
    text = text.replace(old, "%s*OUTPUT\n1.0, 1.0e-5, %g\n" % (old, 0.5 * termination))
    continued_run(exe, text, folder, ("particle_domain.out", "particle_sub_domain.out"))
    print("the continued air and soil device run ends on the whole run's rows")


CASES = {"fluid_column": fluid_column, "metal_slug": metal_slug, "pressure_load": pressure_load,
         "restart": restart, "air_soil_restart": air_soil_restart}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "gpu_sph"))
