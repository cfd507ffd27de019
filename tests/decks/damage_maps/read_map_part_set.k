*KEYWORD
$ Run B on the part set {1, 2}: element 6 of part 2 now lies in a cell of
$ value -1 too and is removed with element 24; element 2 carries 0.015.
*TIME
    3.0e-4
*INCLUDE
block432_hole.k
*INCLUDE
damage_map7.k
*SET_PART
4
1, 2
*INITIAL_DAMAGE_MAP
"from run A"
3
         7         4         7         0       0.0       0.0       0.0       0.0       1.5
       0.0       0.0       0.0       4.0       3.0       2.0
*OUTPUT_ELEMENT
4, 2
*END
