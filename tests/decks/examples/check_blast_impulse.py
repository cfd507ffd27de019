#!/usr/bin/env python3
"""Runs the clamped blast plate (examples/blast_plate.py) with its "pulse"
load: a triangular LOAD_PRESSURE pulse on the faces near the centre. Until
the first stress wave from the loaded patch reaches the clamped edges no
support force acts along z (the symmetry planes hold only x and y), so the
plate's z momentum in "part.out" equals the time integral of the applied
z force in "load_pressure.out" (within 1 %), and after the pulse both equal
its impulse, peak pressure x loaded area x duration / 2. The momentum at an
output time is that of the velocities at that time, so the force integral
is taken to that time too.

usage: check_blast_impulse.py <kestrom> <blast_plate.py>
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_perforation import rows, run  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[2])))
import blast_plate  # noqa: E402

E, NU, RHO = 2.1e11, 0.3, 7850.0


def main():
    exe, generator = os.path.abspath(sys.argv[1]), sys.argv[2]
    scratch = tempfile.mkdtemp(prefix="kestrom_blast_impulse_%d_" % os.getpid())
    deck = os.path.join(scratch, "blast_pulse.k")
    across = 15
    with open(deck, "w") as f:
        subprocess.run([sys.executable, generator, "1.0", str(across), "2", "3.0e-5", "pulse"],
                       stdout=f, check=True)
    work = run(exe, deck, 2)
    faults = []
    loads = rows(os.path.join(work, "load_pressure.out"))
    plate = rows(os.path.join(work, "part.out"), 1)
    # The outermost loaded face reaches this far from the centre; the
    # dilatational wave is the first to arrive at the clamped edge.
    h = blast_plate.HALF / across
    reach = max(math.hypot((i + 1) * h, (j + 1) * h) for i in range(across)
                for j in range(across)
                if math.hypot((i + 0.5) * h, (j + 0.5) * h) < blast_plate.PULSE_RADIUS)
    c = math.sqrt(E * (1 - NU) / (RHO * (1 + NU) * (1 - 2 * NU)))
    arrival = (blast_plate.HALF - min(reach, blast_plate.HALF * math.sqrt(2)) / math.sqrt(2)) / c
    area = loads[0][6]
    impulse = -0.5 * blast_plate.PULSE_PEAK * area * blast_plate.PULSE_LENGTH
    integral, checked = 0.0, 0
    momentum = {r[0]: r[17] for r in plate}
    # "dt.out" prints its times with more digits than the other files.
    step = {float("%.5e" % r[0]): r[1] for r in rows(os.path.join(work, "dt.out"))}
    for before, now in zip(loads, loads[1:]):
        integral += 0.5 * (before[5] + now[5]) * (now[0] - before[0])
        t = now[0]
        if t > arrival or t not in momentum or float("%.5e" % t) not in step:
            continue
        checked += 1
        if abs(momentum[t] - integral) > 0.01 * abs(impulse):
            faults.append("at t = %.4g s the z momentum %.6g N s, the force integral %.6g N s"
                          % (t, momentum[t], integral))
        if t > blast_plate.PULSE_LENGTH and abs(momentum[t] - impulse) > 0.01 * abs(impulse):
            faults.append("at t = %.4g s the z momentum %.6g N s, the pulse's impulse %.6g N s"
                          % (t, momentum[t], impulse))
    if checked < 10 or not any(t > blast_plate.PULSE_LENGTH for t in momentum if t <= arrival):
        faults.append("only %d rows before the edge wave at %.3g s" % (checked, arrival))
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(scratch, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("z momentum follows the applied force's integral over %d rows up to %.3g s; impulse %.6g N s"
          % (checked, arrival, impulse))
    return 0


if __name__ == "__main__":
    sys.exit(main())
