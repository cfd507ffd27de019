*KEYWORD
$ Without *OUTPUT the intervals follow the same span.
*TIME
      0.01       0.0       0.0     0.001       0.0     0.002
*END
