#!/usr/bin/env python3
"""Energy balance of element activation through the real executable: the
2 x 2 x 20 bar of the crack tests (elastic, Poisson's ratio 0.3) pulled at
both ends, its two middle element layers switched by ACTIVATE_ELEMENT.

usage: run_energy_case.py <kestrom> <case>

Cases (erosion mode xi = 0, flag mode xi = 1e-3):
  erosion_off, flag_off  the middle layers on from the start, off at 4e-6,
      while the waves from the ends load them;
  erosion_on, flag_on    the middle layers off at the start, on at 2e-6;
  erosion_all, flag_all  every element off at the start, on at 2e-6.
Each run ends at its end time with exit code 0 and one switch line at the
switch time (the run steps to it, also with no element on); in every row of
"energy.out" the energy balance stays within 1 % of the work done on the ends
at the end. A switched-off element's energies stay booked once: its internal
energy in the internal energy, its nodes' kinetic energy in that of the free
nodes.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cracks"))
import bar_deck  # noqa: E402
from run_case import table  # noqa: E402

LAYERS = 20
END = 8.0e-6
CASES = {
    "erosion_off": (0.0, 0.0, 4.0e-6, False),
    "flag_off": (1.0e-3, 0.0, 4.0e-6, False),
    "erosion_on": (0.0, 2.0e-6, 0.0, False),
    "flag_on": (1.0e-3, 2.0e-6, 0.0, False),
    "erosion_all": (0.0, 2.0e-6, 0.0, True),
    "flag_all": (1.0e-3, 2.0e-6, 0.0, True),
}


def deck(xi, on, off, every):
    middle = (LAYERS // 2 - 1, LAYERS // 2)
    out = ["*KEYWORD", "*TIME", f"{END:.6e}, 0.0, 0.0, 0.0",
           "*OUTPUT", f"{END:.6e}, {END / 200:.6e}, 0.0",
           "*CURVE", "42", "0.0, 0.0", "1.0e-6, 1.0", "1.0, 1.0",
           "*MAT_ELASTIC", '"elastic"', f"1, {bar_deck.RHO}, {bar_deck.E}, 0.3",
           "*PART", '"bar"', "1, 1", "*PART", '"switched"', "3, 1"]
    out += bar_deck.bar_mesh(LAYERS, 5.0, lambda k: 3 if k in middle else 1)
    target = "100, 0" if every else "6, 3"
    out += ["*ACTIVATE_ELEMENT", '"switched"', f"1, {target}, {on}, {off}, {xi}", "*END"]
    return "\n".join(out) + "\n"


def fail(message, screen=""):
    print("FAILED:", message)
    if screen:
        print("\n".join(screen.splitlines()[-15:]))
    sys.exit(1)


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    xi, on, off, every = CASES[case]
    work = tempfile.mkdtemp(prefix=f"kestrom_activation_energy_{os.getpid()}_")
    with open(os.path.join(work, "act.k"), "w") as f:
        f.write(deck(xi, on, off, every))
    proc = subprocess.run([exe, "i=act.k"], cwd=work, capture_output=True, text=True,
                          timeout=170, stdin=subprocess.DEVNULL)
    screen = proc.stdout
    if proc.returncode != 0 or "Termination at time" not in screen:
        fail(f"exit code {proc.returncode}", screen)
    switch = on if off == 0.0 else off
    word = "Activating" if off == 0.0 else "Deactivating"
    lines = [s for s in screen.splitlines() if re.match(r" *(Activating|Deactivating) ", s)]
    if len(lines) != 1 or not lines[0].strip().startswith(word):
        fail(f"switch lines {lines}, expected one {word} line", screen)
    at = float(lines[0].split()[-1])
    if not switch <= at <= switch * 1.01:
        fail(f"switched at {at:.6e}, expected just after {switch:.6e}", screen)
    names, rows = table(os.path.join(work, "energy.out"))
    balance, ends = names.index("Energy balance"), names.index("External - mechanical work")
    work_done = rows[-1][ends]
    if not work_done > 0.0:
        fail("no work done on the ends")
    worst = max(abs(r[balance] - rows[0][balance]) for r in rows)
    if worst > 0.01 * work_done:
        fail(f"the balance drifts by {worst:.4e}, {worst / work_done:.2%} of the work "
             f"{work_done:.4e}")
    print(f"{case}: switched at {at:.6e}; balance within {worst / work_done:.3%} of the work")


if __name__ == "__main__":
    main()
