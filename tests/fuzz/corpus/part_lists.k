*PART
"p"
1..3, 4
*PART
[2*3], 1, 1
