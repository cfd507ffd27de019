*KEYWORD
$ Lee-Tarver cube compressed hydrostatically (faces x, y, z = 0.01 driven at -0.03 m/s) to
$ V = 0.947; it burns completely at V = 1 - a = 0.95 and its products are then expanded
$ hydrostatically (3 m/s) to V = 3.02.
*TIME
$   t_end        sf    dt_min    dt_max
7.605e-03, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 1e-05, 1.0
$ Velocity of the driven faces, and a zero curve for the held motion.
*CURVE
42
0.0, 0.0
1e-04, -0.03
6.05e-03, -0.03
6.07e-03, 3.0
10.0, 3.0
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
$ Ignition at a compression 1 - V of a = 0.05 at a rate that burns the point in one step.
$      a       b       c       d       e       g       I       x
0.05, 0.667, 0.667, 0.333, 0.667, 0.333, 1e12, 1.0
$      y       z      F1      F2      F3      G1      G2       L
2.0, 2.0, 1.0, 1.0, 1.0, 8.5e-14, 1e-14, 0.0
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
         1         1        42       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        42       1.0
         1         2        42       1.0
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42       1.0
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42       1.0
*BC_MOTION
         0         6
         1         1        42       1.0
         1         2        43       1.0
         1         3        42       1.0
*BC_MOTION
         0         7
         1         1        42       1.0
         1         2        42       1.0
         1         3        42       1.0
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42       1.0
         1         3        42       1.0
*OUTPUT_ELEMENT
4, 1
*OUTPUT_SENSOR
"centre"
$      id      part        x0        y0        z0
         5         1     0.005     0.005     0.005
*END
