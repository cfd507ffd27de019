*KEYWORD
$ MAT_BATTERY cell: simple shear, the top face moves along x at gamma-dot 10 /s, every node held in y and z
*TIME
$   t_end        sf    dt_min    dt_max
2.0e-3, 0.0, 0.0, 0.0
*OUTPUT
$  result     ascii      dump
1.0, 2.0e-5, 1.0
$ Velocity ramp of the driven faces, and a zero curve for the held ones.
*CURVE
42
0.0, 0.0
1.0e-4, 1.0
1.0, 1.0
*CURVE
43
0.0, 0.0
1.0, 0.0
$ Hardening: yield stress against plastic strain.
*CURVE
7
0.0, 300.0e6
0.02, 400.0e6
0.1, 450.0e6
1.0, 500.0e6
$ Heat capacity 450, 90 % of the plastic work to heat, reference 293 K; no
$ initial temperature: the cell starts at 293 K.
*PROP_THERMAL
5, 0.0, 450.0, 0.0, 0.9, 293.0, 0.0, 1
*MAT_BATTERY
$   id    rho      E     nu    dmg  therm
1, 7850.0, 2.0e11, 0.3, 0, 5, 0
$ lcid  T_trig  epsp_trig  enrg_th  enrg_gas  mass_gas  t_release
7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
*PART
"cube"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
*BC_MOTION
         0         1
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         2
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         3
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         4
         1         1        43       1.0
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         5
         1         1        42       0.1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         6
         1         1        42       0.1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         7
         1         1        42       0.1
         1         2        43       1.0
         1         3        43       1.0
*BC_MOTION
         0         8
         1         1        42       0.1
         1         2        43       1.0
         1         3        43       1.0
*OUTPUT_ELEMENT
4, 1
*END
