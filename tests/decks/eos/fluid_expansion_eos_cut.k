*KEYWORD
$ FLUID copper cube (pc -3e8) with Mie-Grueneisen (S 1.49, Gamma 2, Pcut -1e8)
$ expanded hydrostatically to 2 V0: every node driven at v = 50 x (1/s)
$ after a short ramp.
*TIME
5.3e-3, 0.0, 0.0, 0.0
*OUTPUT
1.0, 2.0e-4, 1.0
*CURVE
42
0.0, 0.0
1.0e-4, 1.0
1.0, 1.0
*CURVE
43
0.0, 0.0
1.0, 0.0
*MAT_FLUID
$ Copper as a fluid: K = rho0 c0^2 with c0 = 3940 m/s; no viscosity, no
$ artificial shear; the part's equation of state replaces the bulk law.
$   id    rho          K     mu     pc    eos
1, 8930.0, 1.3862594e+11, 0.0, -3.0e8, 0, 0
$   Gs
0.0
*EOS_GRUNEISEN
$   id       S   Gamma       L    Pcut
5, 1.49, 2.0, 0.01, -1.0e8
*PART
"copper"
1, 1, 5
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
*BC_MOTION
         0         1
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         2
         1         1        42      0.5
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42      0.5
         1         2        42      0.5
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42      0.5
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42      0.5
*BC_MOTION
         0         6
         1         1        42      0.5
         1         2        43       1.0
         1         3        42      0.5
*BC_MOTION
         0         7
         1         1        42      0.5
         1         2        42      0.5
         1         3        42      0.5
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42      0.5
         1         3        42      0.5
*OUTPUT_ELEMENT
4, 1
*END
