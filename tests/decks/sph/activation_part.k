*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
*MAT_ELASTIC
"steel"
1, 7800.0, 2.0e11, 0.3
*PART
"a"
5, 1
*GEOMETRY_BOX
"a"
5, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
$ An activation of part 5 names the row's geometry ID 5: only geometries
$ switch SPH particles.
*ACTIVATE_ELEMENT
1, 6, 5, 1.0e-4, 2.0e-4
*SPH
0, 0, 0.0, 0.0, 0.0, 0.0, 1006
5, 5, 0.25, 0.25, 0.25, 0.1, 0.0, 0.2
*END
