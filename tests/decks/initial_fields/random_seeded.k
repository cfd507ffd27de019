*KEYWORD
$ Random flaw damage over the volume and at the surface of a 2 x 2 x 2 block
$ of Johnson-Cook hexahedra (R = 1.2 spreads the largest value), seeded by
$ the deck parameter "seed"; the same seed gives the same damage field.
*PARAMETER
seed = 5
*TIME
    1.0e-6       0.5       0.0       0.0
*OUTPUT
    1.0e-3    1.0e-6    1.0e-3
*MAT_JC
"jc steel"
1, 7850.0, 2.1e11, 0.3
2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0
*PART
"block"
1, 1
*INITIAL_DAMAGE_RANDOM
$    type        id         A         B     D_max         R       cid       did
         6         1      40.0       5.0       1.0       1.2         0         0
*INITIAL_DAMAGE_SURFACE_RANDOM
$    type        id         q         m     D_max         R       cid       did
         6         1       0.9       2.0       0.8       0.0         0         1
*NODE
 1, 0.0, 0.0, 0.0
 2, 1.0, 0.0, 0.0
 3, 2.0, 0.0, 0.0
 4, 0.0, 1.0, 0.0
 5, 1.0, 1.0, 0.0
 6, 2.0, 1.0, 0.0
 7, 0.0, 2.0, 0.0
 8, 1.0, 2.0, 0.0
 9, 2.0, 2.0, 0.0
10, 0.0, 0.0, 1.0
11, 1.0, 0.0, 1.0
12, 2.0, 0.0, 1.0
13, 0.0, 1.0, 1.0
14, 1.0, 1.0, 1.0
15, 2.0, 1.0, 1.0
16, 0.0, 2.0, 1.0
17, 1.0, 2.0, 1.0
18, 2.0, 2.0, 1.0
19, 0.0, 0.0, 2.0
20, 1.0, 0.0, 2.0
21, 2.0, 0.0, 2.0
22, 0.0, 1.0, 2.0
23, 1.0, 1.0, 2.0
24, 2.0, 1.0, 2.0
25, 0.0, 2.0, 2.0
26, 1.0, 2.0, 2.0
27, 2.0, 2.0, 2.0
*ELEMENT_SOLID
1, 1,  1,  2,  5,  4, 10, 11, 14, 13
2, 1,  2,  3,  6,  5, 11, 12, 15, 14
3, 1,  4,  5,  8,  7, 13, 14, 17, 16
4, 1,  5,  6,  9,  8, 14, 15, 18, 17
5, 1, 10, 11, 14, 13, 19, 20, 23, 22
6, 1, 11, 12, 15, 14, 20, 21, 24, 23
7, 1, 13, 14, 17, 16, 22, 23, 26, 25
8, 1, 14, 15, 18, 17, 23, 24, 27, 26
*OUTPUT_ELEMENT
4, 1
*OUTPUT_ELEMENT
4, 2
*OUTPUT_ELEMENT
4, 3
*OUTPUT_ELEMENT
4, 4
*OUTPUT_ELEMENT
4, 5
*OUTPUT_ELEMENT
4, 6
*OUTPUT_ELEMENT
4, 7
*OUTPUT_ELEMENT
4, 8
*END
