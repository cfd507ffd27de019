#!/usr/bin/env python3
"""Runs a ceramic or explosive deck in a fresh folder and checks its
histories against closed forms: the pressure polynomials under hydrostatic
compression, first yield of the Johnson-Holmquist ceramic in uniaxial strain
at the intact strength of the printed pressure, erosion of a failed point,
the burn of the explosives and the JWL isentropes of the Lee-Tarver phases.

usage: run_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out.
TIME, STRESS, STRAIN, EPS_PL, DAMAGE = 0, 3, 9, 16, 17

# Pressure polynomial of the ceramic decks.
K1, K2, K3 = 130.0e9, 100.0e9, 500.0e9


def echoed(label):
    """A value of the material echo in kestrom.info."""
    with open("kestrom.info") as f:
        for line in f:
            if line[:30].strip() == label:
                return float(line[30:])
    raise ValueError("no %s in the material echo" % label)


def compression(r):
    """mu = V0/V - 1 from the logarithmic strain."""
    return math.exp(-sum(r[STRAIN:STRAIN + 3])) - 1.0


def polynomial(mu):
    return K1 * mu + K2 * mu * mu + K3 * mu ** 3 if mu > 0.0 else K1 * mu


def pressure(r):
    return -sum(r[STRESS:STRESS + 3]) / 3.0


def effective(r):
    s = r[STRESS:STRESS + 6]
    m = sum(s[:3]) / 3.0
    d = [s[0] - m, s[1] - m, s[2] - m]
    return math.sqrt(1.5 * sum(x * x for x in d) + 3.0 * sum(x * x for x in s[3:6]))


def hydrostatic():
    """p = K1 mu + K2 mu^2 + K3 mu^3 at every point (1 %), no deviator."""
    count = 0
    for r in rows("element.out"):
        mu = compression(r)
        if mu < 1e-3:
            continue
        expected = polynomial(mu)
        p = pressure(r)
        check(abs(p - expected) <= 0.01 * expected,
              "t = %g: pressure %g, polynomial %g at mu %g" % (r[TIME], p, expected, mu))
        check(effective(r) <= 1e-6 * p, "t = %g: deviator %g" % (r[TIME], effective(r)))
        count += 1
    check(count >= 8 * 50, "%d rows" % count)
    print("hydrostatic: %d rows on the pressure polynomial within 1 %%" % count)


def jh_uniaxial():
    """Uniaxial strain: while elastic sigma_e stays below the intact strength
    A sigma_HEL (T* + P*)^n of the printed pressure; from the first plastic
    row on, while damage is small, sigma_e is on it (1 %)."""
    a, n, t = echoed("A"), echoed("n"), echoed("T")
    p_hel, s_hel = echoed("phel"), echoed("shel")

    def intact(p):
        return a * s_hel * max(t / p_hel + p / p_hel, 0.0) ** n

    elastic = plastic = 0
    for r in rows("element.out"):
        p, se = pressure(r), effective(r)
        if r[EPS_PL] == 0.0:
            check(se <= intact(p) * 1.0001, "t = %g: elastic sigma_e %g above the strength %g" %
                  (r[TIME], se, intact(p)))
            elastic += 1
        elif r[DAMAGE] < 0.01:
            check(abs(se - intact(p)) <= 0.01 * intact(p),
                  "t = %g: plastic sigma_e %g, intact strength %g at p = %g" %
                  (r[TIME], se, intact(p), p))
            plastic += 1
    check(elastic >= 8 * 10 and plastic >= 8 * 10, "%d elastic, %d plastic rows" % (elastic, plastic))
    print("JH uniaxial strain: %d elastic rows below, %d plastic rows on the intact strength "
          "(p_HEL %g)" % (elastic, plastic, p_hel))


def eroded():
    """The element is eroded once (code 4, material failure) and carries no
    stress afterwards."""
    with open("eroded_elements.info") as f:
        rows_ = [l.split() for l in f if not l.startswith("#") and l.strip()]
    check(len(rows_) == 1 and rows_[0][:2] == ["1", "1"] and rows_[0][3] == "4",
          "eroded elements: %s" % rows_)
    t_eroded = float(rows_[0][2])
    after = [r for r in rows("element.out") if r[TIME] > t_eroded]
    check(after and all(v == 0.0 for r in after for v in r[STRESS:STRESS + 6]),
          "stress after the erosion")
    print("eroded at t = %g" % t_eroded)


# Explosive column: 1 mm elements, u_p at the driven end, the Hugoniot of
# EOS_GRUNEISEN (c0 = sqrt(K / rho), slope S), the burn constants p_b, t_b,
# alpha.
H = 1.0e-3
RHO, K_EXPLOSIVE, S_HUGONIOT, U_P = 1800.0, 10.0e9, 1.5, 500.0
P_B, T_B, ALPHA = 1.0e9, 1.0e-5, 1.0


def by_element(name="element.out"):
    """Rows of element.out grouped by element and point."""
    out = {}
    for r in rows(name):
        out.setdefault((int(r[1]), int(r[2])), []).append(r)
    return out


def initiation_column():
    """The burn fraction (damage column) of each element becomes positive
    when the pressure front arrives, t = x / (c0 + S u_p) within one element
    transit, and then grows at ((p/p_b)^alpha - 1)/t_b of the printed
    pressure (5 % over the run)."""
    u_s = math.sqrt(K_EXPLOSIVE / RHO) + S_HUGONIOT * U_P
    dt_out = 5e-8
    groups = by_element()
    elements = sorted({e for e, _ in groups})
    check(len(elements) == 20, "%d elements" % len(elements))
    checked = 0
    for e in elements:
        x_c = (e - 0.5) * H
        starts = []
        for p in range(1, 9):
            hist = groups[(e, p)]
            first = next((k for k, r in enumerate(hist) if r[DAMAGE] > 0.0), None)
            if first is None:
                check(x_c / u_s > hist[-1][TIME] - H / u_s,
                      "element %d never burns although the front passed" % e)
                continue
            starts.append(hist[first][TIME])
            # Growth after the start from the pressure of the rows (the burn
            # reads the pressure of the step before).
            grown = 0.0
            for a, b in zip(hist[first:], hist[first + 1:]):
                p_mid = 0.5 * (pressure(a) + pressure(b))
                grown += (max(p_mid, 0.0) / P_B) ** ALPHA * (b[TIME] - a[TIME]) / T_B
                grown -= (b[TIME] - a[TIME]) / T_B
            f_end = hist[-1][DAMAGE]
            if f_end < 0.999 and len(hist) - first > 20:
                expected = hist[first][DAMAGE] + grown
                check(abs(f_end - expected) <= 0.05 * expected,
                      "element %d point %d: burn fraction %g, the rate gives %g" %
                      (e, p, f_end, expected))
                checked += 1
        if starts:
            t0 = min(starts)
            check(abs(t0 - x_c / u_s) <= H / u_s + 2 * dt_out,
                  "element %d starts burning at %g, front arrives at %g" % (e, t0, x_c / u_s))
    check(checked >= 8 * 10, "%d points with their growth checked" % checked)
    print("initiation column: burn starts with the front at %g m/s, growth of %d points on "
          "the rate" % (u_s, checked))


# Lee-Tarver column: the JWL constants of the deck.
LT_RHO = 1842.0
LT_UNREACTED = (6.969e12, -1.727e11, 7.8, 3.9, 0.8578)
LT_PRODUCTS = (8.524e11, 1.802e10, 4.6, 1.3, 0.38)
LT_E0_R = 1.02e10


def chapman_jouguet():
    """Detonation speed D and pressure of the products' JWL releasing
    E0_u + e0_r per unit initial volume: the lowest Rayleigh line from the
    initial state touching the products' Hugoniot
    p = (f(V) + omega E / V) / (1 - omega (1 - V) / (2 V))."""
    a, b, r1, r2, w = LT_UNREACTED
    e0_u = -((1 - w / r1) * a * math.exp(-r1) + b * (1 - w / r2) * math.exp(-r2)) / w
    energy = e0_u + LT_E0_R
    a, b, r1, r2, w = LT_PRODUCTS

    def hugoniot(v):
        f = a * (1 - w / (r1 * v)) * math.exp(-r1 * v) + b * (1 - w / (r2 * v)) * math.exp(-r2 * v)
        return (f + w * energy / v) / (1 - w * (1 - v) / (2 * v))

    best = None
    for i in range(1, 100000):
        v = 0.3 + 0.7 * i / 100000
        p = hugoniot(v)
        if p <= 0.0:
            continue
        d2 = p / (LT_RHO * (1 - v))
        if best is None or d2 < best[0]:
            best = (d2, p)
    return math.sqrt(best[0]), best[1]


def lee_tarver_column():
    """The reaction front (pressure passing half the Chapman-Jouguet
    pressure, interpolated between rows) of the elements past the run-up
    (x > 15 mm) arrives at distance / D after the first of them (3 %), D the
    Chapman-Jouguet speed of the products; no equilibrium diagnostics."""
    d_cj, p_cj = chapman_jouguet()
    arrivals = {}
    for (e, p), hist in by_element().items():
        if p != 1:
            continue
        for a, b in zip(hist, hist[1:]):
            pa, pb = pressure(a), pressure(b)
            if pa < 0.5 * p_cj <= pb:
                arrivals[e] = a[TIME] + (0.5 * p_cj - pa) / (pb - pa) * (b[TIME] - a[TIME])
                break
    later = sorted(e for e in arrivals if (e - 0.5) * H > 0.015)
    check(len(later) >= 8, "%d elements past the run-up reached" % len(later))
    first = later[0]
    for e in later[1:]:
        distance = (e - first) * H
        expected = distance / d_cj
        got = arrivals[e] - arrivals[first]
        check(abs(got - expected) <= 0.03 * expected,
              "element %d: front after %g s, distance / D = %g s (D = %g m/s)" %
              (e, got, expected, d_cj))
    span = (later[-1] - first) * H / (arrivals[later[-1]] - arrivals[first])
    check(not os.path.exists("lee_tarver_equilibrium.txt"), "equilibrium diagnostics written")
    print("Lee-Tarver column: front at %g m/s over %d elements, Chapman-Jouguet speed %g m/s "
          "(p_CJ %g)" % (span, len(later), d_cj, p_cj))


def jwl_isentrope(jwl, v0, e0):
    """Pressure along the isentrope of a JWL through (v0, e0), e0 per unit
    initial volume: A exp(-R1 V) + B exp(-R2 V) + C V^-(1 + omega), with C
    from its energy A/R1 exp(-R1 V) + B/R2 exp(-R2 V) + C/omega V^-omega."""
    a, b, r1, r2, w = jwl
    c = w * (e0 - a / r1 * math.exp(-r1 * v0) - b / r2 * math.exp(-r2 * v0)) * v0 ** w
    energy = lambda v: a / r1 * math.exp(-r1 * v) + b / r2 * math.exp(-r2 * v) + c / w * v ** -w
    return (lambda v: a * math.exp(-r1 * v) + b * math.exp(-r2 * v) + c * v ** (-1 - w)), energy


def unreacted_isentrope():
    """The unreacted explosive from V = 1 at E0_u, where its pressure is 0."""
    a, b, r1, r2, w = LT_UNREACTED
    e0_u = -((1 - w / r1) * a * math.exp(-r1) + b * (1 - w / r2) * math.exp(-r2)) / w
    return jwl_isentrope(LT_UNREACTED, 1.0, e0_u)


def relative_volume(r):
    """V from the logarithmic strains (the point volume over its start value)."""
    return math.exp(sum(r[STRAIN:STRAIN + 3]))


def on_isentrope(r, isentrope, what):
    v, p = relative_volume(r), pressure(r)
    expected = isentrope(v)
    check(abs(p - expected) <= 0.005 * expected,
          "t = %g: %s pressure %g at V = %g, isentrope %g" % (r[TIME], what, p, v, expected))


def sensor_column(name, title):
    """The values of a column of a sensor file by row time, the column
    found by its title in the heading."""
    with open(name) as f:
        heading = next(l for l in f if l.startswith("#    time"))
    k = [t.strip() for t in heading[1:].split("|")].index(title)
    return {r[TIME]: r[k] for r in rows(name)}


def lee_tarver_unreacted():
    """Uniaxial compression below the ignition threshold: the pressure of
    every point is on the unreacted JWL isentrope through V = 1, p = 0
    (0.5 %) down to V = 0.95."""
    isentrope, _ = unreacted_isentrope()
    rows_ = [r for r in rows("element.out") if relative_volume(r) < 0.998]
    for r in rows_:
        on_isentrope(r, isentrope, "unreacted")
    v_end = min(relative_volume(r) for r in rows_)
    check(v_end <= 0.95 and len(rows_) >= 8 * 100, "%d rows down to V = %g" % (len(rows_), v_end))
    print("Lee-Tarver unreacted: %d rows on the JWL isentrope down to V = %g" % (len(rows_), v_end))


def lee_tarver_products():
    """Hydrostatic compression burns the point completely at V = 1 - a =
    0.95 (burn fraction of the centre sensor 0 before, 1 from then on);
    before, the pressure is on the unreacted isentrope; after, on the
    products' isentrope through V = 0.95 and the unreacted energy there plus
    e0_r, through the compression to V = 0.947 and the expansion to V = 3
    (0.5 %)."""
    unreacted, unreacted_energy = unreacted_isentrope()
    v_burn = 0.95
    products, _ = jwl_isentrope(LT_PRODUCTS, v_burn, unreacted_energy(v_burn) + LT_E0_R)
    burn = sensor_column("sensor.out", "F")
    before = after = 0
    v_max = 0.0
    for r in rows("element.out"):
        f, v = burn[r[TIME]], relative_volume(r)
        check(f in (0.0, 1.0), "t = %g: burn fraction %g" % (r[TIME], f))
        if f == 0.0:
            check(v > v_burn, "t = %g: unburnt at V = %g" % (r[TIME], v))
            if v < 0.998:
                on_isentrope(r, unreacted, "unreacted")
                before += 1
        else:
            check(v <= v_burn or after > 0, "t = %g: burnt at V = %g" % (r[TIME], v))
            on_isentrope(r, products, "products")
            after += 1
            v_max = max(v_max, v)
    check(before >= 8 * 100 and after >= 8 * 100 and v_max >= 3.0,
          "%d unreacted, %d products rows up to V = %g" % (before, after, v_max))
    print("Lee-Tarver products: %d unreacted rows and %d products rows up to V = %g on their "
          "JWL isentropes" % (before, after, v_max))


def lee_tarver_viscous():
    """Uniaxial compression below ignition with a large bulk viscosity: the
    energy per unit initial volume follows dE = -(p + q) dV from E0_u at
    V = 1 (integrated here by RK4 in time from the driven face, 0.09 m/s after
    a ramp of 0.1 ms), p the unreacted JWL of V and E, q = rho0 L_q |r|
    (1.5 L_q |r| + 0.06 c) with r = dV/dt / V, L_q = 100 / 1.25 and
    c = sqrt(K_u / rho0); every point prints p + q within 0.1 %, and the
    heating by q is far outside that (its JWL pressure is above the
    isentrope's)."""
    a, b, r1, r2, w = LT_UNREACTED
    rho0, l_q, speed, ramp, edge = 1842.0, 100.0 / 1.25, 0.09, 1.0e-4, 0.01

    def jwl(v, energy):
        return (a * (1 - w / (r1 * v)) * math.exp(-r1 * v) +
                b * (1 - w / (r2 * v)) * math.exp(-r2 * v) + w * energy / v)

    def bulk(v, energy, p):
        k = ((r1 - w / v - w / (r1 * v * v)) * a * math.exp(-r1 * v) +
             (r2 - w / v - w / (r2 * v * v)) * b * math.exp(-r2 * v) + w * (energy / v + p))
        return max(k, 0.0)

    def volume(t):
        s = speed * t * t / (2 * ramp) if t < ramp else speed * (t - 0.5 * ramp)
        return 1.0 - s / edge, -speed * min(t / ramp, 1.0) / edge

    def viscous(t, energy):
        v, dvdt = volume(t)
        rate = abs(dvdt / v)
        c = math.sqrt(bulk(v, energy, jwl(v, energy)) / rho0)
        return rho0 * l_q * rate * (1.5 * l_q * rate + 0.06 * c)

    def power(t, energy):
        v, dvdt = volume(t)
        return -(jwl(v, energy) + viscous(t, energy)) * dvdt

    _, isentrope_energy = unreacted_isentrope()
    step, t, energy, track = 1.0e-7, 0.0, isentrope_energy(1.0), []
    while t < 5.9e-3:
        track.append(energy)
        k1 = power(t, energy)
        k2 = power(t + 0.5 * step, energy + 0.5 * step * k1)
        k3 = power(t + 0.5 * step, energy + 0.5 * step * k2)
        k4 = power(t + step, energy + step * k3)
        energy += step * (k1 + 2 * k2 + 2 * k3 + k4) / 6
        t += step
    count, heated = 0, 0.0
    for r in rows("element.out"):
        t = r[TIME]
        if t < 2 * ramp:
            continue
        i = int(t / step)
        e = track[i] + (track[i + 1] - track[i]) * (t / step - i)
        v = relative_volume(r)
        expected = jwl(v, e) + viscous(t, e)
        check(abs(pressure(r) - expected) <= 0.001 * expected,
              "t = %g: pressure %g at V = %g, p + q %g" % (t, pressure(r), v, expected))
        heated = jwl(v, e) / jwl(v, isentrope_energy(v)) - 1.0
        count += 1
    check(count >= 8 * 100 and heated > 0.05, "%d rows, heating %g" % (count, heated))
    print("Lee-Tarver viscous: %d rows on dE = -(p + q) dV within 0.1 %%, the JWL pressure "
          "%.1f %% above the isentrope at the end" % (count, 100 * heated))


CASES = {
    "lee_tarver_column": lee_tarver_column,
    "lee_tarver_unreacted": lee_tarver_unreacted,
    "lee_tarver_products": lee_tarver_products,
    "lee_tarver_viscous": lee_tarver_viscous,
    "initiation_column": initiation_column,
    "jh_hydrostatic": hydrostatic,
    "jh_uniaxial": jh_uniaxial,
    "jh_erode": eroded,
    "ceramic_hydrostatic": hydrostatic,
}


def main():
    return run_case(sys.argv, CASES, "kestrom_ceramic_")


if __name__ == "__main__":
    sys.exit(main())
