*PARAMETER
a = 1
b = [a + 1]
*TIME
%b
