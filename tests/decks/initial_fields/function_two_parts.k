*KEYWORD
$ The constant function 0.3 as the damage of part 2 of two stacked
$ Johnson-Cook blocks: every point of element 2 starts with damage 0.3,
$ element 1 with none.
*INCLUDE
two_blocks.k
*FUNCTION
         4
0.3
*INITIAL_DAMAGE_FUNCTION
$    type        id       fid       did
         6         2         4         0
*END
