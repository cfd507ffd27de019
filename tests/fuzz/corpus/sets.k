*SET_NODE
"set"
7
1, 2, 3
4..9
*REPEAT_CYCLE      2         5
10
*SET_PART
8
1, 2
