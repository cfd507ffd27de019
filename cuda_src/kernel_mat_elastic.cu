// The isotropic elastic model (type 1) on the GPU.
#include "gpu/material_model.h"

MatProperties getPropertiesMatElastic() {
  return {true, true, 6};
}
// placeholder: the elastic GPU update is not built; the stresses are left as they are.
void runMatElastic(MatArray, MatParam, cudaStream_t) {}
