*KEYWORD
$ p + 2 epsp + 3 dmg + 4 rate on two points of each variable.
*TIME
0.001
*FUNCTION
7
p+2.0*epsp+3.0*dmg+4.0*rate
*FUNCTION_DISCRETIZE
"four dimensions"
12, 7
"p", 0.0, 1.0, 2, 0
"epsp", 0.0, 0.5, 2, 0
"dmg", 0.2, 0.6, 2, 0
"rate", 10.0, 20.0, 2, 0
*END
