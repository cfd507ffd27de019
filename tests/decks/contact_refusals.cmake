# CONTACT settings whose stages are not built yet are refused by name at
# their card line and field, before the model build, in check runs as in
# full runs: a thermal function and friction work turned into heat (heat
# transfer). No run goes on with one of them ignored.
set(_cr ${KESTROM_DECKS}/contact_refusals)

# Deck: two blocks (included) and one CONTACT whose fourth card is given;
# with a title that card is line 9 of contact.k, without one line 8.
function(contact_refusal_deck out titled card4)
  if(titled)
    set(_title "\\\"blocks\\\"\\n")
  else()
    set(_title "")
  endif()
  set(${out} "*KEYWORD\\n*INCLUDE\\ntwo_blocks.k\\n*CONTACT\\n${_title}7\\n6, 1, 6, 2, 0.1, -5.0\\n0\\n${card4}\\n*END\\n" PARENT_SCOPE)
endfunction()

# name | titled | card 4 | place of the refusal
set(_refusals
  "thermal_function|1|0, 0, 34|9,3"
  "friction_work_to_heat|1|0, 0, 0, 0.0, 0, 0, 0.0, 0.9|9,8"
  "thermal_function_untitled|0|0, 0, 34|8,3")
foreach(_case IN LISTS _refusals)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _titled)
  list(GET _parts 2 _card)
  list(GET _parts 3 _place)
  contact_refusal_deck(_deck ${_titled} "${_card}")
  kestrom_deck(contact_refusals_${_name} 2
    --copy ${_cr}/two_blocks.k
    --put contact.k "${_deck}"
    --expect "^ Error in command \\*CONTACT at line ${_place} in file contact\\.k$"
    --count 1 "^ This command is not available in this version of the solver$"
    --reject "^ Used CPU memory"
    --no-file contact.out
    -- i=contact.k m=4)
endforeach()

# Every refused setting of a command is named, each at its own field, and the
# reasons go to the error file; wear functions are taken.
contact_refusal_deck(_all 1 "33, 34, 34, 0.0, 0, 0, 0.0, 0.9")
kestrom_deck(contact_refusals_every_setting_named 2
  --copy ${_cr}/two_blocks.k
  --put contact.k "${_all}"
  --count 2 "^ This command is not available in this version of the solver$"
  --reject "^ Error in command \\*CONTACT at line 9,[12] in file contact\\.k$"
  --expect "^ Error in command \\*CONTACT at line 9,3 in file contact\\.k$"
  --expect "^ Error in command \\*CONTACT at line 9,8 in file contact\\.k$"
  --grep kestrom.err "^#E#CONTACT#contact\\.k#9,8#This command is not available in this version of the solver#$"
  -- i=contact.k m=4)

# A full run names the setting (the command itself runs).
contact_refusal_deck(_thermal 1 "0, 0, 34")
kestrom_deck(contact_refusals_full_run 2
  --copy ${_cr}/two_blocks.k
  --put contact.k "${_thermal}"
  --expect "^ Error in command \\*CONTACT at line 9,3 in file contact\\.k$"
  --count 1 "^ This command is not available in this version of the solver$"
  -- i=contact.k)

# The same contact without those settings is read in a check run.
contact_refusal_deck(_plain 1 "0, 0, 0, 0.0, 0, 0, 0.0, 0.0")
kestrom_deck(contact_refusals_plain_contact_is_read 0
  --copy ${_cr}/two_blocks.k
  --put contact.k "${_plain}"
  --reject "not available"
  --no-file kestrom.err
  -- i=contact.k m=4)
