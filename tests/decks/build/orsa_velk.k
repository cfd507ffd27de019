*KEYWORD
$ One cube with an *ORSA_VELK command: eight reals under the section output's
$ keyword, whose cards no stage reads. It is refused by name before the
$ section set-up reads its card as an OUTPUT_SECTION card.
*TIME
1.0e-5
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*PART
"cube"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
*ORSA_VELK
1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0
*END
