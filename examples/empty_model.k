*KEYWORD
$ The smallest deck: no nodes and no elements. The run advances the empty
$ model in ten steps of 1e-3 to the termination time 0.01.
*TIME
$   t_end        sf    dt_min    dt_max
      0.01       0.0       0.0     0.001
*END
