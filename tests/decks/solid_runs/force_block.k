*KEYWORD
$ A free elastic block of two hexahedra, 20 x 10 x 10 mm, rho = 7800, so
$ M = 0.0156 kg. "push" spreads 1.56 N along x over all its nodes by mass:
$ every node moves as the whole block, x = F t^2 / (2 M) = 50 t^2, and the
$ work is F^2 t^2 / (2 M) = 78 t^2. The second command (no title) starts
$ after the end of the run: its row stays zero.
$ Both hexahedra have a free face of four corners of their own; at the
$ default step factor they must keep still against each other.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-3       0.9       0.0       0.0
*OUTPUT
$  result     ascii
    1.0e-3    1.0e-4
*CURVE
        42
0.0, 1.0
1.0, 1.0
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*PART
"block"
1, 1
*NODE
       1 0.000000000e+00 0.000000000e+00 0.000000000e+00         0
       2 1.000000000e-02 0.000000000e+00 0.000000000e+00         0
       3 2.000000000e-02 0.000000000e+00 0.000000000e+00         0
       4 0.000000000e+00 1.000000000e-02 0.000000000e+00         0
       5 1.000000000e-02 1.000000000e-02 0.000000000e+00         0
       6 2.000000000e-02 1.000000000e-02 0.000000000e+00         0
       7 0.000000000e+00 0.000000000e+00 1.000000000e-02         0
       8 1.000000000e-02 0.000000000e+00 1.000000000e-02         0
       9 2.000000000e-02 0.000000000e+00 1.000000000e-02         0
      10 0.000000000e+00 1.000000000e-02 1.000000000e-02         0
      11 1.000000000e-02 1.000000000e-02 1.000000000e-02         0
      12 2.000000000e-02 1.000000000e-02 1.000000000e-02         0
*ELEMENT_SOLID
       1       1       1       2       5       4       7       8      11      10
       2       1       2       3       6       5       8       9      12      11
*SET_NODE
1
1, 2, 3, 4, 5, 6, 7, 8
9, 10, 11, 12
*LOAD_FORCE
"push"
$  entity        id       dir     curve     scale      csys     start       end
         1         1         1        42      1.56         0       0.0       0.0
*LOAD_FORCE
         1         1         2        42       5.0         0       1.0       0.0
*OUTPUT_NODE
         0         1
         0        12
*END
