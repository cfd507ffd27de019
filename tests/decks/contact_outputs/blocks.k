*KEYWORD
$ Two blocks, one on the other, in contact; the contact-force commands are
$ included from the deck that includes this one.
*TIME
1.0e-4
*UNIT_SYSTEM
SI
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"lower"
1, 1
*PART
"upper"
2, 1
*NODE
1, 0.0, 0.0, 0.0
2, 0.1, 0.0, 0.0
3, 0.1, 0.1, 0.0
4, 0.0, 0.1, 0.0
5, 0.0, 0.0, 0.1
6, 0.1, 0.0, 0.1
7, 0.1, 0.1, 0.1
8, 0.0, 0.1, 0.1
11, 0.0, 0.0, 0.1
12, 0.1, 0.0, 0.1
13, 0.1, 0.1, 0.1
14, 0.0, 0.1, 0.1
15, 0.0, 0.0, 0.2
16, 0.1, 0.0, 0.2
17, 0.1, 0.1, 0.2
18, 0.0, 0.1, 0.2
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 11, 12, 13, 14, 15, 16, 17, 18
*CONTACT
"blocks"
1
6, 1, 6, 2, 0.1, 1.0e12
0
*END
