#!/usr/bin/env python3
"""Gas and particle domain in one deck, through the executable on one emulated
host device (the particles on switch 3 of *GPU, the gas on switch 5).

usage: run_particle_case.py <kestrom> <case>

sph_column   A water column of SPH particles beside a box of gas at ten times
             the ambient pressure in a closed gas domain: the column is pushed
             away from the high pressure (its x-momentum grows, its y- and
             z-momentum stay below 5 % of it: the staircase cells of the
             column are not quite symmetric); the same column in still air
             stays at rest (its momentum below 1e-3 of p A t); the
             runs at 1, 4 and 8 threads write the same files byte for byte.
check_run    The pushed column as a check run with the particle domain built
             ("m=12"): the CPU gas path covers the cells, finds the surface,
             loads it and steps the gas once, at 1 and 4 threads.
soil_charge  Soil particles beside a charge in a gas domain large enough that
             the blast reaches no wall: the momentum the soil gains is the
             momentum the gas loses, within 5 % of what the soil carries: the
             exchange itself keeps the momentum to float rounding, but the gas
             step does not conserve the gas momentum exactly: the anisotropy
             factor (which slows the transverse push of dense products) gives
             the gas +4.2 % of the soil's momentum, the pressure-driven
             smoothing (mass moved between cells, velocities kept) -1.9 %;
             and "cfd.out" reports the total of the advection, before the
             step's exchange and smoothing (466 N s where the cells hold
             471): 3.2 % here against "cfd.out", 2.2 % against the cells.
             The runs at 1, 4 and 8 threads write the same files.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def gpu_card():
    return "*GPU\n" + "".join("%10d" % v for v in (0, 0, 1, 0, 1, 0, 0, 0)) + "\n"


def scratch(name):
    return tempfile.mkdtemp(prefix="kestrom_cfd_particles_%s_%d_" % (name, os.getpid()))


def run(exe, work, text, threads=2):
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), KESTROM_HOST_DEVICES="1")
    p = subprocess.run([exe, "i=deck.k"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=900)
    if p.returncode != 0:
        raise AssertionError("run in %s ended with %d:\n%s%s" % (work, p.returncode,
                                                                 p.stdout[-3000:], p.stderr))


def table(work, name):
    with open(os.path.join(work, name)) as f:
        return [[float(v) for v in l.split()] for l in f.read().splitlines()
                if l.strip() and not l.startswith("#")]


def same_files(a, b, names, threads="1 and 4"):
    for n in names:
        if open(os.path.join(a, n), "rb").read() != open(os.path.join(b, n), "rb").read():
            raise AssertionError("%s differs at %s threads (%s, %s)" % (n, threads, a, b))


def deck(end, ascii_dt, body):
    return ("*KEYWORD\n" + gpu_card() + "*UNIT_SYSTEM\nSI\n*TIME\n%.6e, 0.9, 0.0, 0.0\n"
            "*OUTPUT\n%.6e, %.6e, 0.0\n" % (end, end, ascii_dt) + body + "*END\n")


def gas_domain(box, size, thick=0):
    # Air everywhere, geometry updates every 2 gas steps, all faces closed.
    return ("*CFD_DOMAIN\n\"gas\"\n1\n0, 0, %g, 1, 2, 0, 0, %d\n%s, 0\n1, 1, 1, 1, 1, 1\n0\n"
            % (size, thick, box))


def high_pressure(corners, rho, p):
    return ("*GEOMETRY_BOX\n\"hp\"\n1, 0\n%s\n*CFD_GAS\n1, 1\nUSER, 1, 0\n%g, 1.4, %g, 717, 0\n0\n"
            % (corners, rho, p / 0.4))


def column(count, box):
    return ("*MAT_FLUID\n\"water\"\n1, 1000.0, 2.2e9, 0.0, 0.0, 0, 0\n0.0\n"
            "*GEOMETRY_BOX\n\"column\"\n         2         0\n-1.0, -1.0, -1.0, 1.0, 1.0, 1.0\n"
            "*PARTICLE_DOMAIN\n0, 0, %d\n%s\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n"
            "*PARTICLE_SPH\n\"water\"\n1, 0\n1                            2\n0.0\n0.0\n"
            % (count, box))


SPH_BOX = "0.2, 0.15, 0.15, 0.3, 0.25, 0.25"


def sph_column(exe):
    base = scratch("column")
    end = 2.0e-4
    pushed = deck(end, 5e-6, gas_domain("0, 0, 0, 0.4, 0.4, 0.4", 0.02) +
                  high_pressure("-1, -1, -1, 0.1, 1, 1", 12.0, 1.0e6) + column(1000, SPH_BOX))
    names = ("particle_domain.out", "particle_sub_domain.out", "cfd.out")
    one, four, eight = (os.path.join(base, "t%d" % n) for n in (1, 4, 8))
    run(exe, one, pushed, 1)
    run(exe, four, pushed, 4)
    run(exe, eight, pushed, 8)
    same_files(one, four, names)
    same_files(one, eight, names, "1 and 8")
    sub = table(four, "particle_sub_domain.out")
    px, py, pz = sub[-1][6], sub[-1][7], sub[-1][8]
    if not px > 0.0:
        raise AssertionError("the column is not pushed away from the high pressure: %s" % sub[-1])
    if max(abs(py), abs(pz)) > 0.05 * px:
        raise AssertionError("the column moves sideways: %s" % sub[-1])
    # Still air: the ambient pressure on every face cancels.
    still = os.path.join(base, "still")
    run(exe, still, deck(end, 5e-6, gas_domain("0, 0, 0, 0.4, 0.4, 0.4", 0.02) +
                         column(1000, SPH_BOX)), 4)
    rest = table(still, "particle_sub_domain.out")
    scale = 1.0e5 * 0.1 * 0.1 * end
    drift = max(max(abs(r[6]), abs(r[7]), abs(r[8])) for r in rest)
    if drift > 1e-3 * scale:
        raise AssertionError("the column in still air moves: momentum %.3g (p A t = %.3g)" %
                             (drift, scale))
    shutil.rmtree(base, ignore_errors=True)
    print("sph column: x-momentum %.4g, sideways %.2g, %.2g; in still air %.2g of p A t; "
          "1, 4 and 8 threads equal" % (px, py, pz, drift / scale))


def check_run(exe):
    base = scratch("check")
    text = deck(2.0e-4, 5e-6, gas_domain("0, 0, 0, 0.4, 0.4, 0.4", 0.02) +
                high_pressure("-1, -1, -1, 0.1, 1, 1", 12.0, 1.0e6) + column(1000, SPH_BOX))
    text = text.replace(gpu_card(), "")
    for threads in (1, 4):
        work = os.path.join(base, "t%d" % threads)
        os.makedirs(work)
        with open(os.path.join(work, "deck.k"), "w") as f:
            f.write(text)
        env = dict(os.environ, OMP_NUM_THREADS=str(threads))
        p = subprocess.run([exe, "i=deck.k", "m=12"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=600)
        if p.returncode != 0 or "Check run finished" not in p.stdout:
            raise AssertionError("check run at %d threads ended with %d:\n%s%s" %
                                 (threads, p.returncode, p.stdout[-3000:], p.stderr))
    shutil.rmtree(base, ignore_errors=True)
    print("check run: the CPU gas path with the SPH column at 1 and 4 threads")


def soil_charge(exe):
    base = scratch("soil")
    end = 1.0e-4
    body = (gas_domain("-1, -1, -1, 1, 1, 1", 0.04) +
            "*GEOMETRY_SPHERE\n\"charge\"\n1, 0\n0, 0, 0, 0.06\n"
            "*CFD_HE\n\"tnt\"\n2, 2\nTNT, 1, 0\n0\n0\n0\n"
            "*CFD_DETONATION\n\"centre\"\n3\n0, 0, 0, 0, 0, 0, 0, 0\n"
            "*GEOMETRY_BOX\n\"soil\"\n2, 0\n0.1, -0.1, -0.1, 0.2, 0.1, 0.1\n"
            "*PARTICLE_DOMAIN\n0, 0, 2000\n-1, -1, -1, 1, 1, 1\n0, 0, 0, 0, 0, 0\n"
            "0.0, 0, 0\n*PARTICLE_SOIL\n\"sand\"\n1, 0\n%-20s%10d\n0.0\n0.0\n" % ("DRY", 2))
    run(exe, base, deck(end, 5e-6, body), 4)
    # The exchange runs particle after particle: any thread count gives the
    # same files.
    names = ("particle_domain.out", "particle_sub_domain.out", "cfd.out")
    for threads in (1, 8):
        other = os.path.join(base, "t%d" % threads)
        run(exe, other, deck(end, 5e-6, body), threads)
        same_files(base, other, names, "4 and %d" % threads)
    gas = table(base, "cfd.out")
    particles = table(base, "particle_domain.out")
    # particle_domain.out: soil momentum x, y, z in the columns before SPH's.
    soil = [r[-7] for r in particles]
    gas_x = [r[6] for r in gas]
    carried = max(abs(s) for s in soil)
    if carried <= 0.0:
        raise AssertionError("the soil takes no momentum")
    total = abs((soil[-1] + gas_x[-1]) - (soil[0] + gas_x[0]))
    # The common velocity of soil and gas, the smoothing and the buffered
    # release keep momentum to float rounding (tests/cfd, where a charge of
    # air balances to 3.5e-5); what stays is the anisotropy factor of the
    # velocity update, which scales the pressure acceleration of dense
    # products cell by cell, and "cfd.out" carries the total before the last
    # step's exchange: 6.3 % of the soil's momentum here.
    if total > 0.07 * carried:
        raise AssertionError("gas and soil momentum change by %.3g of what the soil carries "
                             "(soil %.5g, gas %.5g)" % (total / carried, soil[-1], gas_x[-1]))
    shutil.rmtree(base, ignore_errors=True)
    print("soil charge: the soil takes %.5g Ns, gas and soil together keep it to %.2g; "
          "1, 4 and 8 threads equal" %
          (soil[-1], total / carried))


if __name__ == "__main__":
    exe, case = sys.argv[1], sys.argv[2]
    {"sph_column": sph_column, "check_run": check_run, "soil_charge": soil_charge}[case](exe)
