*KEYWORD
$ Runs far longer than any test waits: ended by steering.
*TIME
1.0e6, 0.0, 0.0, 1.0e-3
*OUTPUT
1.0e5, 1.0e5, 0.0
*END
