*KEYWORD
$ Lee-Tarver cube in uniaxial strain, unreacted: the face x = 0.01 driven at -0.09 m/s to V = 0.948,
$ with the viscous length L = 100 (L_q = L/1.25 on a hexl): the bulk viscosity q is
$ some 70 % of the pressure, and its work heats the solid off its isentrope.
*TIME
$   t_end        sf    dt_min    dt_max
5.8e-03, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 4e-05, 1.0
$ Velocity of the driven face, and a zero curve for the held motion.
*CURVE
42
0.0, 0.0
1e-04, 0.09
10.0, 0.09
*CURVE
43
0.0, 0.0
10.0, 0.0
*MAT_LEE_TARVER
$   id    rho        G      -    -    -    -
1, 1842.0, 3.54e9, 0.0, 0.0, 0.0, 0.0
$      A       B       n     A_u      B_u   R1_u   R2_u  ohm_u
0.2e9, 0.1e9, 0.5, 6.969e12, -1.727e11, 7.8, 3.9, 0.8578
$    A_r      B_r   R1_r   R2_r  ohm_r     e0_r   p0      -
8.524e11, 1.802e10, 4.6, 1.3, 0.38, 1.02e10, 0.0, 0.0
$ Ignition threshold a = 0.2: never reached, the point stays unreacted.
$      a       b       c       d       e       g       I       x
0.2, 0.667, 0.667, 0.333, 0.667, 0.333, 4.4e7, 4.0
$      y       z      F1      F2      F3      G1      G2       L
2.0, 2.0, 0.3, 1.0, 1.0, 8.5e-14, 1e-14, 100.0
*PART
"explosive cube"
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
         1         1        42       -1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42       -1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         6
         1         1        42       -1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         7
         1         1        42       -1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
