// Load set-ups of the late build phases whose stages are not built yet; the
// model build refuses their commands.
#include "loads.h"

