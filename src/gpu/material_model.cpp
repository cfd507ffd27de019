// The GPU material model registry.
#include "gpu/material_model.h"

const MaterialModel material;

// placeholder: no record is registered yet, so only the rigid type is supported.
MaterialModel::MaterialModel() {
  setSupportedMaterialModels();
}
void MaterialModel::setSupportedMaterialModels() {}
int MaterialModel::checkSupportedMaterialModel(int id) const {
  return id == 4 || find(id) != nullptr ? 1 : 0;
}
MatProperties MaterialModel::getProperties(int id) const {
  const MMData* record = find(id);
  return record != nullptr ? record->properties() : MatProperties{true, false, 0};
}
void MaterialModel::runMaterialModel(int id, MatArray array, MatParam param,
                                     cudaStream_t stream) const {
  const MMData* record = find(id);
  if (record != nullptr && record->run != nullptr) record->run(array, param, stream);
}
const MMData* MaterialModel::find(int id) const {
  for (const MMData& record : models_)
    if (record.id == id) return &record;
  return nullptr;
}
