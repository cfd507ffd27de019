*KEYWORD
$ Random parameters of a seeded deck: the same values in every run.
*PARAMETER
seed = 4711
a = rnd
b = rnd * 1000
*TIME
      0.01       0.0       0.0     0.001
*END
