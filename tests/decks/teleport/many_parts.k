*KEYWORD
$ A teleport of a part set of 82 parts, more than a command holds.
*TIME
      0.01       0.0       0.0       0.0
*OUTPUT
       1.0    2.5e-4       1.0
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
*PART
"kept"
1, 1
*PART
"stopped"
2, 1
*NODE
1, 0.000, 0.000, 0.000
2, 0.100, 0.000, 0.000
3, 0.100, 0.100, 0.000
4, 0.000, 0.100, 0.000
5, 0.000, 0.000, 0.100
6, 0.100, 0.000, 0.100
7, 0.100, 0.100, 0.100
8, 0.000, 0.100, 0.100
9, 0.500, 0.000, 0.000
10, 0.600, 0.000, 0.000
11, 0.600, 0.100, 0.000
12, 0.500, 0.100, 0.000
13, 0.500, 0.000, 0.100
14, 0.600, 0.000, 0.100
15, 0.600, 0.100, 0.100
16, 0.500, 0.100, 0.100
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 9, 10, 11, 12, 13, 14, 15, 16
*INITIAL_VELOCITY
         6         1       1.0       0.0       0.0
*INITIAL_VELOCITY
         6         2       1.0       0.0       0.0
*PART
"extra 3"
3, 1
*PART
"extra 4"
4, 1
*PART
"extra 5"
5, 1
*PART
"extra 6"
6, 1
*PART
"extra 7"
7, 1
*PART
"extra 8"
8, 1
*PART
"extra 9"
9, 1
*PART
"extra 10"
10, 1
*PART
"extra 11"
11, 1
*PART
"extra 12"
12, 1
*PART
"extra 13"
13, 1
*PART
"extra 14"
14, 1
*PART
"extra 15"
15, 1
*PART
"extra 16"
16, 1
*PART
"extra 17"
17, 1
*PART
"extra 18"
18, 1
*PART
"extra 19"
19, 1
*PART
"extra 20"
20, 1
*PART
"extra 21"
21, 1
*PART
"extra 22"
22, 1
*PART
"extra 23"
23, 1
*PART
"extra 24"
24, 1
*PART
"extra 25"
25, 1
*PART
"extra 26"
26, 1
*PART
"extra 27"
27, 1
*PART
"extra 28"
28, 1
*PART
"extra 29"
29, 1
*PART
"extra 30"
30, 1
*PART
"extra 31"
31, 1
*PART
"extra 32"
32, 1
*PART
"extra 33"
33, 1
*PART
"extra 34"
34, 1
*PART
"extra 35"
35, 1
*PART
"extra 36"
36, 1
*PART
"extra 37"
37, 1
*PART
"extra 38"
38, 1
*PART
"extra 39"
39, 1
*PART
"extra 40"
40, 1
*PART
"extra 41"
41, 1
*PART
"extra 42"
42, 1
*PART
"extra 43"
43, 1
*PART
"extra 44"
44, 1
*PART
"extra 45"
45, 1
*PART
"extra 46"
46, 1
*PART
"extra 47"
47, 1
*PART
"extra 48"
48, 1
*PART
"extra 49"
49, 1
*PART
"extra 50"
50, 1
*PART
"extra 51"
51, 1
*PART
"extra 52"
52, 1
*PART
"extra 53"
53, 1
*PART
"extra 54"
54, 1
*PART
"extra 55"
55, 1
*PART
"extra 56"
56, 1
*PART
"extra 57"
57, 1
*PART
"extra 58"
58, 1
*PART
"extra 59"
59, 1
*PART
"extra 60"
60, 1
*PART
"extra 61"
61, 1
*PART
"extra 62"
62, 1
*PART
"extra 63"
63, 1
*PART
"extra 64"
64, 1
*PART
"extra 65"
65, 1
*PART
"extra 66"
66, 1
*PART
"extra 67"
67, 1
*PART
"extra 68"
68, 1
*PART
"extra 69"
69, 1
*PART
"extra 70"
70, 1
*PART
"extra 71"
71, 1
*PART
"extra 72"
72, 1
*PART
"extra 73"
73, 1
*PART
"extra 74"
74, 1
*PART
"extra 75"
75, 1
*PART
"extra 76"
76, 1
*PART
"extra 77"
77, 1
*PART
"extra 78"
78, 1
*PART
"extra 79"
79, 1
*PART
"extra 80"
80, 1
*PART
"extra 81"
81, 1
*PART
"extra 82"
82, 1
*SET_PART
5
1, 2, 3, 4, 5, 6, 7, 8
9, 10, 11, 12, 13, 14, 15, 16
17, 18, 19, 20, 21, 22, 23, 24
25, 26, 27, 28, 29, 30, 31, 32
33, 34, 35, 36, 37, 38, 39, 40
41, 42, 43, 44, 45, 46, 47, 48
49, 50, 51, 52, 53, 54, 55, 56
57, 58, 59, 60, 61, 62, 63, 64
65, 66, 67, 68, 69, 70, 71, 72
73, 74, 75, 76, 77, 78, 79, 80
81, 82
*BC_TELEPORT
"jump"
         3
$  entity        id      csys      time    repeat  velocity
         7         5         0     0.005         0         1
$      dx        dy        dz        rx        ry        rz        vx        vy        vz
       0.0       0.0       0.5       0.0       0.0       0.0       0.0       0.0       0.0
*SET_NODE
1
1, 9
*OUTPUT_NODE
1, 1
*END
