*KEYWORD
$ Hoek-Brown rock cube in uniaxial compression at 0.5 /s (reached over 1 ms), lateral faces free.
*TIME
$   t_end        sf    dt_min    dt_max
8.0e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2.0e-5, 1.0
*CURVE
42
0.0, 0.0
0.001, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*MAT_HOEK_BROWN
$   id    rho      E     nu    dmg  therm    eos
1, 2600.0, 2.0e10, 0.25, 0, 0, 0
$ sig_ci    m_i    GSI      D psi_max sig_psi
5.0e7, 10.0, 100.0, 0.0, 0.0, 0.0
*PART
"cube"
1, 1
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
         1         1        42    -0.005
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42    -0.005
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
*BC_MOTION
         0         6
         1         1        42    -0.005
         1         2        43       1.0
*BC_MOTION
         0         7
         1         1        42    -0.005
*BC_MOTION
         0         8
         1         1        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
