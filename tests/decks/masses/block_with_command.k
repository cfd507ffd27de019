*KEYWORD
$ A steel block of two linear hexahedra with edges of 0.125 m: mass
$ 8000 * 2 * 0.125^3 = 31.25, centre of gravity (0.125, 0.0625, 0.0625).
$ The command under test is read from command.k.
*TIME
$   t_end        sf
    1.0e-6       0.5
*PART
"block"
$     pid       mid       eos     thick    smooth  erode_dt  erode_eps   vol_eps  particles    radius      life
         1         1         0       0.0      30.0    1.0e-8       0.5       0.0       0.0     0.002       0.0
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 0.125, 0.0, 0.0
3, 0.25, 0.0, 0.0
4, 0.0, 0.125, 0.0
5, 0.125, 0.125, 0.0
6, 0.25, 0.125, 0.0
7, 0.0, 0.0, 0.125
8, 0.125, 0.0, 0.125
9, 0.25, 0.0, 0.125
10, 0.0, 0.125, 0.125
11, 0.125, 0.125, 0.125
12, 0.25, 0.125, 0.125
*ELEMENT_SOLID
1, 1, 1, 2, 5, 4, 7, 8, 11, 10
2, 1, 2, 3, 6, 5, 8, 9, 12, 11
*INCLUDE
command.k
*END
