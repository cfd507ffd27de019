*INCLUDE
missing.k
