// The stress pass of the GPU element module.
#include "gpu/element_processing.h"

// placeholder: the stress pass runs no material model yet.
int ElementProcessing::execute2(StressParam) {
  return 0;
}
