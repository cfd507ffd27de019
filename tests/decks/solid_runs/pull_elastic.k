*KEYWORD
$ One elastic hexahedron (L = 10 mm) pulled slowly along x: the face x = L
$ moves at 0.2 m/s (ramped in over 0.2 ms, about 100 wave transits), the
$ faces x = 0, y = 0 and z = 0 are held normal to themselves by boundary
$ codes, y = L and z = L are free. Uniaxial stress: sigma_xx = E ln(lambda),
$ lateral log strain -nu ln(lambda); stretched to about 5 %.
*TIME
$   t_end        sf    dt_min    dt_max
 2.600e-03       0.9       0.0       0.0
*OUTPUT
$  result     ascii
 2.600e-03 2.000e-04
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*PART
"cube"
1, 1
*NODE
       1 0.000000000e+00 0.000000000e+00 0.000000000e+00         7
       2 1.000000000e-02 0.000000000e+00 0.000000000e+00         5
       3 1.000000000e-02 1.000000000e-02 0.000000000e+00         3
       4 0.000000000e+00 1.000000000e-02 0.000000000e+00         6
       5 0.000000000e+00 0.000000000e+00 1.000000000e-02         4
       6 1.000000000e-02 0.000000000e+00 1.000000000e-02         2
       7 1.000000000e-02 1.000000000e-02 1.000000000e-02         0
       8 0.000000000e+00 1.000000000e-02 1.000000000e-02         1
*ELEMENT_SOLID
       1       1       1       2       3       4       5       6       7       8
*SET_NODE
$ the face x = L
1
2, 3, 6, 7
*CURVE
$ velocity ramp
1
0.0, 0.0
2.000e-04, 0.2
1.0, 0.2
*BC_MOTION
$  entity        id
         1         1
$    kind       dir     curve
         1         1         1
*OUTPUT_ELEMENT
4, 1
*OUTPUT_NODE
0, 7
*END
