// Services of sets, geometries and coordinate systems used by the time loop
// and the run-time commands.
#include "model_entry.h"

// placeholder: coordinate systems are not built yet (the model build refuses them).
void update_csys_(int32_t phase) {}

// placeholder: geometries are not built yet (the model build refuses them).
void update_geo_data_() {}

// placeholder: run-time element sets are not built yet (the model build refuses them).
void define_element_set_() {}

// placeholder: part sets are not built yet; every set is empty.
void mark_parts_in_set_(std::span<int32_t> list, int32_t& count, int32_t set_id) { count = 0; }
