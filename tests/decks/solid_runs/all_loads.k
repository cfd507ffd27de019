*KEYWORD
$ Two elastic hexahedra with every load and output command the build runs:
$ the face x = 0 is held by BC_MOTION, the free end is pushed by a nodal
$ force, gravity pulls along -z and the block starts with a velocity.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-4       0.9       0.0       0.0
*OUTPUT
$  result     ascii
    1.0e-4    2.0e-5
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
1, 4, 7, 10
*BC_MOTION
$  entity        id     trans
         1         1         7
*LOAD_FORCE
$  entity        id       dir     curve     scale
         0        12         3        42     100.0
*LOAD_GRAVITY
$     dir     curve   addmass      csys     scale
         3        42         0         0      9.81
*INITIAL_VELOCITY
$    type        id       vx0       vy0       vz0
         6         1       0.0       1.0       0.0
*OUTPUT_NODE
         0        12
*END
