{
~if 1 < 2
}
*TIME
0.01, 0, 0, 0.001xyz
~end_if
*TABLE
1, 2
1, ALLOY
