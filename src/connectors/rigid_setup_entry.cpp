// Merge set-ups called by the model build (the rigid-body set-ups are in
// src/connectors/rigid).
#include "globals.h"
#include "model/build_setup_services.h"

// placeholder: no merge information is written (the model build refuses *MERGE).
void init_merge_3_(std::span<const int32_t> merge_work) {}
