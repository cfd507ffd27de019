*KEYWORD
$ Hoek-Brown rock cube: lateral faces pressed by nodal forces to 10 MPa, then compressed axially at 10 /s.
*TIME
$   t_end        sf    dt_min    dt_max
1.5e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1.0e-5, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*CURVE
44
0.0, 0.0
0.0003, 0.0
0.0004, 1.0
10.0, 1.0
*CURVE
45
0.0, 0.0
0.0002, 1.0
10.0, 1.0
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
         1         1        44      -0.1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        44      -0.1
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
         1         1        44      -0.1
         1         2        43       1.0
*BC_MOTION
         0         7
         1         1        44      -0.1
*BC_MOTION
         0         8
         1         1        43       1.0
*LOAD_FORCE
0, 3, 2, 45, -250
*LOAD_FORCE
0, 4, 2, 45, -250
*LOAD_FORCE
0, 5, 3, 45, -250
*LOAD_FORCE
0, 6, 3, 45, -250
*LOAD_FORCE
0, 7, 2, 45, -250
*LOAD_FORCE
0, 7, 3, 45, -250
*LOAD_FORCE
0, 8, 2, 45, -250
*LOAD_FORCE
0, 8, 3, 45, -250
*OUTPUT_ELEMENT
4, 1
*END
