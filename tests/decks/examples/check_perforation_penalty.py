#!/usr/bin/env python3
"""The plate perforation example (examples/plate_perforation.py, free edges)
with the penalty field left at 0, the automatic stiffness that a user gets
without choosing one (about six times the example's own at 400 m/s). The
stiffness of a penalty contact that holds the surfaces apart is not a
physical parameter of the impact:

- on the example's own mesh (24 x 5 plate elements), over the first 3 us
  (the first touch at 400 m/s and the projectile's entry), the energy
  balance stays within 2 % of the impact energy;
- on the coarse copy (12 x 3) run to the end, with the example's penalty and
  with the automatic one, the energy balance stays within 2 % at every
  output and the projectile's residual velocities agree within 2 %.

usage: check_perforation_penalty.py <kestrom> <plate_perforation.py>
"""
import os
import shutil
import subprocess
import sys
import tempfile

from check_perforation import ACROSS, SPEED, THROUGH, rows, run


ENTRY_TIME = 3.0e-6


def automatic(deck, end=None):
    """The deck with the penalty field of its CONTACT (real field 2 of card
    2, columns 51-60) set to 0 and, when given, another termination time."""
    with open(deck) as f:
        lines = [l for l in f.read().split("\n") if not l.startswith("$")]
    at = lines.index("*CONTACT") + 3
    lines[at] = lines[at][:50] + "%10.3e" % 0.0 + lines[at][60:]
    if end is not None:
        at = lines.index("*TIME") + 1
        lines[at] = "%.4e" % end + lines[at][lines[at].index(","):]
    out = deck.replace(".k", "_automatic.k")
    with open(out, "w") as f:
        f.write("\n".join(lines))
    return out


def outcome(work):
    energy = rows(os.path.join(work, "energy.out"))
    e0 = energy[0][-1]
    worst = max(abs(r[-1] - e0) for r in energy) / e0
    residual = -rows(os.path.join(work, "part.out"), 1)[-1][14]
    return worst, residual


def generate(generator, scratch, name, mesh):
    deck = os.path.join(scratch, name)
    with open(deck, "w") as f:
        subprocess.run([sys.executable, generator, str(SPEED)] + [str(n) for n in mesh] + ["free"],
                       stdout=f, check=True)
    return deck


def main():
    exe, generator = os.path.abspath(sys.argv[1]), sys.argv[2]
    scratch = tempfile.mkdtemp(prefix="kestrom_perforation_penalty_%d_" % os.getpid())
    works = []
    faults = []
    try:
        example = generate(generator, scratch, "example.k", (24, 5))
        works.append(run(exe, automatic(example, ENTRY_TIME), 4))
        worst, _ = outcome(works[-1])
        print("example mesh, automatic penalty, first %g s: energy balance within %.2f %%"
              % (ENTRY_TIME, 100.0 * worst))
        if worst > 0.02:
            faults.append("example mesh, automatic penalty: the energy balance moves by %.2f %% "
                          "in the first %g s" % (100.0 * worst, ENTRY_TIME))
        deck = generate(generator, scratch, "perforation.k", (ACROSS, THROUGH))
        results = {}
        for name, path in (("given", deck), ("automatic", automatic(deck))):
            works.append(run(exe, path, 4))
            results[name] = outcome(works[-1])
            print("%s penalty: energy balance within %.2f %%, residual velocity %.1f m/s"
                  % (name, 100.0 * results[name][0], results[name][1]))
            if results[name][0] > 0.02:
                faults.append("%s penalty: the energy balance moves by %.2f %%"
                              % (name, 100.0 * results[name][0]))
        given, auto = results["given"][1], results["automatic"][1]
        if abs(auto - given) > 0.02 * given:
            faults.append("residual velocity %.1f m/s with the automatic penalty, %.1f m/s with "
                          "the given one" % (auto, given))
    finally:
        for w in works + [scratch]:
            shutil.rmtree(w, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
