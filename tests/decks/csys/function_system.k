*KEYWORD
$ A function system whose axes turn about z at 100 rad/s (5729.578 degrees
$ per second: the trigonometric functions take degrees): first direction
$ (cos wt, sin wt, 0), second (-sin wt, cos wt, 0); its origin moves along x
$ at 2. Two nodes without elements keep the model small.
*TIME
$   t_end        sf    dt_min    dt_max
    1.0e-2       0.5       0.0    1.0e-4
*OUTPUT
$  result     ascii      dump
    1.0e-2    1.0e-3    1.0e-2
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*FUNCTION
         7
cos(5729.5779513*t)
*FUNCTION
         8
sin(5729.5779513*t)
*FUNCTION
         9
-sin(5729.5779513*t)
*FUNCTION
        10
2*t
*COORDINATE_SYSTEM_FUNCTION
"turning"
        31  fcn(10)        0.0       0.0
   fcn(7)    fcn(8)       0.0    fcn(9)    fcn(7)       0.0
*END
