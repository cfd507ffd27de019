*KEYWORD
$ p + 10 epsp on three uniform points of p from 0 to 2 and four logarithmic
$ points of epsp from 0 to 1.4 (at 0, 0.2, 0.6 and 1.4).
*TIME
0.001
*FUNCTION
6
p+10.0*epsp
*FUNCTION_DISCRETIZE
"two dimensions"
4, 6
"p", 0.0, 2.0, 3, 0
"epsp", 0.0, 1.4, 4, 1
*END
