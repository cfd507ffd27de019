#!/usr/bin/env python3
"""Runs an SPH deck of the Symplectic step in a fresh folder and checks its
particle files against the answer of physics.

usage: run_sph_feed_case.py <kestrom> <case> <deck> [formulation]
(the formulation, when given, replaces the deck's)
cases:
  emitter_stream  particles waiting in a box move up at the emitter speed v
                  and enter at its top face: the stream above holds
                  rho v A (t - t0) of mass (t0 = dz / 2v, the first layer's
                  way to the face), every particle at v above the face;
  tnt_column      a column lit at one end: the front of burning particles
                  moves at the detonation speed D, the pressure behind it is
                  of the Chapman-Jouguet order, the charge ahead is at rest.
"""
import glob
import os
import re
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from deck_case import check, run_case  # noqa: E402


def read_vtu(path):
    """(particle count, {array name: values}) of a particle file: raw
    appended little-endian data, each array after a 4-byte length."""
    data = open(path, "rb").read()
    head, _, tail = data.partition(b'<AppendedData encoding="raw">')
    tail = tail[tail.index(b"_") + 1:]
    n = int(re.search(rb'NumberOfPoints="(\d+)"', head).group(1))
    arrays = {}
    pattern = (rb'<DataArray type="(\w+)" Name="([^"]+)" (?:NumberOfComponents="(\d+)" )?'
               rb'format="appended" offset="(\d+)"')
    for m in re.finditer(pattern, head):
        kind, name = m.group(1).decode(), m.group(2).decode()
        width, offset = int(m.group(3) or 1), int(m.group(4))
        size = struct.unpack_from("<I", tail, offset)[0]
        values = struct.unpack_from("<%d%s" % (size // 4, "f" if kind == "Float32" else "i"),
                                    tail, offset + 4)
        arrays[name] = ([values[k:k + width] for k in range(0, len(values), width)]
                        if width > 1 else list(values))
    return n, arrays


def frames():
    return [read_vtu(f) for f in sorted(glob.glob("sph_*.vtu"))]


def fit(ts, zs):
    """Least-squares slope and intercept of zs over ts."""
    m = len(ts)
    mt, mz = sum(ts) / m, sum(zs) / m
    slope = sum((t - mt) * (z - mz) for t, z in zip(ts, zs)) / sum((t - mt) ** 2 for t in ts)
    return slope, mz - slope * mt


# ---- Emitter ---------------------------------------------------------------------------
# Water (rho 1000) in the box [0, 0.1]^3 at spacing 0.01 waits in an emitter
# of axis +z at 1 m/s with its plane at the top face z = 0.1.
RHO, V, AREA, DZ, TOP = 1000.0, 1.0, 0.01, 0.01, 0.1
INTERVAL = 0.01
DT_MAX = 5e-4  # well above the run's step (~3e-4)


def emitter_stream():
    fs = frames()
    check(len(fs) >= 8, "%d particle files" % len(fs))
    check(fs[0][0] == 0, "%d particles in play at the start" % fs[0][0])
    masses, times = [], []
    for k, (n, a) in enumerate(fs[1:], start=1):
        t = k * INTERVAL  # the frame holds the end of the step crossing t
        check(n > 0, "no particle entered by t = %g" % t)
        for v in a["Velocity"]:
            check(abs(v[0]) < 1e-6 and abs(v[1]) < 1e-6 and abs(v[2] - V) < 1e-5,
                  "a particle of the stream at t = %g moves at %s" % (t, v))
        for x in a["Position"]:
            check(TOP <= x[2] <= TOP + V * (t + DT_MAX) - DZ / 2 + 1e-6,
                  "a particle at z = %g at t = %g, outside the stream" % (x[2], t))
        mass = sum(a["Mass"])
        expected = RHO * V * AREA * (t - DZ / (2 * V))
        # Whole layers enter: within one layer (and one step) of the flux.
        layer = RHO * AREA * DZ
        check(abs(mass - expected) <= layer + RHO * V * AREA * DT_MAX,
              "stream mass %g at t = %g, expected %g" % (mass, t, expected))
        masses.append(mass)
        times.append(t)
    flux = (masses[-1] - masses[0]) / (times[-1] - times[0])
    print("mass flux %.4g kg/s, rho v A = %.4g" % (flux, RHO * V * AREA))
    check(abs(flux - RHO * V * AREA) <= 0.02 * RHO * V * AREA,
          "mass flux %g, expected rho v A = %g" % (flux, RHO * V * AREA))


# ---- Explosive column ------------------------------------------------------------------
D, P_CJ, DX, LENGTH = 6930.0, 21.0e9, 0.0025, 0.2
P_CV = 8.384e9  # JWL at v = 1 with e = E0 / rho0: the charge burnt at constant volume
TNT_INTERVAL = 1.0e-6
TNT_DT_MAX = 1.2e-6
# Layers behind the front where the peak pressure is looked for. The Solid
# Nerivald-ALE step (1006) burns its explosive by the two-phase law, whose
# compression fraction lights the shocked charge ahead of the programmed
# front: its pressure rise spans two more layers.
TNT_BEHIND = {"1006": 6}
tnt_behind = 4


def tnt_column():
    fs = frames()
    check(len(fs) >= 20, "%d particle files" % len(fs))
    ts, zs = [], []
    for k, (n, a) in enumerate(fs):
        t = k * TNT_INTERVAL
        pressures, positions = a["Pressure"], a["Position"]
        lit = [x[2] for x, p in zip(positions, pressures) if p > 1e-2 * P_CV]
        check(lit, "nothing burns at t = %g" % t)
        front = max(lit)
        if not 0.15 * LENGTH < front < 0.85 * LENGTH:
            continue
        ts.append(t)
        zs.append(front)
        behind = [p for x, p in zip(positions, pressures)
                  if front - tnt_behind * DX < x[2] < front - DX]
        peak = max(behind)
        check(0.4 * P_CJ < peak < 1.2 * P_CJ,
              "peak pressure %g behind the front at t = %g, P_CJ %g" % (peak, t, P_CJ))
        # Beyond the reach of the burning particles' kernels (2h = 2.6 dx).
        ahead = [abs(p) for x, p in zip(positions, pressures) if x[2] > front + 4 * DX]
        check(ahead and max(ahead) < 1e-3 * P_CJ,
              "the charge ahead of the front is under pressure at t = %g" % t)
    check(len(ts) >= 10, "the front crossed the column in %d frames" % len(ts))
    slope, intercept = fit(ts, zs)
    print("front speed %.5g m/s (D %g), front at t = 0: %.4g m" % (slope, D, intercept))
    check(abs(slope - D) <= 0.03 * D, "front speed %g, detonation speed %g" % (slope, D))
    # Frames hold the end of the step crossing their time: the front may lead
    # by one step and trail by one particle layer.
    check(-2 * DX <= intercept <= D * TNT_DT_MAX + DX,
          "the front extrapolates to z = %g at t = 0" % intercept)


CASES = {"emitter_stream": emitter_stream, "tnt_column": tnt_column}


def main(argv):
    case, deck = argv[2], os.path.abspath(argv[3])
    text = open(deck).read()
    if case == "emitter_stream":
        # Particle files every 0.01 in place of the deck's one at the end.
        text = re.sub(r"\*OUTPUT\n[^\n]*\n", "*OUTPUT\n0.01, 0.005, 0.0, 0, 1.0\n", text)
    if len(argv) > 4:
        global tnt_behind
        tnt_behind = TNT_BEHIND.get(argv[4], tnt_behind)
        text = re.sub(r"(\*SPH\n0, 0, 0\.0, 0\.0, 0\.0, 0\.0, )\d+\n", r"\g<1>%s\n" % argv[4], text)
    decks = tempfile.mkdtemp(prefix="kestrom_sph_feed_%d_" % os.getpid())
    try:
        path = os.path.join(decks, os.path.basename(deck))
        open(path, "w").write(text)
        return run_case([argv[0], argv[1], case, path], CASES, prefix="kestrom_sph_feed_")
    finally:
        shutil.rmtree(decks, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
