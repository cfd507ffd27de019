*KEYWORD
$ ORTHOTROPIC_2 block in uniaxial stress along its fibres: they break at sig_fail = 140e6 (lambda = 1.002) and the matrix carries alone.
*TIME
$   t_end        sf    dt_min    dt_max
0.005, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 5.0e-5, 1.0
$ Velocity ramp of the nodes, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
5.0e-4, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*MAT_ORTHOTROPIC_2
$   id    rho      Em     num      Ef
1, 1200.0, 3.0e9, 0.35, 70.0e9, 0.0, 0.0
$   x0      y0      z0      xn      yn      zn   alpha
0.005, 0.005, 0.02, 1.0, 0.0, 0.0, 0, 0.0
$ lcid    eta      c      Wc  sig_fail erode
44, 0.25, 0.0, 0.0, 1.4e+08, 0
$ Matrix hardening: sigma_y = 60e6 + 200e6 eps_p.
*CURVE
44
0.0, 60.0e6
1.0, 260.0e6
*PART
"composite cube"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.005
6, 0.01, 0, 0.005
7, 0.01, 0.01, 0.005
8, 0, 0.01, 0.005
$ Every node moves with v = G x.
*BC_MOTION
         0         1
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         2
         1         1        42 1.000e-02
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42 1.000e-02
         1         2        42-3.500e-03
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42-3.500e-03
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42-1.750e-03
*BC_MOTION
         0         6
         1         1        42 1.000e-02
         1         2        43       1.0
         1         3        42-1.750e-03
*BC_MOTION
         0         7
         1         1        42 1.000e-02
         1         2        42-3.500e-03
         1         3        42-1.750e-03
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42-3.500e-03
         1         3        42-1.750e-03
*OUTPUT_ELEMENT
4, 1
*END
