// Special-output set-ups of the model build; the model build refuses their
// commands until the outputs exist.
#include "output_entry.h"

