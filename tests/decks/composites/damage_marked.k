*KEYWORD
$ COMPOSITE_DAMAGE block with erode 2, hydrostatic expansion: when V/V0 passes eexp = 1.005 the failure only marks the point.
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
*MAT_COMPOSITE_DAMAGE
$   id    rho     e11     e22     e33   nu21   nu31
1, 1600.0, 60.0e9, 15.0e9, 12.0e9, 0.08, 0.06
$ nu32     g12     g23     g13   bmod   smod     xt     xc
0.3, 5.0e9, 4.0e9, 4.5e9, 0.0, 0.0, 0.0, 0.0
$   yt     yc     zt     zc    sfs    s12    s23    s31
0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
$ sffc   phic   elim   sdel   omax   ecrh   eexp   crat
0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1.005, 0.0
$ eref    am1    am2    am3    am4   cra2   cra3   cra4
0.0, 2.0, 2.0, 2.0, 2.0, 0.0, 0.0, 0.0
$erode
2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
$                    x0(1)  x0(2)  x0(3)  xn(1)  xn(2)
0.0, 0.0, 0.0, 0.005, 0.005, 0.02, 1.0, 0.0
$xn(3)  alpha
0.0, 0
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
         1         2        42 1.000e-02
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        42 1.000e-02
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        43       1.0
         1         2        43       1.0
         1         3        42 5.000e-03
*BC_MOTION
         0         6
         1         1        42 1.000e-02
         1         2        43       1.0
         1         3        42 5.000e-03
*BC_MOTION
         0         7
         1         1        42 1.000e-02
         1         2        42 1.000e-02
         1         3        42 5.000e-03
*BC_MOTION
         0         8
         1         1        43       1.0
         1         2        42 1.000e-02
         1         3        42 5.000e-03
*OUTPUT_ELEMENT
4, 1
$ The failure mark (history variable 10) at a sensor on an integration point, as a user output.
*OUTPUT_SENSOR
"mark"
5, 1, 0.0025, 0.0025, 0.00125
*FUNCTION
9
hists(5, 10)
*OUTPUT_USER
"mark"
     3  time                                                           0     3
failure mark                                                         9         0
*END
