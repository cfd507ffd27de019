*KEYWORD
$ A stiff elastic cube of side 0.01 spinning freely about z at 100 rad/s.
$ A node system on three of its corners turns with it; a second, fixed
$ system stays as given. Only the node system writes its motion curves.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-3       0.5       0.0       0.0
*OUTPUT
$  result     ascii      dump
    1.0e-3    1.0e-4    1.0e-3
*PART
"cube"
1, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*NODE
1, -0.005, -0.005, 0.000
2,  0.005, -0.005, 0.000
3,  0.005,  0.005, 0.000
4, -0.005,  0.005, 0.000
5, -0.005, -0.005, 0.010
6,  0.005, -0.005, 0.010
7,  0.005,  0.005, 0.010
8, -0.005,  0.005, 0.010
*ELEMENT_SOLID
       1       1       1       2       3       4       5       6       7       8
*INITIAL_VELOCITY
$    type        id       vx0       vy0       vz0    spin_x    spin_y    spin_z
         6         1       0.0       0.0       0.0       0.0       0.0     100.0
*COORDINATE_SYSTEM_FIXED
"fixed frame"
        11       0.0       0.0       0.0
       1.0       1.0       0.0       0.0       1.0       0.0
*COORDINATE_SYSTEM_NODE
"spinning frame"
        12         1         2         4         0         1
*END
