*KEYWORD
*TIME
      0.01       0.0       0.0     0.001
{ cards set aside for later
*OUTPUT
0.001
