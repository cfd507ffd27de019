*KEYWORD
$ Random surface flaws are drawn only for points of the GLASS material, which
$ this solver does not provide yet: the command is refused by name.
*TIME
    1.0e-6
*PART
"block"
1, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.01, 0.01, 0.00
4, 0.00, 0.01, 0.00
5, 0.00, 0.00, 0.01
6, 0.01, 0.00, 0.01
7, 0.01, 0.01, 0.01
8, 0.00, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*INITIAL_FLAW_SURFACE_RANDOM
$       id
         1
$   entity        id       rho    a_jumbo     a_max  ac_ratio
         6         1     1.0e6    1.0e-4    1.0e-5       0.5
*END
