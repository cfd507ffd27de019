# ---- 3-D SPH runs wait for the step of their formulation -------------------------------
# A normal run of an SPH model stops in the model build, naming the command
# and the formulation whose step is not built.
foreach(_case "box_1006;1006" "box_f1;1")
  list(GET _case 0 _deck)
  list(GET _case 1 _formulation)
  kestrom_deck(sph_step_not_built_${_formulation} 2
    --copy ${KESTROM_DECKS}/sph/${_deck}.k
    --expect "^ +The SPH step of formulation ${_formulation} is not built yet\\.$"
    --expect "^ Error in command \\*SPH at line 2[67] in file ${_deck}\\.k$"
    --expect "^ This command is not available in this version of the solver"
    -- i=${_deck}.k)
endforeach()
