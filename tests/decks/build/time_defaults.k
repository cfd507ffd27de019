*KEYWORD
$ Scale factor, maximum step and mass scaling limit left 0 take their defaults;
$ the output intervals left 0 follow the span from start to termination time.
*TIME
      0.01       0.0       0.0       0.0       0.0     0.002
*OUTPUT
       0.0       0.0
*END
