*KEYWORD
$ A parameter whose expression overflows, then NaN from it.
*PARAMETER
big = 1e308*10*0
*TIME
      0.01       0.0       0.0     0.001
*END
