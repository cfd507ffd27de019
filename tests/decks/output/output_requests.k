*KEYWORD
$ An empty model that asks for result frames every 1e-3 and restart dumps
$ every 5e-3: dump 1 past 5e-3, dump 2 at the end, each with its archive.
*TIME
      0.01       0.0       0.0     0.001
*OUTPUT
$  result     ascii      dump
    1.0e-3    1.0e-3    5.0e-3
*END
