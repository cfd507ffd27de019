# Unit texts in the eight unit systems: the history file of a function names the
# model's units and the time unit of its abscissa; the parameter listing gives
# each parameter the unit of its quantity.
set(KESTROM_UNIT_DECKS ${CMAKE_CURRENT_SOURCE_DIR}/output_units)

kestrom_output_case(unit_system_si 0
  --copy ${KESTROM_UNIT_DECKS}/SI.k
  --grep function_000007.out "^# UNIT SYSTEM: m/kg/s/K$"
  --grep function_000007.out "^#\\.Time {Time \\[s\\]}$"
  -- i=SI.k)

kestrom_output_case(unit_system_mmtons 0
  --copy ${KESTROM_UNIT_DECKS}/MMTONS.k
  --grep function_000007.out "^# UNIT SYSTEM: mm/ton/s/K$"
  --grep function_000007.out "^#\\.Time {Time \\[s\\]}$"
  --grep kestrom.info "^  sy +200 +MPa +7 "
  -- i=MMTONS.k)

kestrom_output_case(unit_system_cmgus 0
  --copy ${KESTROM_UNIT_DECKS}/CMGUS.k
  --grep function_000007.out "^# UNIT SYSTEM: cm/g/us/K$"
  --grep function_000007.out "^#\\.Time {Time \\[us\\]}$"
  -- i=CMGUS.k)

kestrom_output_case(unit_system_ips 0
  --copy ${KESTROM_UNIT_DECKS}/IPS.k
  --grep function_000007.out "^# UNIT SYSTEM: inch/slinch/s/F$"
  --grep function_000007.out "^#\\.Time {Time \\[s\\]}$"
  -- i=IPS.k)

kestrom_output_case(unit_system_mmkgms 0
  --copy ${KESTROM_UNIT_DECKS}/MMKGMS.k
  --grep function_000007.out "^# UNIT SYSTEM: mm/kg/ms/K$"
  --grep function_000007.out "^#\\.Time {Time \\[ms\\]}$"
  -- i=MMKGMS.k)

kestrom_output_case(unit_system_cmgs 0
  --copy ${KESTROM_UNIT_DECKS}/CMGS.k
  --grep function_000007.out "^# UNIT SYSTEM: cm/g/s/K$"
  --grep function_000007.out "^#\\.Time {Time \\[s\\]}$"
  -- i=CMGS.k)

kestrom_output_case(unit_system_mmgms 0
  --copy ${KESTROM_UNIT_DECKS}/MMGMS.k
  --grep function_000007.out "^# UNIT SYSTEM: mm/g/ms/K$"
  --grep function_000007.out "^#\\.Time {Time \\[ms\\]}$"
  -- i=MMGMS.k)

kestrom_output_case(unit_system_mmmgms 0
  --copy ${KESTROM_UNIT_DECKS}/MMMGMS.k
  --grep function_000007.out "^# UNIT SYSTEM: mm/mg/ms/K$"
  --grep function_000007.out "^#\\.Time {Time \\[ms\\]}$"
  -- i=MMMGMS.k)

kestrom_output_case(unit_system_none 0
  --copy ${KESTROM_UNIT_DECKS}/none.k
  --grep function_000007.out "^# UNIT SYSTEM: undefined$"
  --grep function_000007.out "^#\\.Time {Time}$"
  --grep kestrom.info "^  sy +200 +-unknown- +5 "
  -- i=none.k)
