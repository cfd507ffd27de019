*KEYWORD
$ An empty model with a tabulated curve and a function of time: the build
$ stores and reports both, and the run reaches its termination time.
*TIME
      0.01       0.0       0.0     0.001
*CURVE
$      id      sfo      sfa
        42       1.0       1.0
                 0.0                 0.0
                 1.0                 2.0
*FUNCTION
$      id
         7
2*t+1
*END
