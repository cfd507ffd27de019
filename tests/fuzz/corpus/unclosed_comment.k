*TIME
0.01, 0, 0, 0.001
{ kept aside
*OUTPUT
0.001
