*KEYWORD
$ Two thermal properties, one without a plastic work conversion factor (the
$ default 0.9 applies) and one with 0.75, each named by a Johnson-Cook
$ material whose own factor k is 0 and so takes the property's.
*TIME
0.01, 0.0, 0.0, 1.0e-3
*MAT_JC
"jc default conversion"
1, 7850.0, 2.1e11, 0.3, 0, 5
3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0
*MAT_JC
"jc given conversion"
2, 7850.0, 2.1e11, 0.3, 0, 6
3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0
*PROP_THERMAL
5, 1.0e-5, 450.0, 50.0, 0.0, 293.0, 0.0, 1
*PROP_THERMAL
6, 1.2e-5, 460.0, 40.0, 0.75, 300.0, 0.5, 1
*END
