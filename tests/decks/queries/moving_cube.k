*KEYWORD
$ A steel cube of 10 mm moving along z at a speed of 1000/s times the height
$ of its top corner (node 8) as the deck puts it, read into a parameter
$ while the deck is read: 10 m/s. The run ends when the function of that
$ node's position turns positive, once it has moved 0.5 mm: after 50
$ microseconds. Function 8 follows the part mass (7.85 g), function 9 the
$ speed of node 8 and function 10 the top of the part along z.
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.01, 0.01, 0.00
4, 0.00, 0.01, 0.00
5, 0.00, 0.00, 0.01
6, 0.01, 0.00, 0.01
7, 0.01, 0.01, 0.01
8, 0.00, 0.01, 0.01
*PARAMETER
ztop = zn(8)
*TIME
fcn(7), 0.9, 0.0, 0.0
*OUTPUT
1.0e-3, 1.0e-5
*FUNCTION
         7
zn(8) - 0.0105
*FUNCTION
         8
mpp(1)
*FUNCTION
         9
vn(8)
*FUNCTION
        10
xmax_p(1, 0, 0, 1)
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*PART
"cube"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*INITIAL_VELOCITY
6, 1, 0.0, 0.0, [%ztop*1000]
*END
