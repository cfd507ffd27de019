*KEYWORD
$ A part of an elastic material names a Mie-Grueneisen equation of state:
$ the elastic type applies none, so the command is refused.
*TIME
0.01, 0.0, 0.0, 1.0e-3
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*EOS_GRUNEISEN
5, 1.49, 2.0
*PART
"elastic with eos"
1, 1, 5
*END
