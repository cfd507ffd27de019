*KEYWORD
$ MM concrete cube in uniaxial compression at 1 /s: x = L driven, lateral faces free; its compression strength increase.
*TIME
$   t_end        sf    dt_min    dt_max
0.003, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2e-05, 1.0
$ Velocity history of the driven faces, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
1e-05, 1.0
10.0, 1.0
*CURVE
43
0.0, 0.0
10.0, 0.0
*CURVE
44
0.0, 40.0e6
0.01, 100.0e6
0.05, 400.0e6
1.0, 400.0e6
*CURVE
45
0.0, 0.0
1.0e4, 1.0e8
*CURVE
46
0.0, 0.0
1.0e4, 2.0e7
*MAT_MM_CONCRETE
$   id    rho       G      -      -      -      -
1, 2400.0, 12.0e9, 0.0, 0.0, 0.0, 0.0
$   K_0     K_L cid_cmp   f_t     f_c    xi lambda gamma
15.0e9, 30.0e9, 44, 3.0e6, 40.0e6, 0.5, 0.5, 0.5
$  xi_y  xi_r epsp_u0 epsp_r0 psi_p psi_r epsp_umin epsp_rmin
0.6, 0.5, 1.0e-3, 5.0e-3, 0.0, 0.0, 0.0, 0.0
$     m bulking bulking_cap cid_src cid_srt   c sig_ymin sig_ymax
1.0, 0.0, 0.01, 45, 0, 1.0e3, 0.0, 0.0
$    mu  G_r0 L_ref nsplit
0.0, 0.0, 0.0, 0
*PART
"concrete cube"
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
         1         1        42     -0.01
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42     -0.01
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
         1         1        42     -0.01
         1         2        43       1.0
*BC_MOTION
         0         7
         1         1        42     -0.01
*BC_MOTION
         0         8
         1         1        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
