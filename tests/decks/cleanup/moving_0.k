*KEYWORD
$ The clean-up function 5000 t - x + 0.5 is positive at the centres x < 5000 t
$ + 0.5: with repeat 1 the columns of the block go one after another (x =
$ 0.5 at the end of the first cycle, t = 1.43976e-4, then 1.5, 2.5 and 3.5 at
$ the ends of cycles 2, 3 and 5); with repeat 0 only the first column goes.
*TIME
    1.0e-3
*INCLUDE
block432.k
*CURVE
7
0.0, 1.0
1.0, 1.0
*FUNCTION
8
5000.0*t-x+0.5
*CLEANUP_ELEMENT
"moving"
3
6, 1, 7, 8, 0
*END
