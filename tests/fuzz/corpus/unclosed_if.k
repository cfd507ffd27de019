~if 1
*TIME
0.1
