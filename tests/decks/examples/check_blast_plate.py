#!/usr/bin/env python3
"""Runs a coarse copy of the blast plate example (examples/blast_plate.py)
at one and at four threads and checks it against physics:

- the plate's centre moves away from the charge, further than the plate is
  thick, and stays out there (a plastic dent, not an elastic swing back);
- the energy balance stays within 2 % of the external work of the blast;
- the plastic work takes up most (over half) of that work;
- every ".out" file is the same byte for byte at one and at four threads
  (the wall-clock column of "dt.out" aside).

usage: check_blast_plate.py <kestrom> <blast_plate.py>
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_perforation import rows, run, without_clock  # noqa: E402

THICKNESS = 4.0e-3


def main():
    exe, generator = os.path.abspath(sys.argv[1]), sys.argv[2]
    scratch = tempfile.mkdtemp(prefix="kestrom_blast_deck_%d_" % os.getpid())
    deck = os.path.join(scratch, "blast_plate.k")
    with open(deck, "w") as f:
        subprocess.run([sys.executable, generator, "1.0", "15", "2", "0.8e-3"], stdout=f,
                       check=True)
    one = run(exe, deck, 1)
    four = run(exe, deck, 4)
    faults = []
    outs = sorted(n for n in os.listdir(one) if n.endswith(".out"))
    for name in outs:
        if without_clock(os.path.join(one, name)) != without_clock(os.path.join(four, name)):
            faults.append("%s differs between one and four threads" % name)
    centre = [r[7] for r in rows(os.path.join(one, "node.out"))]  # z displacement
    peak = min(centre)
    if not peak < -THICKNESS:
        faults.append("the centre moves to %.4g m, not beyond a thickness away" % peak)
    if any(d > 0.0 for d in centre):
        faults.append("the centre moves towards the charge")
    if not centre[-1] < 0.5 * peak:
        faults.append("the centre springs back from %.4g to %.4g m" % (peak, centre[-1]))
    energy = rows(os.path.join(one, "energy.out"))
    work = energy[-1][11]
    plastic = energy[-1][2]
    worst = max(abs(r[-1] - energy[0][-1]) for r in energy)
    if not work > 0.0 or worst > 0.02 * work:
        faults.append("energy balance moves by %.4g J of %.4g J external work" % (worst, work))
    if not plastic > 0.5 * work:
        faults.append("plastic work %.4g J of %.4g J external work" % (plastic, work))
    for folder in (one, four, scratch):
        shutil.rmtree(folder, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("peak centre deflection %.4g m, external work %.4g J, plastic work %.4g J"
          % (-peak, work, plastic))
    return 0


if __name__ == "__main__":
    sys.exit(main())
