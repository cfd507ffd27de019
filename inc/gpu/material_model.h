// The GPU material model registry: which material types have a GPU model,
// their fixed properties, and the run of a model on one material group.
#pragma once

#include <cstdint>
#include <vector>

#include "device/runtime.h"
#include "gpu/mat_interface.h"

using MatPropertiesFunction = MatProperties (*)();
using MatRunFunction = void (*)(MatArray, MatParam, cudaStream_t);

// One registry record. A record whose model has no run function yet keeps
// its properties but is not supported.
struct MMData {
  int32_t id = 0;
  MatPropertiesFunction properties = nullptr;
  MatRunFunction run = nullptr;
};

class MaterialModel {
 public:
  MaterialModel();
  void setSupportedMaterialModels();
  // 1 for the rigid type 4 and for every type whose model runs on the GPU.
  int checkSupportedMaterialModel(int id) const;
  MatProperties getProperties(int id) const;
  void runMaterialModel(int id, MatArray array, MatParam param, cudaStream_t stream) const;

 private:
  const MMData* find(int id) const;
  std::vector<MMData> models_;
};

// The registry the start-up queries (gpu_check_material_model_).
extern const MaterialModel material;

// The isotropic elastic model (type 1).
MatProperties getPropertiesMatElastic();
void runMatElastic(MatArray array, MatParam param, cudaStream_t stream);
