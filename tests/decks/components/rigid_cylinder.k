*KEYWORD
$ A generated sphere and half cylinder of one elastic part fall at 40 m/s onto
$ an element-free cylinder, the only body of a free rigid part (no node), which
$ the contact drives down.
*UNIT_SYSTEM
SI
*TIME
2.0e-4, 0.9
*OUTPUT
2.0e-5, 2.0e-6
*MAT_ELASTIC
"steel"
1, 7850.0, 2.1e11, 0.3
*MAT_RIGID
2, 7850.0, 2.1e11, 0.3
*PART
"ball"
1, 1
*PART
"post"
2, 2
*CONTACT
"self"
         1         0         0
         6         1         6         1       0.0       0.0
         0       0.0         0         0
         0         0         0       0.0         0         2
*INITIAL_VELOCITY
         6         1       0.0     -40.0       0.0
*COMPONENT_SPHERE
"ball"
1, 1, 2, 0, 0, 0
0.0, 0.0132, 0.0, 0.003
*COMPONENT_CYLINDER
"half bar"
3, 1, 2, 4, 0, 1
0.03, 0.0132, 0.0, 0.03, 0.0132, 0.01, 0.003, 0
*COMPONENT_CYLINDER
"post"
2, 2, 0, 0, 0, 0
-0.02, 0.0, 0.0, 0.06, 0.0, 0.0, 0.01, 0
*END
