#!/usr/bin/env python3
"""The gas blast example (examples/cfd_blast_plate.py) and its check decks,
run on the real executable with the gas on the GPU gas module of one
emulated host device, checked against physics:

- sod: the example's shock tube against the exact Riemann solution (the
  solver of cfd/run_case.py): plateaus behind the shock within 5 %, the
  shock's arrival within three cells' travel; the gas mass constant to 1e-6;
  1 and 4 threads byte for byte;
- closed: the charge in the closed box (cells of 12.5 mm): mass to 1e-6,
  Wi + Wk + Wc within 3 % of its start at every row (also in cells of the
  charge's radius, a charge of eight part-filled cells lit at once), the
  momentum columns near 0 against what the gas carries, the mirror sensors
  equal to 1e-5;
- free_air: 1 kg in free air, the eighth model of one cell per charge
  eighth, the sensors at Z = 2: arrival within 10 %, positive-phase impulse
  within 30 % and the peak within 40 % of the empirical curves (evaluated by
  cfd/run_case.py; the one-cell charge smears the peak to about 0.7 of the
  curves'); free_air_long halves the cells (peak within 25 %) and takes the
  sensors to Z = 3 and 5;
- held: the plate run (the example's own deck): the quarter plate's impulse
  (cfd_contact.out F_z over time, x 4) within [0.6, 1.5] of the reflected
  impulse of the empirical curves integrated over the plate (the integration
  of check_particle_blast_plate.py); no load before half the empirical
  arrival at the plate's centre and under 1 % of the impulse before 0.8 of
  it (the first-order scheme smears the front over a few cells); the
  in-plane impulse below 1 % of the normal one; 1 and 4 threads alike
  (every ".out", dt.out's clock aside, and the frames' gas fields); the last
  frame through scripts/zek.py: the gas grid's pressure, velocity, liquid
  and density (finite, the density positive), the plate's history nodes
  where node.out puts them;
- modes: each thick-structure mode runs the plate, its impulse in the band
  (from 0.55 in mode thick, whose gas-holding surface layer lies inside the
  plate: 25.74 N s, 0.590 of the curves');
  in the blocking modes (1, 2) the cells the plate covers hold the
  near-vacuum density in every frame;
- cpu: each deck as a check run ("m=1": the CPU gas step's first step)
  finishes cleanly;
- energy (not registered, see the note in examples.cmake): charge + air
  energy = Wi + Wk + Wc + Wf + the plate's energies within 3 % at every row;
- restart_rows: a plate run whose charge lights after a delay, dumped at a
  row's time once the gas has reached the plate and continued with "d=":
  every row of the continued run, the one at the dump first, is the
  uninterrupted run's (the gas momentum of that row once read 0: the module
  refilled from the dump reduced momenta no gas step had written yet);
- convergence_long: the plate impulse at cells of 10, 7.07 and 5 mm, the
  two finest within 5 %: 26.69, 29.79 and 30.68 N s (6.25 mm 29.49, 4.17 mm
  31.38). A plate whose faces lie on cell faces blocks its own cells only:
  before, the rounding of the single-precision grid let its front face block
  the layer in front at some sizes (7.07, 6.25 mm) and its edge the cells
  beyond at others (10, 5 mm), and the impulse jumped with it (28.05, 35.37,
  34.77, 31.42, 35.4 N s);
- deflection_long: the held run on cells of 5 mm, its peak centre
  deflection within 30 % of the same plate under LOAD_AIR_BLAST
  (particle_blast_plate.py --air-blast): 5.8 mm against 7.8 mm (on cells
  of 10 mm 4.7 mm, 0.60 of it).

usage: check_cfd_blast_plate.py <kestrom> <cfd_blast_plate.py> <case>
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "cfd"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import run_case as gas  # noqa: E402  (the exact Riemann solver and the blast curves)
import zek  # noqa: E402
from check_particle_blast_plate import empirical_plate_impulse, free_air as reflected_curves  # noqa: E402

CHARGE, STANDOFF, SIZE = 0.1, 0.25, 0.3


def scratch(name):
    return tempfile.mkdtemp(prefix="kestrom_cfd_example_%s_%d_" % (name, os.getpid()))


def check(ok, message):
    if not ok:
        raise AssertionError(message)


def deck(generator, work, args):
    os.makedirs(work, exist_ok=True)
    text = subprocess.run([sys.executable, generator] + args, stdout=subprocess.PIPE,
                          check=True, text=True).stdout
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)


def run(exe, generator, work, args, threads=2, extra=()):
    deck(generator, work, args)
    return gas.run(exe, work, None, threads, ["i=deck.k"] + list(extra), timeout=7000)


def plate_impulse(work):
    rows = gas.contact_rows(work, 1)
    out = [0.0, 0.0, 0.0]
    for a, b in zip(rows, rows[1:]):
        for k in range(3):
            out[k] += 0.5 * (a[2 + k] + b[2 + k]) * (b[0] - a[0])
    return [4.0 * v for v in out], rows  # the quarter's, times 4


def sod(exe, generator):
    p, u, rho_l, rho_r, shock = gas.exact_star()
    base = scratch("sod")
    one, four = os.path.join(base, "t1"), os.path.join(base, "t4")
    run(exe, generator, one, ["--sod"], 1)
    run(exe, generator, four, ["--sod"], 4)
    gas.same_files(one, four, "1 and 4 threads")
    drift = gas.check_mass(one)
    travel = 3 * gas.CELL / shock
    for sid, x in ((1, 0.6525), (2, 0.7525)):
        s = gas.sensor_rows(one, sid)
        arrival = next(r[0] for r in s if r[9] > 0.5 * (gas.P_R + p) - gas.P0)
        want = (x - 0.5) / shock
        check(abs(arrival - want) <= travel,
              "sensor %d: shock at %.4g s, exact %.4g s" % (sid, arrival, want))
        behind = [r for r in s if r[0] > want + travel]
        check(behind, "sensor %d: no rows behind the shock" % sid)
        mean = lambda k: sum(r[k] for r in behind) / len(behind)
        for name, got, exact in (("pressure", mean(9) + gas.P0, p), ("velocity", mean(5), u)):
            check(abs(got / exact - 1) <= 0.05,
                  "sensor %d: %s %.5g, exact %.5g" % (sid, name, got, exact))
        if sid == 2:
            check(abs(mean(10) / rho_r - 1) <= 0.05,
                  "sensor 2: density %.5g, exact %.5g" % (mean(10), rho_r))
    shutil.rmtree(base, ignore_errors=True)
    print("sod: plateaus within 5 %%, arrivals within 3 cells; mass drift %.2g; 1 and 4 "
          "threads equal" % drift)


def box_energy(work):
    t = gas.table(work, "cfd.out")
    total = lambda r: r[2] + r[3] + r[4]
    worst = max(abs(total(r) / total(t[0]) - 1) for r in t)
    check(worst <= 0.03, "Wi + Wk + Wc moves by %.3g of its start (%s)" % (worst, work))
    return t, worst


def closed(exe, generator):
    # Cells of the charge's radius first: the charge of eight part-filled
    # cells lights at once, and its dense products drive the air beside them.
    coarse = scratch("closed_coarse")
    run(exe, generator, coarse, ["--closed", "--cell", "0.025"], 4)
    gas.check_mass(coarse)
    _, coarse_worst = box_energy(coarse)
    shutil.rmtree(coarse, ignore_errors=True)
    base = scratch("closed")
    run(exe, generator, base, ["--closed", "--cell", "0.0125"], 4)
    drift = gas.check_mass(base)
    t, worst = box_energy(base)
    check(t[-1][4] < 1e-3 * t[0][4], "the charge is not burnt: %s" % t[-1])
    carried = max(r[11] * r[10] for r in t)
    imbalance = max(max(abs(m) for m in r[6:9]) for r in t) / carried
    check(imbalance <= 1e-4, "momentum %.3g of what the gas carries" % imbalance)
    peak = 0.0
    for a, b in ((1, 2), (3, 4)):
        for x, y in zip(gas.sensor_rows(base, a), gas.sensor_rows(base, b)):
            peak = max(peak, abs(x[9]))
            digit = 10 ** (math.floor(math.log10(max(abs(x[9]), 1e-30))) - 4)
            check(abs(x[9] - y[9]) <= max(1e-5 * max(abs(x[9]), gas.P0), 1.01 * digit),
                  "mirror sensors %d, %d differ: %s %s" % (a, b, x, y))
    check(peak > 0.1 * gas.P0, "the blast does not reach the sensors (%.3g Pa)" % peak)
    shutil.rmtree(base, ignore_errors=True)
    print("closed box: mass drift %.2g, Wi + Wk + Wc within %.3g (%.3g in cells of the charge's "
          "radius), momentum %.2g, mirror sensors equal, peak %.3g Pa"
          % (drift, worst, coarse_worst, imbalance, peak))


def free_air_case(exe, generator, cell, far, peak_bound, threads):
    base = scratch("free_air")
    args = ["--free-air", "--far", str(far)] + (["--cell", str(cell)] if cell else [])
    run(exe, generator, base, args, threads)
    seen = []
    zs = [z for z in (2.0, 3.0, far) if z <= far]
    for k, z in enumerate(sorted(set(zs))):
        for sid in range(3 * k + 1, 3 * k + 4):
            peak, impulse, arrival = gas.positive_phase(gas.sensor_rows(base, sid))
            pso, iso, ta = gas.free_air_blast(z)
            check(abs(arrival / ta - 1) <= 0.10,
                  "sensor %d at Z = %g: arrival %.4g s, the curves %.4g s" % (sid, z, arrival, ta))
            check(abs(impulse / iso - 1) <= 0.30,
                  "sensor %d at Z = %g: impulse %.4g Pa s, the curves %.4g" % (sid, z, impulse, iso))
            check(abs(peak / pso - 1) <= peak_bound,
                  "sensor %d at Z = %g: peak %.4g Pa, the curves %.4g" % (sid, z, peak, pso))
            seen.append("Z %g: peak %.3f, impulse %.3f, arrival %.3f" %
                        (z, peak / pso, impulse / iso, arrival / ta))
    shutil.rmtree(base, ignore_errors=True)
    print("free air: " + "; ".join(seen))


def free_air(exe, generator):
    free_air_case(exe, generator, None, 2.0, 0.40, 2)


def free_air_long(exe, generator):
    free_air_case(exe, generator, 0.0213, 2.0, 0.25, os.cpu_count() or 4)
    free_air_case(exe, generator, None, 5.0, 0.40, os.cpu_count() or 4)


def held_checks(work, what, in_plane=True, low=0.6):
    """The plate's impulse against the curves, nothing before the shock, the
    quarter's in-plane impulse alike in x and y (the diagonal mirror) and,
    for a thin plate (whose edge faces take next to nothing), below 1 % of
    the normal one; returns the impulse and its share of the curves'."""
    impulse, rows = plate_impulse(work)
    want, arrival = empirical_plate_impulse(CHARGE, STANDOFF, SIZE)
    share = impulse[2] / want
    check(low <= share <= 1.5, "%s: plate impulse %.4g N s, the curves %.4g N s" %
          (what, impulse[2], want))
    early = [r for r in rows if r[0] < 0.5 * arrival]
    check(all(r[2] == r[3] == r[4] == 0.0 for r in early), "%s: load before the shock" % what)
    before = 4.0 * gas.impulse([r for r in rows if r[0] <= 0.8 * arrival])
    check(abs(before) <= 0.01 * impulse[2],
          "%s: %.3g N s before 0.8 of the arrival at %.4g s" % (what, before, arrival))
    check(abs(impulse[0] - impulse[1]) <= 1e-5 * impulse[2], "%s: x and y impulses %s"
          % (what, impulse))
    check(not in_plane or max(abs(impulse[0]), abs(impulse[1])) <= 0.01 * impulse[2],
          "%s: in-plane impulse %s" % (what, impulse))
    return impulse[2], share


def frame_fields(work):
    db = zek.Database(work)
    return {t: {name: list(db.frame(n).gas(name)["values"]) for name in db.frame(n).gas_names()}
            for n, t in db.frames()}


def held(exe, generator, args=()):
    base = scratch("held")
    one, four = os.path.join(base, "t1"), os.path.join(base, "t4")
    run(exe, generator, one, list(args), 1)
    run(exe, generator, four, list(args), 4)
    gas.same_files(one, four, "1 and 4 threads")
    check(frame_fields(one) == frame_fields(four), "the frames' gas fields differ at 1 and 4")
    impulse, share = held_checks(one, "held")
    # The last frame: the gas grid and the deformed plate.
    db = zek.Database(one)
    number, _ = db.frames()[-1]
    last = db.frame(number)
    check(last.gas_names() == ["Pressure", "Velocity", "Liquid", "Density"],
          "gas quantities of the last frame: %s" % last.gas_names())
    cells = last.gas("Density")["cells"]
    for name in last.gas_names():
        values = last.gas(name)["values"]
        check(len(values) == cells[0] * cells[1] * cells[2] and
              all(math.isfinite(v) for v in values), "the last frame's %s" % name)
    check(min(last.gas("Density")["values"]) > 0.0, "a cell of no density")
    ids = list(db.node_ids())
    xyz = last.array("Coordinate")
    ends = {}
    for r in gas.table(one, "node.out"):
        ends[int(r[1])] = r
    for node, r in ends.items():
        z = xyz[ids.index(node)][2]
        check(abs(z - r[4]) <= 1e-4 * abs(r[4]),
              "node %d at z = %.7g in the frame, %.7g in node.out" % (node, z, r[4]))
    dent = max(r[4] for r in gas.table(one, "node.out") if int(r[1]) == min(ends)) - STANDOFF
    shutil.rmtree(base, ignore_errors=True)
    print("held plate: impulse %.4g N s (%.3f of the curves'), 1 and 4 threads alike, the last "
          "frame's gas grid %s and plate nodes read" % (impulse, share, cells))
    return dent


def modes(exe, generator):
    """The blocking modes block the cells a structure encloses (thick) or
    mostly covers (mixed): the plate there is 30 mm thick, three cells."""
    for thick in (0, 1, 2):
        work = scratch("mode%d" % thick)
        args = ["--thick", str(thick)] + (["--thickness", "0.03"] if thick else [])
        run(exe, generator, work, args, 2)
        # Mode thick keeps gas in the covered cells of the plate's surface:
        # with its face on a cell face that layer lies wholly inside the
        # plate, and the gas meets the blocked cells 10 mm behind its face
        # (Z 4 % larger): 25.74 N s, 0.590 of the curves' on cells of 10 mm.
        impulse, share = held_checks(work, "mode %d" % thick, in_plane=not thick,
                                     low=0.55 if thick == 1 else 0.6)
        if thick:
            # Cells of 10 mm from z = -0.05: the plate covers layers 30-32,
            # layer 31 lies inside it under the plate's quarter (7 x 7 cells
            # of the 15 x 15 it covers, the clamped edge's far away).
            db, worst = zek.Database(work), 0.0
            for number, _ in db.frames():
                grid = db.frame(number).gas("Density")
                rho, (nx, ny, _) = grid["values"], grid["cells"]
                worst = max(worst, max(rho[i + nx * (j + ny * 31)]
                                       for j in range(7) for i in range(7)))
            check(worst < 1e-5, "mode %d: density %.3g inside the plate" % (thick, worst))
        shutil.rmtree(work, ignore_errors=True)
        print("thick-structure mode %d: impulse %.4g N s (%.3f of the curves')" %
              (thick, impulse, share))


def cpu(exe, generator):
    for args in (["--sod"], ["--closed", "--cell", "0.05"], ["--free-air", "--far", "2"], []):
        work = scratch("cpu")
        out = run(exe, generator, work, args + ["--cpu"], 2, ["m=1"])
        check("Check run finished" in out, "%s: the check run did not finish:\n%s" %
              (args, out[-2000:]))
        shutil.rmtree(work, ignore_errors=True)
    print("check runs: one CPU gas step each, clean stops")


def energy(exe, generator):
    work = scratch("energy")
    run(exe, generator, work, [], 2)
    names = [l for l in open(os.path.join(work, "energy.out")) if l.startswith("#!")]
    g = gas.table(work, "cfd.out")
    e = gas.table(work, "energy.out")
    # energy.out: time, then the "#!" columns; the plate's: elastic, plastic,
    # thermal, kinetic of deformable bodies.
    start = g[0][2] + g[0][3] + g[0][4]
    worst = 0.0
    for r, s in zip(g, e):
        plate = s[1] + s[2] + s[3] + s[7]
        worst = max(worst, abs((r[2] + r[3] + r[4] + r[5] + plate) / start - 1))
    shutil.rmtree(work, ignore_errors=True)
    check(worst <= 0.03, "charge + air energy against the gas and plate energies: %.3g (%d "
          "columns)" % (worst, len(names)))
    print("energy: within %.3g at every row" % worst)


def restart_rows(exe, generator):
    """A plate of coarse cells farther out, its charge lit after 5e-5 s,
    dumped at 2e-4 s (a row's time, after the gas reached the plate) and
    continued with "d=": every row the continued run writes is the
    uninterrupted run's, the first one at the dump included."""
    base = scratch("restart_rows")
    first, continued = os.path.join(base, "first"), os.path.join(base, "continued")
    deck(generator, first, ["--cell", "0.02", "--standoff", "0.3", "--end", "4e-4",
                            "--dump", "2e-4"])
    path = os.path.join(first, "deck.k")
    text = open(path).read()
    lit = text.replace("0, 0, 0, 0, 0, 0, 0, 0\n*OUTPUT_SENSOR",
                       "0, 0, 0, 5e-5, 0, 0, 0, 0\n*OUTPUT_SENSOR", 1)
    check(lit != text, "no detonation card to delay")
    with open(path, "w") as f:
        f.write(lit)
    gas.run(exe, first, None, 2, ["i=deck.k"], timeout=7000)
    os.makedirs(continued)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(first, name), continued)
    gas.run(exe, continued, None, 2, ["d=kestrom_database1.bin"], timeout=7000)
    names = sorted(n for n in os.listdir(continued) if n.endswith(".out") and n != "dt.out")
    check("cfd.out" in names and "cfd_contact.out" in names, "outputs %s" % names)
    for name in names:
        a, b = gas.rows(first, name), gas.rows(continued, name)
        later = [r for r in b if float(r.split()[0]) >= 2e-4]
        check(later and a[len(a) - len(b):] == b,
              "%s: the continued rows differ from the whole run's (%s)" % (name, base))
    at_dump = [r for r in gas.table(continued, "cfd.out") if r[0] >= 2e-4][0]
    check(max(abs(m) for m in at_dump[6:9]) > 1.0, "no momentum at the dump: %s" % at_dump)
    check(max(abs(r[4]) for r in gas.contact_rows(first, 1) if r[0] <= 2e-4) > 0.0,
          "the gas has not reached the plate at the dump")
    shutil.rmtree(base, ignore_errors=True)
    print("restart: the rows of the run continued at 2e-4 s are the whole run's")


def convergence_long(exe, generator):
    seen = []
    for cell in (0.01, 0.01 / math.sqrt(2.0), 0.005):
        work = scratch("conv")
        run(exe, generator, work, ["--cell", "%.9g" % cell], os.cpu_count() or 4)
        seen.append(held_checks(work, "cell %.4g" % cell)[0])
        shutil.rmtree(work, ignore_errors=True)
    check(abs(seen[2] / seen[1] - 1) <= 0.05, "the two finest impulses %s" % seen)
    print("convergence: plate impulses %s N s" % ", ".join("%.4g" % v for v in seen))


def deflection_long(exe, generator):
    dent = held(exe, generator, ["--cell", "0.005"])
    work = scratch("air_blast")
    particle = os.path.join(os.path.dirname(generator), "particle_blast_plate.py")
    text = subprocess.run([sys.executable, particle, "--air-blast"], stdout=subprocess.PIPE,
                          check=True, text=True).stdout
    gas.run(exe, work, text, os.cpu_count() or 4, timeout=7000)
    rows = gas.table(work, "node.out")
    front = min(int(r[1]) for r in rows)  # the front face's centre, the lower number
    reference = max(r[4] for r in rows if int(r[1]) == front) - STANDOFF
    shutil.rmtree(work, ignore_errors=True)
    check(abs(dent / reference - 1) <= 0.30, "peak deflection %.4g m, %.4g m under "
          "LOAD_AIR_BLAST" % (dent, reference))
    print("deflection: %.4g m against %.4g m under LOAD_AIR_BLAST" % (dent, reference))


CASES = {f.__name__: f for f in (sod, closed, free_air, free_air_long, held, modes, cpu, energy,
                                 restart_rows, convergence_long, deflection_long)}

if __name__ == "__main__":
    CASES[sys.argv[3]](os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
