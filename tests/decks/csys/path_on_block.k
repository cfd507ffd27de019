*KEYWORD
$ A path of three points 0.1 to 0.3 above the top face (z = 1) of a unit
$ cube (length 0.894), laid onto the cube's exterior faces: it lands on the
$ top face, where its length is 0.8.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-5       0.5
*PART
"cube"
1, 1
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
       1       1       1       2       3       4       5       6       7       8
*PATH
        21
                 0.1                 0.5                 1.3
                 0.5                 0.5                 1.1
                 0.9                 0.5                 1.3
*PATH_PROJECT
"across the top"
         4
         6         1        21
*END
