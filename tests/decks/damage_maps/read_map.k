*KEYWORD
$ Run B: the map written by run A, applied at time 0 to part 1 of the same
$ mesh with scale 1.5: every point of element (i, j, k) carries 1.5 times
$ its cell's value, element 24 (cell value -1) is removed at the start and
$ element 6 (part 2) is left alone.
*TIME
    3.0e-4
*INCLUDE
block432_hole.k
*INCLUDE
damage_map7.k
*INITIAL_DAMAGE_MAP
"from run A"
3
         6         1         7         0       0.0       0.0       0.0       0.0       1.5
       0.0       0.0       0.0       4.0       3.0       2.0
*OUTPUT_ELEMENT
4, 2
*OUTPUT_ELEMENT
4, 6
*OUTPUT_ELEMENT
4, 23
*END
