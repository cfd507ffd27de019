// Builders of the model build whose subsystems are not built yet. The model
// build refuses every command they would read, so each does only what the
// driver needs from it: the counts and largest IDs that size its arrays.
#include "build_placeholders.h"

#include <algorithm>

#include "build_internal.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"

// ---- initial states --------------------------------------------------------------------
// The model build refuses the commands these read.
