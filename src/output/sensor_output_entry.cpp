// Row writers of the sensors and special outputs that the ASCII dispatch and
// the output driver call. Their commands are refused by the model build
// until they are built.
#include "output_entry.h"

