*KEYWORD
$ Two coincident steel hexahedra of 10 mm edge, quarter-symmetric blocks
$ (faces x = 0, y = 0, z = 0 held normal to themselves) that do not touch
$ each other. Part 1 starts under a hydrostatic compression of 100 MPa;
$ REMAP carries its stress, history and kinematic tensors onto part 2. Both
$ spring back alike: K = 1.75e11 Pa, strain -100e6 / (3 K) = -1.9048e-4,
$ the free corners reaching 2 x 1.9048e-4 x 0.01 = 3.8095e-6 m at the half
$ period 2.7e-6 s.
*TIME
$   t_end        sf    dt_min    dt_max
    4.0e-6      0.05       0.0       0.0
*OUTPUT
$  result     ascii      dump
    1.0e-3    2.0e-8    1.0e-3
*FUNCTION
$      id
         1
-100.0e6 + 0.0*x
*INITIAL_STRESS_FUNCTION
$   entity        id       sxx       syy       szz       sxy       syz       szx
         6         1         1         1         1         0         0         0
         0
*REMAP
$       id
         1
$   source    target      velo    stress   history   tensors             axis
         1         2         0         1         1         1         0         0
*PART
"old mesh"
1, 1
*PART
"new mesh"
2, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*NODE
1, 0.00, 0.00, 0.00, 7
2, 0.01, 0.00, 0.00, 5
3, 0.01, 0.01, 0.00, 3
4, 0.00, 0.01, 0.00, 6
5, 0.00, 0.00, 0.01, 4
6, 0.01, 0.00, 0.01, 2
7, 0.01, 0.01, 0.01, 0
8, 0.00, 0.01, 0.01, 1
11, 0.00, 0.00, 0.00, 7
12, 0.01, 0.00, 0.00, 5
13, 0.01, 0.01, 0.00, 3
14, 0.00, 0.01, 0.00, 6
15, 0.00, 0.00, 0.01, 4
16, 0.01, 0.00, 0.01, 2
17, 0.01, 0.01, 0.01, 0
18, 0.00, 0.01, 0.01, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
*OUTPUT_NODE
$ type        id
     0         7
     0        17
*OUTPUT_ELEMENT
4, 1
4, 2
*END
