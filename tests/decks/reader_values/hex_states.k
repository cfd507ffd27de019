*KEYWORD
$ One elastic unit cube (1 m, 7850 kg/m^3) in fixed columns: a point state
$ with an internal energy of 7.5 J and gravity along z named by its word.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-5       0.0       0.0    1.0e-6
*OUTPUT
$  result     ascii
    1.0e-5    1.0e-6
*CURVE
        42       1.0       1.0
                 0.0                9.81
                 1.0                9.81
*MAT_ELASTIC
$   id       rho         E        nu
         1    7850.0   2.1e+11       0.3
*PART
"cube"
         1         1
*NODE
$ id                  x               y               z
       1             0.0             0.0             0.0
       2             1.0             0.0             0.0
       3             1.0             1.0             0.0
       4             0.0             1.0             0.0
       5             0.0             0.0             1.0
       6             1.0             0.0             1.0
       7             1.0             1.0             1.0
       8             0.0             1.0             1.0
*ELEMENT_SOLID
$ eid     pid      n1      n2      n3      n4      n5      n6      n7      n8
       1       1       1       2       3       4       5       6       7       8
*INITIAL_STATE
$  element     class     point
         1         2         1         1           0.125         0
             1.0             0.0             0.0
             0.0             1.0             0.0
             0.0             0.0             1.0
        0.0         0.0         0.0         0.0         0.0         0.0
        0.0         0.0         0.0         0.0         0.0         0.0
       0.0       0.0       0.0       0.0       0.0       0.0       0.0       0.0
       0.0       0.0       0.0       0.0       0.0       0.0       0.0       0.0
       0.0       0.0       0.0       0.0       0.0       0.0       0.0       7.5
*LOAD_GRAVITY
"down"
         Z        42         0         0      -1.0
*END
