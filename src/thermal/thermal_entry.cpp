// Heat-transfer stages called by the time loop.
#include "thermal_entry.h"
#include "model/build_placeholders.h"

#include "globals.h"

// placeholder: heat transfer is not built yet (the model build refuses thermal commands).
void thermal_() {}
// placeholder: heat transfer is not built yet.
void thermal_contact_() {}
// placeholder: initial temperatures are not set (the model build refuses *INITIAL_TEMPERATURE).
void init_temperature_() {}

// placeholder: no element carries a temperature yet, so every part's thermal energy is 0.
void compute_thermal_energy_by_part_(const double*, double* part_rdata) {
  constexpr int kPartWords = 1000, kThermalEnergyWord = 42;
  for (int32_t p = 0; p < ig(kPartCount); ++p)
    part_rdata[static_cast<int64_t>(kPartWords) * p + kThermalEnergyWord - 1] = 0.0;
}
