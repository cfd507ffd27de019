*KEYWORD
$ The elements whose centre lies at x > 2 are removed in the first cycle in
$ which the trigger is positive (the trigger is 0 up to t = 2e-4; cycles end
$ at multiples of 1.43976e-4), each once although the command repeats.
*TIME
    1.0e-3
*INCLUDE
block432.k
*CURVE
7
0.0, 0.0
2.0e-4, 0.0
2.0001e-4, 1.0
1.0, 1.0
*FUNCTION
8
x-2.0
*CLEANUP_ELEMENT
"slab"
5
6, 1, 7, 8, 1
*END
