*KEYWORD
$ A termination function ends the run at 1e20: node curves sampled every
$ 0.25 over the whole run cannot be held.
*TIME
fcn(7), 0.9, 0.0, 0.001
*FUNCTION
         7
t-0.005
*OUTPUT
       0.1      0.25
*NODE
1, 0.0, 0.0, 0.0
*OUTPUT_NODE
0, 1, 2
*END
