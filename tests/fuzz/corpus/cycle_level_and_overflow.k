*KEYWORD
*REPEAT_CYCLE             0         1
*TIME
1e400, 0, 0, [1e308*10]
