*KEYWORD
$ An empty model with two tables, one of them with text cells: the build
$ stores and reports both, and the run reaches its termination time.
*TIME
      0.01       0.0       0.0     0.001
*TABLE
$      id  columns
         1         3
$ x + y over x, y in {0, 1}
0, 0, 1
0, 0, 1
1, 1, 2
*TABLE
"Materials"
2, 3
1.5, "steel", 3
$ a comment between the rows
4, 5, "iron"
*FUNCTION
$      id
         7
table_fcn(1, 0.5, 0.5, 0)
*END
