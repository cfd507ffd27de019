*KEYWORD
$ Two clean-up commands of the block's part, one with a title: their echo.
*UNIT_SYSTEM
SI
*TIME
    1.0e-4
*INCLUDE
block432.k
*FRAGMENT_CLEANUP
"small pieces"
7, 0
1, 1.0e-5, 0.01, 2.5
*FRAGMENT_CLEANUP
8, 0
1, 2.0e-5
*END
