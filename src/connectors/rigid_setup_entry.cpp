// Merge set-ups called by the model build (the rigid-body set-ups are in
// src/connectors/rigid).
#include "globals.h"
#include "model/build/build_setup_services.h"
