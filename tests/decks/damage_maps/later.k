*KEYWORD
$ A map with the values 0, 0, 0.1 and 0.5 along x acts once, in the first
$ cycle whose time reaches 2.5e-4 (cycles start at multiples of
$ 1.43976e-4: the third). The clean-up that repeats removes the column whose
$ mean damage then exceeds 0.2, at the end of that cycle; the column with
$ 0.1 keeps that damage to the end.
*TIME
    7.0e-4
*INCLUDE
block432.k
*MAP
"along x"
        12         4         1         1
       0.0       0.0       0.1       0.5
*INITIAL_DAMAGE_MAP
"later"
3
         6         1        12         0    2.5e-4       0.0       0.0       0.0       0.0
       0.0       0.0       0.0       4.0       3.0       2.0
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
6, 1, 7, 8, 1
*OUTPUT_ELEMENT
4, 3
*END
