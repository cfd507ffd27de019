*KEYWORD
$ The termination time is not a multiple of the step: the last step is shortened.
*TIME
0.0105, 0.0, 0.0, 1.0e-3
*END
