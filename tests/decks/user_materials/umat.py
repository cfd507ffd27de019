# The isotropic elastic law of the test library as a Python user material:
# lambda = c1 and mu = c2 of the card; history value 1 counts the calls.
import kestrom


def set_mat_state_variables():
    kestrom.set_num_history(2)
    kestrom.activate_state_output(0, "calls")


def init_mat_user(n, nip, cls):
    for i in range(n):
        for j in range(nip):
            kestrom.set_history([0.0, 0.0], i, j)


def mat_user(n, nip, cls, dt, t):
    p = kestrom.get_material_prop()
    lam, mu = p[6], p[7]
    for i in range(n):
        for j in range(nip):
            s = kestrom.get_stress(i, j)
            d = kestrom.get_dstrain(i, j)
            tr = d[0] + d[1] + d[2]
            for k in range(3):
                s[k] += lam * tr + 2.0 * mu * d[k]
            for k in range(3, 6):
                s[k] += mu * d[k]
            kestrom.set_stress(s, i, j)
            h = kestrom.get_history(i, j)
            h[0] += 1.0
            kestrom.set_history(h, i, j)
        kestrom.set_stiff_shear(mu, i)
        kestrom.set_stiff_bulk(lam + 2.0 * mu / 3.0, i)
