*KEYWORD
$ A free steel cube of 0.1 m (2 x 2 x 2 linear hexahedra) spinning at
$ 100 rad/s about the z-axis through its centre, with a pressure of 1e5 Pa
$ on its face x = 0.1 m from the start. The pressure follows the face as it
$ turns: the force -p A n(t) with n = (cos wt, sin wt, 0) gives the momentum
$ -p A (sin wt, 1 - cos wt) / w; through the centre, it leaves the spin.
$ The run covers a quarter turn.
*UNIT_SYSTEM
1
*TIME
$   t_end        sf    dt_min    dt_max
   1.6e-2       0.0       0.0       0.0
*OUTPUT
$  result     ascii      dump
      1.0    4.0e-4       1.0
*CURVE
        42
0.0, 1.0e5
1.0, 1.0e5
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*PART
"cube"
1, 1
*NODE
1, 0.0000, 0.0000, 0.0000
2, 0.0500, 0.0000, 0.0000
3, 0.1000, 0.0000, 0.0000
4, 0.0000, 0.0500, 0.0000
5, 0.0500, 0.0500, 0.0000
6, 0.1000, 0.0500, 0.0000
7, 0.0000, 0.1000, 0.0000
8, 0.0500, 0.1000, 0.0000
9, 0.1000, 0.1000, 0.0000
10, 0.0000, 0.0000, 0.0500
11, 0.0500, 0.0000, 0.0500
12, 0.1000, 0.0000, 0.0500
13, 0.0000, 0.0500, 0.0500
14, 0.0500, 0.0500, 0.0500
15, 0.1000, 0.0500, 0.0500
16, 0.0000, 0.1000, 0.0500
17, 0.0500, 0.1000, 0.0500
18, 0.1000, 0.1000, 0.0500
19, 0.0000, 0.0000, 0.1000
20, 0.0500, 0.0000, 0.1000
21, 0.1000, 0.0000, 0.1000
22, 0.0000, 0.0500, 0.1000
23, 0.0500, 0.0500, 0.1000
24, 0.1000, 0.0500, 0.1000
25, 0.0000, 0.1000, 0.1000
26, 0.0500, 0.1000, 0.1000
27, 0.1000, 0.1000, 0.1000
*ELEMENT_SOLID
1, 1, 1, 2, 5, 4, 10, 11, 14, 13
2, 1, 2, 3, 6, 5, 11, 12, 15, 14
3, 1, 4, 5, 8, 7, 13, 14, 17, 16
4, 1, 5, 6, 9, 8, 14, 15, 18, 17
5, 1, 10, 11, 14, 13, 19, 20, 23, 22
6, 1, 11, 12, 15, 14, 20, 21, 24, 23
7, 1, 13, 14, 17, 16, 22, 23, 26, 25
8, 1, 14, 15, 18, 17, 23, 24, 27, 26
*SET_FACE
5
3, 6, 15, 12
6, 9, 18, 15
12, 15, 24, 21
15, 18, 27, 24
*LOAD_PRESSURE
"side"
$    type        id     curve     scale     start       end    shadow
         3         5        42
*INITIAL_VELOCITY
$    type        id       vx0       vy0       vz0        wx        wy        wz
         6         1       0.0       0.0       0.0       0.0       0.0     100.0
$      x0        y0        z0    dvx/dx    dvy/dy    dvz/dz
      0.05      0.05      0.05       0.0       0.0       0.0
*END
