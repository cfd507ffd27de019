*SCRIPT_PYTHON_CODE
mod
def f(x):
    s = 'a # b'  # c
    return 1
*TIME
0.5
