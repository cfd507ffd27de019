*KEYWORD
$ The record end marker as a list value.
*TIME
0.01
*SET_NODE
"marked"
         3
         1    -14378         2
*END
