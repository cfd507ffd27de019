*KEYWORD
$ Run A: element (i, j, k) of part 1 starts with damage 0.01 (i - 1) +
$ 0.1 (j - 1) + 0.3 (k - 1); element 24 is removed by a clean-up in the first
$ cycle. At the end the damage of part 1 is written on the grid of the
$ elements, the corners given in reverse order.
*TIME
    3.0e-4
*INCLUDE
block432_hole.k
*FUNCTION
4
0.01*floor(x)+0.1*floor(y)+0.3*floor(z)
*INITIAL_DAMAGE_FUNCTION
         6         1         4         0
*CURVE
7
0.0, 1.0
1.0, 1.0
*FUNCTION
8
min(min(x-3.0,y-2.0),z-1.0)
*CLEANUP_ELEMENT
"corner"
3
6, 1, 7, 8, 0
*OUTPUT_DAMAGE_MAP
"damage of the block"
7
1, 4, 3, 2, 0
4.0, 3.0, 2.0, 0.0, 0.0, 0.0
*END
