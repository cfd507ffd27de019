*TIME
~if 1 > 2
0.1
~elif 2 > 1
0.2
~else
0.3
~end_if
~if 0
~if 1
~end_if
~end_if
