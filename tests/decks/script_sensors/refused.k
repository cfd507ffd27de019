*KEYWORD
$ A script sensor waits for the script engine: the command is refused by
$ name before the build and no history file is written.
*TIME
    1.0e-4       0.5
*PART
"block"
1, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 0.1, 0.0, 0.0
3, 0.1, 0.1, 0.0
4, 0.0, 0.1, 0.0
5, 0.0, 0.0, 0.1
6, 0.1, 0.0, 0.1
7, 0.1, 0.1, 0.1
8, 0.0, 0.1, 0.1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*OUTPUT_SENSOR
5, 1, 0.05, 0.05, 0.05
*OUTPUT_SENSOR_EXTENDED
"probe"
         7
         5         5       0.0
state
*END
