*KEYWORD
$ A card field read once cannot depend on the point (x).
*TIME
0.01, x*2, 0.0, 0.001
*END
