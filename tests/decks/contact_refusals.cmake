# CONTACT settings of heat transfer are taken: a thermal function and
# friction work turned into heat are read and echoed, in check runs as in
# full runs, without a refusal.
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

# name | titled | card 4 | echo line
set(_taken
  "thermal_function|1|0, 0, 34|  Thermal function ID         34"
  "friction_work_to_heat|1|0, 0, 0, 0.0, 0, 0, 0.0, 0.9|  Friction work to heat       yes"
  "thermal_function_untitled|0|0, 0, 34|  Thermal function ID         34")
foreach(_case IN LISTS _taken)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _titled)
  list(GET _parts 2 _card)
  list(GET _parts 3 _echo)
  contact_refusal_deck(_deck ${_titled} "${_card}")
  kestrom_deck(contact_refusals_${_name}_taken 0
    --copy ${_cr}/two_blocks.k
    --put contact.k "${_deck}"
    --grep kestrom.info "^${_echo}$"
    --reject "not available"
    --no-file kestrom.err
    -- i=contact.k m=4)
endforeach()

# Every heat setting of one command is taken together with the wear functions.
contact_refusal_deck(_all 1 "33, 34, 34, 0.0, 0, 0, 0.0, 0.9")
kestrom_deck(contact_refusals_every_setting_taken 0
  --copy ${_cr}/two_blocks.k
  --put contact.k "${_all}"
  --grep kestrom.info "^  Thermal function ID         34$"
  --grep kestrom.info "^  Friction work to heat       yes$"
  --reject "not available"
  --no-file kestrom.err
  -- i=contact.k m=4)

# A full run with a thermal function runs to its end.
contact_refusal_deck(_thermal 1 "0, 0, 34")
kestrom_deck(contact_refusals_full_run_taken 0
  --copy ${_cr}/two_blocks.k
  --put contact.k "${_thermal}"
  --reject "not available"
  --expect "^ Termination at time"
  -- i=contact.k)

# The same contact without those settings is read in a check run.
contact_refusal_deck(_plain 1 "0, 0, 0, 0.0, 0, 0, 0.0, 0.0")
kestrom_deck(contact_refusals_plain_contact_is_read 0
  --copy ${_cr}/two_blocks.k
  --put contact.k "${_plain}"
  --reject "not available"
  --no-file kestrom.err
  -- i=contact.k m=4)

# Fields that would act silently as something else are refused at their
# card line and field: a negative friction coefficient (acting as 0), a
# negative damping coefficient (pushing energy in), an accuracy level beyond
# 12 and a sharp-edge accuracy other than 0 or 1; the same levels of
# CONTACT_ACCURACY. The command is titled: cards 1, 2, 3 are lines 6, 7, 8.
# name | card 1 | card 2 | card 3 | place | message
set(_field_refusals
  "negative_friction|7|6, 1, 6, 2, -0.1, -5.0|0|7,5|A negative coefficient of friction is not allowed$"
  "negative_damping|7|6, 1, 6, 2, 0.1, -5.0|0, -0.5|8,2|Invalid value"
  "accuracy_level|7, 99|6, 1, 6, 2, 0.1, -5.0|0|6,2|Invalid value"
  "negative_accuracy_level|7, -1|6, 1, 6, 2, 0.1, -5.0|0|6,2|Invalid value"
  "sharp_edge_accuracy|7, 2, 2|6, 1, 6, 2, 0.1, -5.0|0|6,3|Invalid value")
foreach(_case IN LISTS _field_refusals)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _card1)
  list(GET _parts 2 _card2)
  list(GET _parts 3 _card3)
  list(GET _parts 4 _place)
  list(GET _parts 5 _message)
  kestrom_deck(contact_refusals_${_name} 1
    --copy ${_cr}/two_blocks.k
    --put contact.k "*KEYWORD\\n*INCLUDE\\ntwo_blocks.k\\n*CONTACT\\n\\\"blocks\\\"\\n${_card1}\\n${_card2}\\n${_card3}\\n0\\n*END\\n"
    --expect "^ Error in command \\*CONTACT at line ${_place} in file contact\\.k$"
    --expect "^ ${_message}"
    --reject "^ Used CPU memory"
    -- i=contact.k m=4)
endforeach()
foreach(_case "level|7, 6, 1, 99, 0|11,4" "sharp_edge|7, 6, 1, 2, 3|11,5")
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _card)
  list(GET _parts 2 _place)
  kestrom_deck(contact_refusals_accuracy_command_${_name} 1
    --copy ${_cr}/two_blocks.k
    --put contact.k "*KEYWORD\\n*INCLUDE\\ntwo_blocks.k\\n*CONTACT\\n\\\"blocks\\\"\\n7\\n6, 1, 6, 2, 0.1, -5.0\\n0\\n0\\n*CONTACT_ACCURACY\\n${_card}\\n*END\\n"
    --expect "^ Error .*at line ${_place} in file contact\\.k$"
    --expect "^ Invalid value"
    -- i=contact.k m=4)
endforeach()

# The attention summary of a contact deck on the CPU names the contact note,
# not the note of another flag.
kestrom_deck(contact_refusals_attention_note 0
  --copy ${_cr}/two_blocks.k
  --put contact.k "${_plain}"
  --expect "^  Contact calculations on the CPU are slow\\. It is recommended to activate GPU acceleration$"
  --reject "PROP_THERMAL"
  -- i=contact.k)
