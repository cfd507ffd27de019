~secret
*TIME
0.1
~end_secret
~end_secret
~conceal
*OUTPUT
1
