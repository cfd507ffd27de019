*KEYWORD
$ One Johnson-Cook hexahedron (L = 10 mm) pulled slowly along x: the face
$ x = L moves at 0.02 m/s (ramped in over 1 ms), the faces x = 0, y = 0 and
$ z = 0 are held normal to themselves by boundary codes. No rate or thermal
$ softening (C = 0, Tm = 1e20): sigma = A + B eps_p^n, eps_p = ln(lambda) - sigma/E.
$ Stretched to about 5 %.
*TIME
$   t_end        sf    dt_min    dt_max
 2.550e-02       0.9       0.0       0.0
*OUTPUT
$  result     ascii
 2.550e-02 2.000e-03
*MAT_JC
"steel"
$      id       rho         E        nu
1, 7800.0, 2.0e11, 0.3
$       A         B         n         C         m        T0        Tm      eps0
3.0e8, 5.0e8, 0.4, 0.0, 1.0, 293.0, 0.0, 0.0
$      Cp         k
452.0, 0.9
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
1.000e-03, 0.02
1.0, 0.02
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
