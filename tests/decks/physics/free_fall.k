*KEYWORD
$ Free fall: a 0.1 m steel cube (one linear hexahedron), nothing but gravity
$ of 9.81 m/s^2 along -z acting on it. Every node must be at z0 - g t^2 / 2
$ (central differences integrate a constant acceleration exactly), with no
$ strain; the kinetic energy is that of the velocity half a step behind, so
$ the energy balance is -m g^2 (t dt - dt^2 / 4) / 2 and nothing more.
*TIME
$   t_end        sf    dt_min    dt_max
      0.02       0.0       0.0       0.0
*OUTPUT
$  result     ascii      dump
      1.0     1.0e-3      1.0
*CURVE
        42
0.0, 9.81
1.0, 9.81
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"block"
1, 1
*NODE
1, 0.0, 0.0, 1.0
2, 0.1, 0.0, 1.0
3, 0.1, 0.1, 1.0
4, 0.0, 0.1, 1.0
5, 0.0, 0.0, 1.1
6, 0.1, 0.0, 1.1
7, 0.1, 0.1, 1.1
8, 0.0, 0.1, 1.1
*SET_NODE
1
1, 2, 3, 4, 5, 6, 7, 8
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*LOAD_GRAVITY
3, 42
*OUTPUT_NODE
1, 1
*OUTPUT_ELEMENT
4, 1
*END
