*KEYWORD
$ The record end marker as a list value.
*TIME
0.01
*SET_GEOMETRY
"marked"
         3         0
         1    -14378         2
*END
