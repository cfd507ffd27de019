*KEYWORD
$ Parameters, a condition around a loop with a scope per cycle, and a TIME
$ card written with parameters: ten steps of 1e-3 to t = 0.01.
*PARAMETER
n = 2 "cycles"
dt = 0.001 "time step", time
~if %n > 1
~repeat %n
~begin_scope
*PARAMETER
k = r1 * 2
~end_scope
~end_repeat
*PARAMETER
t_end = %n * 5 * %dt
~else
*PARAMETER
t_end = 1
~end_if
*TIME
[%t_end], 0.0, 0.0, %dt
*END
