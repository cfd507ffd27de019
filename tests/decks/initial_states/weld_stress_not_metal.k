*KEYWORD
$ A residual stress field from a welding simulation is taken only by points
$ of the METAL material: an ELASTIC block (part 1) and a Johnson-Cook block
$ (part 2) whose nodes all carry the stress keep their unstressed state, and
$ with no load they stay at rest.
*TIME
$   t_end        sf    dt_min    dt_max
    2.0e-6       0.5       0.0       0.0
*OUTPUT
$  result     ascii      dump
    1.0e-3    1.0e-6    1.0e-3
*INITIAL_STRESS_WELDSIM
$   factor
       0.0
$     node       sxx       syy       szz       sxy       syz       szx
         1    -1.0e8    -1.0e8    -1.0e8       0.0       0.0       0.0
         2    -1.0e8    -1.0e8    -1.0e8       0.0       0.0       0.0
         3    -1.0e8    -1.0e8    -1.0e8       0.0       0.0       0.0
         4    -1.0e8    -1.0e8    -1.0e8       0.0       0.0       0.0
         5    -1.0e8    -1.0e8    -1.0e8       0.0       0.0       0.0
         6    -1.0e8    -1.0e8    -1.0e8       0.0       0.0       0.0
         7    -1.0e8    -1.0e8    -1.0e8       0.0       0.0       0.0
         8    -1.0e8    -1.0e8    -1.0e8       0.0       0.0       0.0
        11     5.0e7       0.0       0.0     2.0e7       0.0       0.0
        12     5.0e7       0.0       0.0     2.0e7       0.0       0.0
        13     5.0e7       0.0       0.0     2.0e7       0.0       0.0
        14     5.0e7       0.0       0.0     2.0e7       0.0       0.0
        15     5.0e7       0.0       0.0     2.0e7       0.0       0.0
        16     5.0e7       0.0       0.0     2.0e7       0.0       0.0
        17     5.0e7       0.0       0.0     2.0e7       0.0       0.0
        18     5.0e7       0.0       0.0     2.0e7       0.0       0.0
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*MAT_JC
"jc steel"
2, 7850.0, 2.1e11, 0.3
2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0
*PART
"elastic block"
1, 1
*PART
"jc block"
2, 2
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.01, 0.01, 0.00
4, 0.00, 0.01, 0.00
5, 0.00, 0.00, 0.01
6, 0.01, 0.00, 0.01
7, 0.01, 0.01, 0.01
8, 0.00, 0.01, 0.01
11, 0.03, 0.00, 0.00
12, 0.04, 0.00, 0.00
13, 0.04, 0.01, 0.00
14, 0.03, 0.01, 0.00
15, 0.03, 0.00, 0.01
16, 0.04, 0.00, 0.01
17, 0.04, 0.01, 0.01
18, 0.03, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
*OUTPUT_ELEMENT
$ entity        id
         4         1
         4         2
*END
