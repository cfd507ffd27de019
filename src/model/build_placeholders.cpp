// Builders of the model build whose subsystems are not built yet. The model
// build refuses every command they would read, so each does only what the
// driver needs from it: the counts and largest IDs that size its arrays.
#include "build_placeholders.h"

#include <algorithm>

#include "build_internal.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"

// ---- tables (rebar part of the part-ID change) ------------------------------------------
// placeholder: no rebar truss changes its part.
void init_change_part_id_rebar_(std::span<int32_t> info, int32_t count) {}


// ---- initial states --------------------------------------------------------------------
// The model build refuses the commands these read.
