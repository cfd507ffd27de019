*KEYWORD
*TIME
      0.01       0.0       0.0     0.001
*SMP
         2
*SMP
         3
*END
