*KEYWORD
*UNIT_SYSTEM
SI
*TIME
1.0e-3
$ The water-entry step has no particles and no solver yet: refused by name.
*SPH_WATER_ENTRY_LAB
0, 0, 0.0, 0.0, 0.0, 0.0, 0.0
*END
