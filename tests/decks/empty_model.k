*KEYWORD
$ An empty model: no nodes, no elements; ten steps of 1e-3 to t = 0.01.
*TIME
$   t_end        sf    dt_min    dt_max
      0.01       0.0       0.0     0.001
*END
