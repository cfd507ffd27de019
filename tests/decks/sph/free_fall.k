*KEYWORD
$ A block of water falls freely under gravity: its centre of gravity in
$ part.out follows z0 - g t^2 / 2 and its momentum is its mass times its
$ velocity.
*UNIT_SYSTEM
SI
*TIME
0.1
*OUTPUT
0.05, 0.005, 0.0
*MAT_FLUID
"water"
1, 800.0, 3.2e+05, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*GEOMETRY_BOX
"block"
1, 0
0, 0, 0.5, 0.1, 0.04, 0.6
*CURVE
        42       1.0       1.0
    0.0000000000e+00    9.8100000000e+00
    1.0000000000e+03    9.8100000000e+00
*LOAD_GRAVITY
3, 42
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 101
1, 1, 0.01, 0.01, 0.01, 0.1, 0.0, 0.0
*SPH_DOMAIN
-0.5, 0.0, -0.5, 0.6, 0.04, 1.0
0, 1, 0, 0, 1, 0
*END
