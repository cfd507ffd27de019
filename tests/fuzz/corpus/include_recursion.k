*INCLUDE
part.k

@@@
*INCLUDE
part.k
