*KEYWORD
$ A function of time without a unit system: the history file says so and the
$ parameter listing knows no unit.
*PARAMETER
sy = 200 "yield", STRESS
*TIME
      0.01       0.0       0.0     0.001
*FUNCTION
         7
2*t+1+0*%sy
*END
