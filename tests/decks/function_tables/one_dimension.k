*KEYWORD
$ 2 p + 1 on five uniform points of p from 0 to 4.
*TIME
0.001
*FUNCTION
5
2.0*p+1.0
*FUNCTION_DISCRETIZE
"one dimension"
3, 5
"p", 0.0, 4.0, 5, 0
*END
