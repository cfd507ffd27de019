#!/usr/bin/env python3
"""The spot-welded lap joint example (examples/spot_weld_lap.py) as an
engineer runs it, checked against what physics and the weld law say:

welded    the energy balance stays within 2 % of the impact energy, and the
          welds' dissipated energy in it is spot_weld.out's; at least two
          welds fail, none before the impactor first touches the sheet; no
          row's F_n or F_t exceeds the top of the mixed envelope max(Fn, Ft);
          enrg_d lies between nfail min(Wn, Wt) and 4 max(Wn, Wt); the last
          result frame's weld record shows damage 1 exactly at the failed
          points (as many as nfail); the keyword restart is written at every
          dump of a run whose state deck takes all parts. The same run at
          four threads writes every ".out" file byte for byte the same (the
          wall clock of dt.out aside) and frames that decode to the same
          values. Dumped at half the end time, after the first weld failed,
          and continued with "d=": the final dump is bitwise the
          uninterrupted run's and spot_weld.out and rigid.out end with the
          same bytes.
free      with the held end released no external force acts: the momentum of
          impactor and sheets in part.out's row of all parts, the weld masses
          counted in their sheets' rows, stays within 0.1 % of the impact
          momentum at every output.
bolted    before the impact the bolt's N and the sheet-to-sheet contact force
          equal s0 A_bolt (3 %); the impact breaks the bolt: its elements
          erode by bolt failure and later rows show N = S = 0; the energy
          balance stays within 3 %. The keyword restart's bolt block ties the
          nut's seed node to the bolt's; read back on the restart state
          without the pre-stress, the tie takes every node of the nut's
          thread face and the shank keeps s0 A. Threads and continuation as
          for the welded run (bolt_force.out and rigid.out).
geometry  the decks written on the default cells and on cells that do not
          divide the sheets' length keep the sheets at their length, width
          and overlap (no run).

The sanitizer build runs "welded_coarse" and "free_coarse" (4 mm cells, the
physics checks of one run) and "bolted_single" (the physics checks of one
run) instead.

usage: check_spot_weld_lap.py <kestrom> <spot_weld_lap.py> <case>
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check  # noqa: E402
import zek  # noqa: E402

sys.path.insert(0, HERE)
from example_runs import Example, main  # noqa: E402

LAP = Example("spot_weld_lap", "lap.k", 900)
generator_values, write_deck, run = LAP.generator_values, LAP.write_deck, LAP.run

# Columns of spot_weld.out: time, id, enrg_e, enrg_d, F_n, F_t, dmg, nfail, dt.
W_ED, W_FN, W_FT, W_DMG, W_NFAIL = 3, 4, 5, 6, 7
E_WELD_D, E_BALANCE = 24, 29  # energy.out columns
N_VZ = 10  # node.out: time, id, x, y, z, dx, dy, dz, vx, vy, vz, ...
SPOT_WELD_RECORD = 1055


def impact(lap, folder):
    """Impact energy and momentum from the impactor's mass in part.out."""
    mass = [r for r in rows(os.path.join(folder, "part.out")) if int(r[1]) == 3][0][3]
    return 0.5 * mass * lap.IMP_V ** 2, mass * lap.IMP_V


def weld_damage_by_frame(folder):
    """(time, [damage of each point]) of every result frame."""
    db = zek.Database(folder)
    out = []
    for number, time in db.frames():
        recs = [r for r in db.frame(number).records if r.kind() == SPOT_WELD_RECORD]
        damage = []
        for r in recs:
            for p in range(r.word(3)):
                damage.append(r.real(13 + 8 * p))
        out.append((time, damage))
    return out


def check_welded_run(lap, folder):
    e0, _ = impact(lap, folder)
    energy = rows(os.path.join(folder, "energy.out"))
    worst = max(abs(r[E_BALANCE] - e0) for r in energy)
    check(worst <= 0.02 * e0, "energy balance moves by %.4g J of %.4g J" % (worst, e0))
    welds = rows(os.path.join(folder, "spot_weld.out"))
    check(len(welds) == len(energy), "%d weld rows, %d energy rows" % (len(welds), len(energy)))
    for w, e in zip(welds, energy):
        check(w[0] == e[0] and abs(w[W_ED] - e[E_WELD_D]) <= 1e-4 * abs(w[W_ED]) + 1e-9,
              "weld dissipation %g in spot_weld.out, %g in energy.out at %g" %
              (w[W_ED], e[E_WELD_D], w[0]))
    last = welds[-1]
    nfail = int(last[W_NFAIL])
    check(nfail >= 2, "%d welds failed" % nfail)
    touch = min(r[0] for r in rows(os.path.join(folder, "contact.out"))
                if int(r[1]) == 1 and any(v != 0.0 for v in r[2:5]))
    first_failure = min(r[0] for r in welds if r[W_NFAIL] > 0)
    check(first_failure > touch, "a weld failed at %g, the impactor touched at %g" %
          (first_failure, touch))
    top = max(lap.WELD_FN, lap.WELD_FT)
    peak_n, peak_t = max(r[W_FN] for r in welds), max(r[W_FT] for r in welds)
    check(peak_n <= top * (1 + 1e-5) and peak_t <= top * (1 + 1e-5),
          "largest forces %g, %g above max(Fn, Ft) = %g" % (peak_n, peak_t, top))
    low = nfail * min(lap.WELD_WN, lap.WELD_WT) * (1 - 1e-4)
    high = len(lap.WELD_Y) * max(lap.WELD_WN, lap.WELD_WT) * (1 + 1e-4)
    check(low <= last[W_ED] <= high, "enrg_d %g outside [%g, %g]" % (last[W_ED], low, high))
    frames = weld_damage_by_frame(folder)
    damage = frames[-1][1]
    check(len(damage) == len(lap.WELD_Y), "the last frame holds %d weld points" % len(damage))
    failed = [d for d in damage if d == 1.0]
    check(len(failed) == nfail and all(0.0 <= d < 1.0 for d in damage if d != 1.0),
          "last frame's damages %s, nfail %d" % (damage, nfail))
    failures = sorted({r[0] for r, before in zip(welds[1:], welds)
                       if r[W_NFAIL] > before[W_NFAIL]})
    return dict(energy=e0, worst=worst, nfail=nfail, touch=touch, failures=failures,
                peak=(peak_n, peak_t), enrg_d=last[W_ED])


def threads_and_continuation(exe, one, four, cont, continued, same_header):
    return LAP.threads_and_continuation(exe, one, four, 4, cont, continued, same_header)


def welded(exe, generator, work):
    lap = generator_values(generator)
    t_end = lap.T_END[False]
    one, four, cont = (os.path.join(work, n) for n in ("one", "four", "continued"))
    for folder in (one, four):
        write_deck(generator, folder, ["--dump", "%.6g" % (0.5 * t_end)])
    run(exe, one, 1)
    facts = check_welded_run(lap, one)
    # A weld has failed before the dump at half the end time.
    check(facts["failures"][0] < 0.5 * t_end, "first failure at %g, after the dump" %
          facts["failures"][0])
    for n in (1, 2):
        check(os.path.isfile(os.path.join(one, "kestrom_state%d.k" % n)),
              "no keyword restart kestrom_state%d.k" % n)
        check(os.path.isfile(os.path.join(one, "kestrom_database%d.bin" % n)),
              "no dump %d" % n)
    outs, frames = threads_and_continuation(exe, one, four, cont,
                                            ("spot_weld.out", "rigid.out"), True)
    print("welded: impact energy %.2f J, balance within %.2f %%; %d welds failed at %s us "
          "(first touch %.2f us); peak F_n %.0f N, F_t %.0f N; enrg_d %.3f J; "
          "%d .out files and %d frames alike at 1 and 4 threads; continued run bitwise" %
          (facts["energy"], 100 * facts["worst"] / facts["energy"], facts["nfail"],
           ", ".join("%.1f" % (t * 1e6) for t in facts["failures"]), facts["touch"] * 1e6,
           facts["peak"][0], facts["peak"][1], facts["enrg_d"], outs, frames))


def free(exe, generator, work, cells=20):
    """The held end released: the momentum of the model, as part.out's row
    of all parts gives it, stays that of the impact; the weld masses the
    set-up puts on the joined faces' nodes count in their sheets' rows."""
    lap = generator_values(generator)
    folder = os.path.join(work, "free")
    write_deck(generator, folder, ["--free", "--cells", str(cells)])
    run(exe, folder, 2)
    _, p0 = impact(lap, folder)
    part_rows = rows(os.path.join(folder, "part.out"))
    total = [r for r in part_rows if int(r[1]) == 0]
    # Each sheet's row holds its own mass and half of every weld's.
    first = {int(r[1]): r[3] for r in part_rows if r[0] == total[0][0]}
    sheet = lap.RHO * lap.LENGTH * lap.WIDTH * lap.T + 0.5 * len(lap.WELD_Y) * lap.WELD_M
    for part in (1, 2):
        check(abs(first[part] - sheet) <= 1e-5 * sheet,
              "sheet %d: mass %.7g, expected %.7g" % (part, first[part], sheet))
    worst = max(abs(r[17] + r[20] - p0) for r in total)
    check(worst <= 0.001 * p0, "z momentum moves by %.4g of %.4g N s (%.3f %%)" %
          (worst, p0, 100 * worst / p0))
    print("free: the z momentum keeps %.4f N s within %.4f %%" % (p0, 100 * worst / p0))


# Columns of bolt_force.out: time, id, fn, ft, eint, dmg, xn, yn, zn.
B_N, B_S, B_DMG = 2, 3, 5


def info_value(folder, label):
    with open(os.path.join(folder, "kestrom.info")) as f:
        for line in f:
            if line[:30].rstrip() == "  " + label:
                return float(line[30:])
    raise Failure("no %r in the info file" % label)


def part_elements(deck, part):
    """Element IDs of a part in the deck's *ELEMENT_SOLID lines."""
    out, reading = [], False
    for line in open(deck):
        if line.startswith("*"):
            reading = line.strip() == "*ELEMENT_SOLID"
            continue
        if reading and not line.startswith("$"):
            if int(line[8:16]) == part:
                out.append(int(line[:8]))
    return out


def part_nodes(deck, part):
    out, reading = set(), False
    for line in open(deck):
        if line.startswith("*"):
            reading = line.strip() == "*ELEMENT_SOLID"
            continue
        if reading and not line.startswith("$") and int(line[8:16]) == part:
            out.update(int(line[16 + 8 * k:24 + 8 * k]) for k in range(8))
    return out


def first_touch(folder, contact_id):
    return min(r[0] for r in rows(os.path.join(folder, "contact.out"))
               if int(r[1]) == contact_id and any(v != 0.0 for v in r[2:5]))


def check_bolted_run(lap, folder):
    e0, _ = impact(lap, folder)
    target = lap.BOLT_SIGMA * info_value(folder, "Bolt area")
    touch = first_touch(folder, 1)
    bolt = rows(os.path.join(folder, "bolt_force.out"))
    held = [r for r in bolt if 1.5 * lap.PRELOAD_RAMP <= r[0] < touch]
    check(len(held) >= 5, "%d bolt rows between the preload and the impact" % len(held))
    for r in held:
        check(abs(r[B_N] - target) <= 0.03 * target, "bolt N %g at %g, s0 A = %g" %
              (r[B_N], r[0], target))
    sheets = [r for r in rows(os.path.join(folder, "contact.out"))
              if int(r[1]) == 2 and 1.5 * lap.PRELOAD_RAMP <= r[0] < touch]
    for r in sheets:
        force = sum(v * v for v in r[2:5]) ** 0.5
        check(abs(force - target) <= 0.03 * target, "sheet contact force %g at %g, s0 A = %g" %
              (force, r[0], target))
    failed = [k for k, r in enumerate(bolt) if r[B_DMG] == 1.0]
    check(failed, "the bolt never failed: largest N %g, S %g" %
          (max(r[B_N] for r in bolt), max(r[B_S] for r in bolt)))
    after = bolt[failed[0] + 1:]
    check(after and all(r[B_N] == 0.0 and r[B_S] == 0.0 and r[B_DMG] == 1.0 for r in after),
          "rows after the failure carry forces")
    with open(os.path.join(folder, "eroded_elements.info")) as f:
        eroded = [line.split() for line in f if not line.startswith("#") and line.strip()]
    deck = os.path.join(folder, "lap.k")
    bolt_elements = part_elements(deck, 4)
    check(sorted(int(e[0]) for e in eroded) == sorted(bolt_elements) and
          all(e[-1] == "10" for e in eroded),
          "eroded: %d elements (bolt %d), codes %s" % (len(eroded), len(bolt_elements),
                                                       sorted({e[-1] for e in eroded})))
    with open(os.path.join(folder, "eroded_elements.info")) as f:
        check(any(line.startswith("# 10") and "bolt failure" in line for line in f),
              "no erosion reason \"bolt failure\"")
    energy = rows(os.path.join(folder, "energy.out"))
    worst = max(abs(r[E_BALANCE] - e0) for r in energy)
    check(worst <= 0.03 * e0, "energy balance moves by %.4g J of %.4g J" % (worst, e0))
    return dict(energy=e0, worst=worst, target=target, touch=touch, failed=bolt[failed[0]][0],
                peak=max(r[B_N] for r in bolt[:failed[0] + 1]))


def bolt_block(lap, folder, number):
    """The bolt block of keyword restart `number`: one tie of the nut's
    surface (its seed node) to the bolt's (its seed node)."""
    lines = open(os.path.join(folder, "kestrom_state_bolt%d.k" % number)).read().split("\n")
    deck = os.path.join(folder, "lap.k")
    check(len(lines) == 11 and lines[-1] == "", "bolt block %r" % lines)
    golden = ["*MERGE", '"bolt (12,1)"', "G, 10001, G, 10002", "*GEOMETRY_SEED_NODE", "10001",
              None, "*GEOMETRY_SEED_NODE", "10002", None, "*END"]
    for k, (got, want) in enumerate(zip(lines, golden)):
        if want is not None:
            check(got.rstrip() == want, "bolt block line %d %r, expected %r" % (k + 1, got, want))
    seeds = []
    for k in (5, 8):
        fields = [f.strip() for f in lines[k].split(",")]
        check(len(fields) == 3 and fields[1:] == ["0", "95.0"], "seed line %r" % lines[k])
        seeds.append(int(fields[0]))
    check(seeds[0] in part_nodes(deck, 5), "the first seed %d is no node of the nut" % seeds[0])
    check(seeds[1] in part_nodes(deck, 4), "the second seed %d is no node of the bolt" % seeds[1])
    return lines, seeds


def without_command(text, keyword):
    """The deck text without the command `keyword` (up to the next command)."""
    out, skipping = [], False
    for line in text.splitlines(True):
        if line.startswith("*"):
            skipping = line.strip() == keyword
        if not skipping:
            out.append(line)
    return "".join(out)


def read_back(lap, exe, whole, folder, target):
    """A run of the bolted deck's commands (without the pre-stress and the
    initial velocity) on keyword restart 1 with its bolt block: the *MERGE
    ties every node of the nut's thread face to the shank, so the shank
    keeps the preload s0 A with no bolt load acting. Returns the number of
    merged nodes and the mean N."""
    os.makedirs(folder)
    deck = os.path.join(whole, "lap.k")
    text = "".join(l for l in open(deck) if not l.startswith("$"))
    head = text[:text.index("*NODE\n")]
    for keyword in ("*PRESTRESS_BOLT", "*INITIAL_VELOCITY", "*TIME", "*OUTPUT"):
        head = without_command(head, keyword)
    span = 5.0e-5
    head = head.replace("*KEYWORD\n", "*KEYWORD\n*TIME\n%g, 0.9\n*OUTPUT\n%g, %g\n" %
                        (span, span, span / 50))
    with open(os.path.join(folder, "lap.k"), "w") as f:
        f.write(head + "".join("*INCLUDE\n%s\n" % os.path.join(whole, n) for n in
                               ("kestrom_state1.k", "kestrom_state_bolt1.k")) +
                "*INCLUDE_BINARY\n%s\n*END\n" % os.path.join(whole, "kestrom_state_velo1.bin"))
    run(exe, folder, 2)
    info = open(os.path.join(folder, "kestrom.info")).read()
    check("[ MERGE DEFINITIONS ]" in info and "bolt (12,1)" in info, "no merge echo")
    merged = int(info_value(folder, "Number of merged nodes"))
    # The nut's thread face: its nodes on the shank's radius.
    thread = [n for n, x, y, z in deck_nodes(deck) if n in part_nodes(deck, 5) and
              abs(((x - lap.BOLT_X) ** 2 + (y - 0.5 * lap.WIDTH) ** 2) ** 0.5 - lap.BOLT_R) < 1e-9]
    check(merged == len(thread), "%d merged nodes, the nut's thread face has %d" %
          (merged, len(thread)))
    bolt = rows(os.path.join(folder, "bolt_force.out"))
    mean = sum(r[B_N] for r in bolt) / len(bolt)
    check(abs(mean - target) <= 0.03 * target, "mean bolt N %g after the read-back, s0 A = %g" %
          (mean, target))
    check(all(abs(r[B_N] - target) <= 0.08 * target and r[B_DMG] < 1.0 for r in bolt),
          "bolt N between %g and %g after the read-back, s0 A = %g" %
          (min(r[B_N] for r in bolt), max(r[B_N] for r in bolt), target))
    sheets = [r for r in rows(os.path.join(folder, "contact.out")) if int(r[1]) == 2]
    force = sum(sum(v * v for v in r[2:5]) ** 0.5 for r in sheets) / len(sheets)
    check(abs(force - target) <= 0.03 * target, "mean sheet contact force %g after the "
          "read-back, s0 A = %g" % (force, target))
    return merged, mean


def deck_nodes(deck):
    out, reading = [], False
    for line in open(deck):
        if line.startswith("*"):
            reading = line.strip() == "*NODE"
            continue
        if reading and not line.startswith("$"):
            out.append((int(line[:8]), float(line[8:24]), float(line[24:40]), float(line[40:56])))
    return out


def bolted(exe, generator, work):
    lap = generator_values(generator)
    t_end = lap.T_END[True]
    one, four, cont = (os.path.join(work, n) for n in ("one", "four", "continued"))
    for folder in (one, four):
        write_deck(generator, folder, ["--bolted", "--dump", "%.6g" % (0.5 * t_end)])
    run(exe, one, 1)
    facts = check_bolted_run(lap, one)
    _, seeds = bolt_block(lap, one, 1)
    merged, mean = read_back(lap, exe, one, os.path.join(work, "read_back"), facts["target"])
    end_block = open(os.path.join(one, "kestrom_state_bolt2.k")).read()
    check(end_block == "*END\n", "the bolt block after the bolt eroded: %r" % end_block)
    outs, frames = threads_and_continuation(exe, one, four, cont,
                                            ("bolt_force.out", "rigid.out"), False)
    print("bolted: s0 A %.0f N held before the impact (first touch %.1f us); the bolt fails at "
          "%.1f us (largest N %.0f N), its elements eroded; balance within %.2f %% of %.2f J; "
          "bolt block ties seeds %s, read back: %d nodes merged, mean N %.0f N; %d .out files and %d frames alike at 1 and 4 threads; "
          "continued run bitwise" %
          (facts["target"], facts["touch"] * 1e6, facts["failed"] * 1e6, facts["peak"],
           100 * facts["worst"] / facts["energy"], facts["energy"], seeds, merged, mean, outs, frames))


def welded_coarse(exe, generator, work):
    """The welded run's physics on 4 mm cells, one run (for the sanitizer
    build, where the whole set takes hours)."""
    lap = generator_values(generator)
    folder = os.path.join(work, "coarse")
    write_deck(generator, folder, ["--cells", "10"])
    run(exe, folder, 2)
    facts = check_welded_run(lap, folder)
    print("welded (4 mm cells): %d welds failed, balance within %.2f %%" %
          (facts["nfail"], 100 * facts["worst"] / facts["energy"]))


def free_coarse(exe, generator, work):
    free(exe, generator, work, cells=10)


def bolted_single(exe, generator, work):
    """The bolted run's physics, one run (for the sanitizer build)."""
    lap = generator_values(generator)
    folder = os.path.join(work, "one")
    write_deck(generator, folder, ["--bolted"])
    run(exe, folder, 2)
    facts = check_bolted_run(lap, folder)
    print("bolted: fails at %.1f us, balance within %.2f %%" %
          (facts["failed"] * 1e6, 100 * facts["worst"] / facts["energy"]))


def geometry(exe, generator, work):
    """Every mesh the generator writes, on the default 2 mm cells and on
    cells that do not divide the sheets' length, keeps the sheets where its
    comment puts them: the lower one on x in [0, 62] mm, z in [-2, 0] mm, the
    upper one on x in [40, 102] mm, z in [0, 2] mm, both 40 mm wide."""
    lap = generator_values(generator)
    boxes = {1: ((0.0, lap.LENGTH), (-lap.T, 0.0)),
             2: ((lap.LENGTH - lap.OVERLAP, 2 * lap.LENGTH - lap.OVERLAP), (0.0, lap.T))}
    for words in ([], ["--cells", "10"], ["--cells", "12"], ["--bolted", "--cells", "10"]):
        folder = os.path.join(work, "_".join(words) or "default")
        write_deck(generator, folder, words)
        deck = os.path.join(folder, "lap.k")
        where = {n: (x, y, z) for n, x, y, z in deck_nodes(deck)}
        for part, (xs, zs) in boxes.items():
            pts = [where[n] for n in part_nodes(deck, part)]
            got = [(min(p[a] for p in pts), max(p[a] for p in pts)) for a in range(3)]
            for (lo, hi), (want_lo, want_hi), axis in zip(got, (xs, (0.0, lap.WIDTH), zs), "xyz"):
                check(abs(lo - want_lo) <= 1e-9 and abs(hi - want_hi) <= 1e-9,
                      "%s: part %d spans %s in [%g, %g] mm, not [%g, %g] mm" %
                      (" ".join(words) or "default", part, axis, lo * 1e3, hi * 1e3,
                       want_lo * 1e3, want_hi * 1e3))
    print("geometry: the sheets keep their length and overlap on every mesh")


CASES = {"geometry": geometry, "welded": welded, "free": free, "bolted": bolted, "welded_coarse": welded_coarse,
         "free_coarse": free_coarse, "bolted_single": bolted_single}




if __name__ == "__main__":
    sys.exit(main(CASES, lambda case: "kestrom_lap_%s_%d_" % (case, os.getpid())))
