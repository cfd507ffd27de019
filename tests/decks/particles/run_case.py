#!/usr/bin/env python3
"""Particle-domain decks, written here from their parameters, run in a fresh
folder and checked against the answers of physics: a closed box of air
keeps its energy, an open box loses its particles with their energy into
the boundary flux once, an explosive charge detonated at its centre burns
out while the total energy stays, and the history rows are alike at 1 and
4 threads.

Columns of "particle_domain.out" (0-based): 0 time, 1 Wka, 2 Wta, 3 Wkhe,
4 Wthe, 5 Wche, 6 Wks, ..., 14 Wflux, 15 Wcont, 16..27 momenta, 28 ncoll.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402


def deck(count, faces, end_time=0.0, termination=2.0e-3, charge=None, box=1.0, extent=None):
    """A cube of air of side `box` (m) (or a box of the three sides `extent`),
    `count` particles, the six face flags (1 reflects), the domain end time
    (0: none); `charge` = (radius, count of TNT particles) at the centre,
    detonated there at time 0."""
    half = 0.5 * box
    sides = extent if extent is not None else (box, box, box)
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
            "*PARTICLE_DOMAIN",
            "0, 0, %d, 0.0, 0.0, 0.0, 0.0, %.6e" % (count, end_time),
            "0.0, 0.0, 0.0, %.6g, %.6g, %.6g" % tuple(sides),
            ", ".join(str(f) for f in faces),
            "0.0, 0, 0",
            "*PARTICLE_AIR", '"air"', "1, 0", "AIR                          0", "0.0", "0.0"]
    if charge is not None:
        radius, _ = charge
        text += ["*GEOMETRY_SPHERE", '"charge"', "2, 0",
                 "%.3f, %.3f, %.3f, %.4f" % (half, half, half, radius),
                 "*PARTICLE_HE", '"charge"', "2, 0", "TNT                          2", "0.0", "0.0",
                 "*PARTICLE_DETONATION", "2, 0",
                 "%.3f, %.3f, %.3f, 0.0, 0.0, 0, 0, 0" % (half, half, half)]
    text.append("*END")
    return "\n".join(text) + "\n"


ENERGY_COLUMNS = (1, 2, 3, 4, 5, 14, 15)


def total(r):
    """Energy of the domain and what it gave away: kinetic and thermal energy
    of air and HE, chemical energy, boundary flux and contact account."""
    return sum(r[k] for k in ENERGY_COLUMNS)


def printed(r):
    """Half a unit of the last printed digit summed over the energy columns
    (e13.5: five digits, 0.ddddd)."""
    half = 0.0
    for k in ENERGY_COLUMNS:
        if r[k] != 0.0:
            half += 0.5e-5 * 10.0 ** (math.floor(math.log10(abs(r[k]))) + 1)
    return half


def kept(r, r0, relative=1e-5):
    """The total of row r equals that of row r0 to `relative`, beyond the
    rounding of the printed values."""
    return abs(total(r) - total(r0)) <= relative * abs(total(r0)) + printed(r) + printed(r0)


def run_both(exe, text, folder):
    """The run at 1 and at 4 threads; both history files byte for byte alike."""
    files = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "particles.k", threads=threads)
        files[threads] = {name: open(os.path.join(sub, name)).read()
                          for name in ("particle_domain.out", "particle_sub_domain.out")}
    for name in files[1]:
        check(files[1][name] == files[4][name], "%s differs at 1 and 4 threads" % name)
    return os.path.join(folder, "t4")


def closed_box(exe, folder):
    out = run_both(exe, deck(20000, [1] * 6), folder)
    data = rows(os.path.join(out, "particle_domain.out"))
    check(len(data) > 50, "only %d rows" % len(data))
    e0 = total(data[0])
    for r in data:
        check(kept(r, data[0]), "t = %g: energy %.6e, at start %.6e" % (r[0], total(r), e0))
        check(r[14] == 0.0 and r[15] == 0.0, "t = %g: Wflux %g, Wcont %g" % (r[0], r[14], r[15]))
    check(data[-1][28] > 20000, "only %d collisions" % data[-1][28])
    sub = rows(os.path.join(out, "particle_sub_domain.out"))
    check(all(int(r[-1]) == int(sub[0][-1]) for r in sub), "particles left the closed box")


def open_box(exe, folder):
    end = 1.0e-3
    out = run_both(exe, deck(10000, [0] * 6, end_time=end), folder)
    data = rows(os.path.join(out, "particle_domain.out"))
    e0 = total(data[0])
    for r in data:
        check(kept(r, data[0]), "t = %g: energy %.6e, at start %.6e" % (r[0], total(r), e0))
        check(r[15] == 0.0, "t = %g: Wcont %g" % (r[0], r[15]))
    check(data[-1][14] > 0.1 * e0, "little left the box: Wflux %g of %g" % (data[-1][14], e0))
    check(data[-1][0] <= end, "a row after the end time: %g" % data[-1][0])
    sub = rows(os.path.join(out, "particle_sub_domain.out"))
    check(sub[-1][0] <= end, "a sub-domain row after the end time")
    check(sub[-1][-1] < sub[0][-1], "no particle left the open box")


def charge(exe, folder):
    out = run_both(exe, deck(10000, [1] * 6, termination=1.0e-4, charge=(0.1, 0)), folder)
    data = rows(os.path.join(out, "particle_domain.out"))
    e0 = total(data[0])
    chemical0 = max(r[5] for r in data)
    check(chemical0 > 0.5 * e0, "the charge holds %g of %g" % (chemical0, e0))
    for r in data:
        check(kept(r, data[0]), "t = %g: energy %.6e, at start %.6e" % (r[0], total(r), e0))
    check(data[-1][5] <= 1e-6 * chemical0, "chemical energy left: %g" % data[-1][5])
    falling = [r[5] for r in data]
    check(all(b <= a for a, b in zip(falling, falling[1:])), "the chemical energy rose")


def flat_box(exe, folder):
    """A closed box far thinner than it is wide (1 x 1 x 1e-4 m, 1,000
    particles) has more pressure-grid cells (46 x 46 x 1) than particles; it
    keeps its energy like any closed box."""
    out = run_both(exe, deck(1000, [1] * 6, termination=2.0e-4, extent=(1.0, 1.0, 1.0e-4)),
                   folder)
    data = rows(os.path.join(out, "particle_domain.out"))
    check(len(data) > 5, "only %d rows" % len(data))
    e0 = total(data[0])
    check(e0 > 0.0, "no energy in the box")
    for r in data:
        check(kept(r, data[0]), "t = %g: energy %.6e, at start %.6e" % (r[0], total(r), e0))
        check(r[14] == 0.0 and r[15] == 0.0, "t = %g: Wflux %g, Wcont %g" % (r[0], r[14], r[15]))


JH_CERAMIC = ("*MAT_JH_CERAMIC\n1, 3700.0, 90.0e9, 0.0, 0.0, 0.0, 0.0\n"
              "0.93, 0.31, 0.0, 0.6, 0.6, 1.0, 0.2e9, 0.0\n"
              "8.0e9, 0.0, 1.0, 0.005, 1.0, 130.0e9, 100.0e9, 500.0e9\n")


def refusals(exe, folder):
    """Stages that wait name their command and stop before the run; a
    domain in contact with the structure, through either contact type, is
    no longer among them."""
    cases = [
        # Fluid, metal and concrete have SPH laws; a ceramic has none.
        ("SPH particles of a material without an SPH law",
         deck(1000, [1] * 6).replace("*PARTICLE_AIR", JH_CERAMIC + "*PARTICLE_SPH").replace(
             "AIR                          0", "1                            0"), "PARTICLE_SPH"),
        ("a burn-time curve", deck(1000, [1] * 6, charge=(0.1, 0)).replace(
            "TNT                          2", "TNT                          2       0.0       0.0       0.0       7.0")
         + "", "PARTICLE_HE"),
    ]
    for name, text, keyword in cases:
        sub = os.path.join(folder, name.replace(" ", "_"))
        code, screen = run_deck(exe, text, sub, "particles.k", threads=2)
        check(code == 2, "%s: exit code %d" % (name, code))
        check("Error in command *%s" % keyword in screen, "%s: %s not named" % (name, keyword))
        check("This command is not available in this version of the solver" in screen,
              "%s: no refusal" % name)
    # Commands that act on the particle domain, in a deck without one.
    domain_start = deck(1000, [1] * 6, charge=(0.1, 0)).index("*PARTICLE_DOMAIN")
    domain_end = deck(1000, [1] * 6, charge=(0.1, 0)).index("*PARTICLE_AIR")
    no_domain = deck(1000, [1] * 6, charge=(0.1, 0))
    no_domain = no_domain[:domain_start] + no_domain[domain_end:]
    for name, text, keyword in [
            ("sub-domains and a detonation without a domain", no_domain, "PARTICLE_DETONATION"),
            ("a detonation alone", no_domain[:no_domain.index("*PARTICLE_AIR")]
             + no_domain[no_domain.index("*PARTICLE_DETONATION"):], "PARTICLE_DETONATION")]:
        sub = os.path.join(folder, name.replace(" ", "_"))
        code, screen = run_deck(exe, text, sub, "particles.k", threads=2)
        check(code == 2, "%s: exit code %d" % (name, code))
        check("Error in command *%s" % keyword in screen, "%s: %s not named" % (name, keyword))
        check("the deck has no *PARTICLE_DOMAIN" in screen, "%s: no note" % name)
    # The sphere contact of soil and SPH particles (contact type 1) is taken.
    sub = os.path.join(folder, "contact_type_1")
    code, screen = run_deck(exe, deck(1000, [1] * 6).replace("\n0.0, 0, 0\n", "\n0.0, 1, 0\n"),
                            sub, "particles.k", threads=2)
    check(code == 0 and "Termination at time" in screen, "contact type 1: exit code %d" % code)
    # A domain in contact with the structure is taken; an entity type that
    # names no parts stops the set-up.
    sub = os.path.join(folder, "entity_type_1")
    code, screen = run_deck(exe, deck(1000, [1] * 6).replace("0, 0, 1000,", "1, 5, 1000,"), sub,
                            "particles.k", threads=2)
    check(code == 1, "entity type 1: exit code %d" % code)
    check("Invalid entity type" in open(os.path.join(sub, "kestrom.err")).read(),
          "entity type 1: not named")


CASES = {"closed_box": closed_box, "open_box": open_box, "charge": charge, "refusals": refusals,
         "flat_box": flat_box}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particles"))
