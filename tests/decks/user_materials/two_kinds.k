*KEYWORD
$ Two unit cubes pulled apart along x at one face: the first of a compiled
$ user material (the elastic law of the test library, type 10), the second
$ of a Python user material with the same law (type 15). Young's modulus and
$ Poisson's ratio of the cards (2e11, 0.25) are those of lambda = mu = 8e10.
*TIME
2.0e-5
*OUTPUT
$  result     ascii      dump
    1.0e-3    2.5e-6    1.0e-5
*SCRIPT_PYTHON
umat.py
*MAT_USER_1
10, 7850.0, 2.0e11, 0.25, 0.0, 0.0, 0.0
8.0e10, 8.0e10, @FAIL@, @STIFF@, @DAMAGE@, 0.0, 0.0, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*MAT_USER_PYTHON_1
umat
15, 7850.0, 2.0e11, 0.25, 0.0, 0.0, 0.0
8.0e10, 8.0e10, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*PART
"compiled"
1, 10
*PART
"python"
2, 15
*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
11, 0.0, 0.0, 0.05
12, 0.01, 0.0, 0.05
13, 0.01, 0.01, 0.05
14, 0.0, 0.01, 0.05
15, 0.0, 0.0, 0.06
16, 0.01, 0.0, 0.06
17, 0.01, 0.01, 0.06
18, 0.0, 0.01, 0.06
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
*SET_NODE
2
2, 3, 6, 7, 12, 13, 16, 17
*INITIAL_VELOCITY
1, 2, 10.0, 0.0, 0.0
@EXTRA@*END
