*KEYWORD
$ One steel hexahedron of 10 mm edge, a quarter-symmetric block (the faces
$ x = 0, y = 0 and z = 0 held normal to themselves), starts under a
$ hydrostatic compression of 100 MPa given by INITIAL_STRESS_FUNCTION and is
$ free on its other faces. K = E / (3 (1 - 2 nu)) = 1.75e11 Pa, so the
$ stress belongs to a strain of -100e6 / (3 K) = -1.9048e-4 in each
$ direction: the block springs back and oscillates in its dilatation mode
$ about that strain, its corner reaching 2 x 1.9048e-4 x 0.01 = 3.8095e-6 m
$ at the half period 2.7e-6 s.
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
*PART
"block"
1, 1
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
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*OUTPUT_NODE
$ type        id
     0         7
*OUTPUT_ELEMENT
4, 1
*END
