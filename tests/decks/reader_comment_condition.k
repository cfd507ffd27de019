*KEYWORD
{
~if 1 < 2
}
*TIME
      0.01       0.0       0.0     0.001
~end_if
