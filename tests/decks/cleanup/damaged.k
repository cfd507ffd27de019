*KEYWORD
$ The elements of the column x = 3 .. 4 start with damage 0.3 (the others
$ with 0); the clean-up removes those whose mean damage is above 0.2, in
$ the first cycle. Repeat 0: the command never acts again.
*TIME
    1.0e-3
*INCLUDE
block432.k
*FUNCTION
4
0.15*(1+sign(x-3.0))
*INITIAL_DAMAGE_FUNCTION
         6         1         4         0
*CURVE
7
0.0, 1.0
1.0, 1.0
*FUNCTION
8
dmg-0.2
*CLEANUP_ELEMENT
"damaged"
6
6, 1, 7, 8, 0
*END
