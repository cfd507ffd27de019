*KEYWORD
$ A termination time whose expression overflows.
*TIME
0.01, exp(1000), 0.0, 0.001
*END
