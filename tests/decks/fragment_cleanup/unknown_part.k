*KEYWORD
$ A clean-up command naming a part the model does not have.
*UNIT_SYSTEM
SI
*TIME
    1.0e-4
*INCLUDE
block432.k
*FRAGMENT_CLEANUP
"small pieces"
7, 0
99, 1.0e-5, 0.01, 2.5
*END
