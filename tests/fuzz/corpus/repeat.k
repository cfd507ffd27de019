~repeat 3
*TIME
0.1
~end_repeat
