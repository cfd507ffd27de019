*TIME
{
0.1
{
*OUTPUT
}
}
0.3
!
0.4
*OUTPUT
@ note
1
