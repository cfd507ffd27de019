// Trimming and springback stages called by the time loop.
#include "globals.h"
#include "mesh_entry.h"
#include "model/build/build_placeholders.h"

