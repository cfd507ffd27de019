*KEYWORD
$ A part sensor of a part the model does not have.
*TIME
$   t_end        sf
    1.0e-6      0.5
*OUTPUT
$  result     ascii      dump
    1.0e-3    1.0e-3    1.0e-3
*FUNCTION
         1
1.0e8 + 0.0*x
*FUNCTION
         2
1.0e8*(1.0 + H(x - 0.11))
*INITIAL_STRESS_FUNCTION
$   entity        id       sxx       syy       szz       sxy       syz       szx
         6         1         1         0         0         0         0         0
         0
*INITIAL_STRESS_FUNCTION
         6         2         2         0         0         0         0         0
         0
*PART
"one"
1, 1
*PART
"two"
2, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.01, 0.01, 0.00
4, 0.00, 0.01, 0.00
5, 0.00, 0.00, 0.01
6, 0.01, 0.00, 0.01
7, 0.01, 0.01, 0.01
8, 0.00, 0.01, 0.01
11, 0.10, 0.00, 0.00
12, 0.11, 0.00, 0.00
13, 0.11, 0.01, 0.00
14, 0.10, 0.01, 0.00
15, 0.10, 0.00, 0.01
16, 0.11, 0.00, 0.01
17, 0.11, 0.01, 0.01
18, 0.10, 0.01, 0.01
19, 0.13, 0.00, 0.00
20, 0.13, 0.01, 0.00
21, 0.13, 0.00, 0.01
22, 0.13, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
3, 2, 12, 19, 20, 13, 16, 21, 22, 17
*OUTPUT_SENSOR
5, 1, 0.005, 0.005, 0.005
*OUTPUT_SENSOR_PART
"part one"
11, 1
*OUTPUT_SENSOR_PART
12, 9
*END
