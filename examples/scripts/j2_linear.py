# A radial-return J2 law with linear hardening, sigma_y = A + B eps_p, as a
# Python user material (MAT_USER_PYTHON_1 of examples/python_taylor_bar.k).
#
# The update performs the built-in Johnson-Cook update's operations in the
# same order for n = 1, C = 0 and no thermal term, so a run with it gives the
# built-in run's bits: the pressure from the total volumetric strain, the
# deviatoric trial stress, the trial check against 1.00001 sigma_y and the
# secant return of the hardening line. With c3 = 1 the law is reduced to
# isotropic elasticity in total-strain form, the built-in elastic material's
# operations in its order.
#
# Card: c1 = A (yield stress), c2 = B (hardening modulus), c3 = 1 elastic.
# The record's slots 42 and 43 hold the shear and bulk moduli the start-up
# derived from E and nu; slots 70 and 74 the thermal expansion coefficient and
# the reference temperature of a thermal property (0 without one).
# History: 0 plastic strain, 1 yield stress, 2 damage (always 0).
import math

import kestrom

SHEAR, BULK, EXPANSION, REFERENCE = 42, 43, 70, 74
MARGIN = 1.00001  # a trial state counts as plastic above 1.00001 sigma_y


def set_mat_state_variables():
    kestrom.set_num_history(3)
    kestrom.activate_state_output(0, "plastic strain")
    kestrom.activate_state_output(1, "yield stress")
    kestrom.activate_damage(2, 1, 0)


def init_mat_user(n, nip, cls):
    p = kestrom.get_material_prop()
    if p[8] == 1.0:
        return
    # The constrained thermal stress of an unstressed point (zero without a
    # thermal property, with the built-in update's sign of zero).
    sigma = -p[BULK] * p[EXPANSION] * (0.0 - p[REFERENCE])
    for i in range(n):
        for j in range(nip):
            kestrom.set_history([0.0, p[6], 0.0], i, j)
            s = kestrom.get_stress(i, j)
            if s == [0.0] * 6:
                kestrom.set_stress([sigma, sigma, sigma, 0.0, 0.0, 0.0], i, j)


def elastic(p, n, nip):
    g, k = p[SHEAR], p[BULK]
    for i in range(n):
        for j in range(nip):
            e = kestrom.get_strain(i, j)
            trace = e[0] + e[1] + e[2]
            pressure = -k * (trace - p[EXPANSION] * (0.0 - p[REFERENCE]))
            s = [2.0 * g * (e[0] - trace / 3.0) - pressure,
                 2.0 * g * (e[1] - trace / 3.0) - pressure,
                 2.0 * g * (e[2] - trace / 3.0) - pressure,
                 2.0 * g * (0.5 * e[3]), 2.0 * g * (0.5 * e[4]), 2.0 * g * (0.5 * e[5])]
            kestrom.set_stress(s, i, j)
        kestrom.set_stiff_shear(g, i)
        kestrom.set_stiff_bulk(k, i)


def mat_user(n, nip, cls, dt, t):
    p = kestrom.get_material_prop()
    if p[8] == 1.0:
        elastic(p, n, nip)
        return
    g, k, a, b = p[SHEAR], p[BULK], p[6], p[7]
    inv_3g = 1.0 / (3.0 * g)
    for i in range(n):
        for j in range(nip):
            e = kestrom.get_strain(i, j)
            d = kestrom.get_dstrain(i, j)
            s = kestrom.get_stress(i, j)
            h = kestrom.get_history(i, j)
            eps_p = h[0]
            # Pressure from the total strain; deviatoric trial stress.
            pressure = -k * ((e[0] + e[1] + e[2] - p[EXPANSION] * (0.0 - p[REFERENCE])) + 0.0)
            mean = (s[0] + s[1] + s[2]) / 3.0
            dmean = (d[0] + d[1] + d[2]) / 3.0
            s0 = s[0] - mean + 2.0 * g * (d[0] - dmean)
            s1 = s[1] - mean + 2.0 * g * (d[1] - dmean)
            s2 = s[2] - mean + 2.0 * g * (d[2] - dmean)
            s3 = s[3] + g * d[3]
            s4 = s[4] + g * d[4]
            s5 = s[5] + g * d[5]
            sigma_eff = math.sqrt(1.5 * (s0 * s0 + s1 * s1 + s2 * s2) +
                                  3.0 * (s3 * s3 + s4 * s4 + s5 * s5))
            sigma_y = a + b * eps_p
            yield_stress = sigma_y
            if sigma_eff > MARGIN * sigma_y:
                # Secant return over the hardening line.
                deps_est = (sigma_eff - sigma_y) * inv_3g
                sigma_y1 = a + b * (eps_p + deps_est)
                inv_eff = 1.0 / sigma_eff
                over = sigma_eff - sigma_y
                slope = sigma_y1 - sigma_y + over
                floor = 0.5 * over
                ratio = over / (slope if slope > floor else floor)
                eps_p = eps_p + ratio * deps_est
                factor = (sigma_eff - ratio * over) * inv_eff
                s0, s1, s2 = s0 * factor, s1 * factor, s2 * factor
                s3, s4, s5 = s3 * factor, s4 * factor, s5 * factor
                yield_stress = a + b * eps_p
            kestrom.set_stress([s0 - pressure, s1 - pressure, s2 - pressure, s3, s4, s5], i, j)
            kestrom.set_history([eps_p, yield_stress, h[2]], i, j)
