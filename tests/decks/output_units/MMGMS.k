*KEYWORD
$ A function of time in the MMGMS unit system: its history file names the
$ system's units and the time unit of its abscissa.
*UNIT_SYSTEM
MMGMS
*PARAMETER
sy = 200 "yield", STRESS
*TIME
      0.01       0.0       0.0     0.001
*FUNCTION
         7
2*t+1+0*%sy
*END
