*FUNCTION
"f"
7, x
sin(t)*2 + crv(3, t)
*FUNCTION
8
fcn(7)
