*KEYWORD
$ A block read twice: once here and once through an include that moves it by
$ 5 along x and offsets its node, element and part IDs by 100, 1000 and 10.
$ A box around the moved copy selects its first element for the part change;
$ it holds that element (8 corners, 6 faces) and the five nodes that the
$ quadratic second element adds on their shared face.
*TIME
0.01
*PART
"Base"
1, 0
*PART
"Target"
20, 0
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
*INCLUDE
include_block.k
0, 0, 0, 100, 1000, 10
0, 0, 0, 5.0, 0, 0
*GEOMETRY_BOX
"around the first moved element"
         1         0
4.5, -1.0, -1.0, 6.2, 2.0, 2.0
*CHANGE_PART_ID
"into the target"
         1
        11        20         1
*CHANGE_P-ORDER
"included part"
         6        11         2         0
*END
