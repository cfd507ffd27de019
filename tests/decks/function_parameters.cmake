# ---- Parameters inside *FUNCTION expressions at run time -------------------------------
set(KESTROM_FUNCTION_PARAMETER_DECKS ${KESTROM_DECKS}/function_parameters)

# A termination function t - %z0 with z0 = 0.005 ends the run as t - 0.005
# does (the step after it turns positive), and its history starts at -z0.
kestrom_deck(function_parameters_termination 0
  --copy ${KESTROM_FUNCTION_PARAMETER_DECKS}/parameter_termination.k
  --expect "^ Termination at time +0\\.007$"
  --grep function_000007.out "^   0\\.000000E\\+00  -5\\.000000E-03$"
  --grep function_000007.out "^   5\\.000000E-03   0\\.000000E\\+00$"
  -- i=parameter_termination.k)
# The same with z0 = 0.002 from an include file, the termination offset
# z1 = 2.5 z0 an expression of it, and a second function of z0 and an element
# of a vector parameter: 0.002 + 0.003 + t.
kestrom_deck(function_parameters_included_and_derived 0
  --copy ${KESTROM_FUNCTION_PARAMETER_DECKS}/included_parameters.k
  --copy ${KESTROM_FUNCTION_PARAMETER_DECKS}/gap_parameters.k
  --expect "^ Termination at time +0\\.007$"
  --grep function_000007.out "^   0\\.000000E\\+00  -5\\.000000E-03$"
  --grep function_000008.out "^   0\\.000000E\\+00   5\\.000000E-03$"
  --grep function_000008.out "^   2\\.000000E-03   7\\.000000E-03$"
  -- i=included_parameters.k)
# An element picked by a computed index, v(1+1) + t, is read from the
# parameter store at run time instead of being refused as invalid.
kestrom_deck(function_parameters_computed_index 0
  --copy ${KESTROM_FUNCTION_PARAMETER_DECKS}/computed_index.k
  --expect "^ Termination at time +0\\.004$"
  --grep function_000009.out "^   0\\.000000E\\+00   3\\.000000E-03$"
  --grep function_000009.out "^   2\\.000000E-03   5\\.000000E-03$"
  -- i=computed_index.k)
# An index computed from a parameter or a named quantity picks the element as
# a literal one does: v(k+1) + t with k = 1 is 0.003 + t, v(k+1) + v(1) is
# 0.004, v(1000 t + 1) follows t until its index leaves the vector, which
# stops the run with the function's line.
kestrom_deck(function_parameters_parameter_index 1
  --copy ${KESTROM_FUNCTION_PARAMETER_DECKS}/parameter_index.k
  --expect "^ Error in command \\*FUNCTION at line 14 in file parameter_index\\.k$"
  --expect "^ Undefined variable$"
  --grep function_000009.out "^   0\\.000000E\\+00   3\\.000000E-03$"
  --grep function_000009.out "^   1\\.000000E-03   4\\.000000E-03$"
  --grep function_000010.out "^   0\\.000000E\\+00   4\\.000000E-03$"
  --grep function_000011.out "^   0\\.000000E\\+00   1\\.000000E-03$"
  --grep function_000011.out "^   1\\.000000E-03   3\\.000000E-03$"
  -- i=parameter_index.k)
