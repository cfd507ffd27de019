// The GPU material model registry: one record per material type with a GPU
// model, in registration order, each with the model's properties function and
// its run function (null while the model's kernels are not built, so the type
// is not yet supported).
#include "gpu/material_model.h"

#include <iterator>
#include <utility>

const MaterialModel material;

MatProperties getPropertiesMatJC() {
  return {true, false, 2};
}
MatProperties getPropertiesMatMetal() {
  return {true, false, 1};
}
MatProperties getPropertiesMatOrthotropic() {
  return {false, false, 0};
}
MatProperties getPropertiesMatFoam() {
  return {false, false, 0};
}
MatProperties getPropertiesMatMLOrthotropic() {
  return {false, false, 0};
}
MatProperties getPropertiesMatMooneyRivlin() {
  return {true, true, 61};
}
MatProperties getPropertiesMatTissueDispersed() {
  return {false, true, 0};
}
MatProperties getPropertiesMatConcreteLegacy() {
  return {false, true, 0};
}
MatProperties getPropertiesMatBergstromBoyce() {
  return {false, true, 0};
}
MatProperties getPropertiesMatHybrix() {
  return {false, false, 0};
}
MatProperties getPropertiesMatFabric() {
  return {false, false, 0};
}
MatProperties getPropertiesMatViscousFoam() {
  return {false, true, 0};
}
MatProperties getPropertiesMatTrip() {
  return {true, true, 4};
}
MatProperties getPropertiesMatConcrete() {
  return {false, true, 0};
}
MatProperties getPropertiesMatMMC() {
  return {false, true, 0};
}
MatProperties getPropertiesMatHotFormingLegacy() {
  return {true, false, 2};
}
MatProperties getPropertiesMatMMCOST() {
  return {false, true, 0};
}
MatProperties getPropertiesMatConcrete2021() {
  return {false, true, 0};
}
MatProperties getPropertiesMatMMConcrete() {
  return {false, true, 0};
}
MatProperties getPropertiesMatYeoh() {
  return {true, true, 1};
}
MatProperties getPropertiesMatBergstromBoyceClassic() {
  return {false, true, 0};
}
MatProperties getPropertiesMatFabricIsotropic() {
  return {false, true, 0};
}

MaterialModel::MaterialModel() {
  setSupportedMaterialModels();
}

MaterialModel::MaterialModel(std::vector<MMData> records) : models_(std::move(records)) {}

void MaterialModel::setSupportedMaterialModels() {
  static const MMData kRecords[] = {
      {1, getPropertiesMatElastic, runMatElastic},
      {2, getPropertiesMatJC, runMatJC},
      {3, getPropertiesMatMetal, runMatMetal},
      {7, getPropertiesMatSoil, runMatSoil},
      {8, getPropertiesMatFluid, runMatFluid},
      {9, getPropertiesMatOrthotropic, nullptr},
      {20, getPropertiesMatJHCeramic, runMatJHCeramic},
      {21, getPropertiesMatHJCConcrete, runMatHJCConcrete},
      {22, getPropertiesMatFoam, runMatFoam},
      {24, getPropertiesMatCreep, runMatCreep},
      {26, getPropertiesMatMLOrthotropic, nullptr},
      {27, getPropertiesMatGranularCap, runMatGranularCap},
      {28, getPropertiesMatMooneyRivlin, nullptr},
      {29, getPropertiesMatJCField, runMatJCField},
      {30, getPropertiesMatTissueDispersed, runMatTissueDispersed},
      {31, getPropertiesMatCeramic, runMatCeramic},
      {32, getPropertiesMatViscoPlastic, runMatViscoPlastic},
      {33, getPropertiesMatFormingR, runMatFormingR},
      {34, getPropertiesMatConcreteLegacy, nullptr},
      {35, getPropertiesMatCable, runMatCable},
      {40, getPropertiesMatBergstromBoyce, runMatBergstromBoyce},
      {41, getPropertiesMatZA, runMatZA},
      {42, getPropertiesMatHoekBrown, runMatHoekBrown},
      {43, getPropertiesMatHybrix, nullptr},
      {44, getPropertiesMatFabric, nullptr},
      {45, getPropertiesMatViscousFoam, nullptr},
      {46, getPropertiesMatLeeTarver, runMatLeeTarver},
      {47, getPropertiesMatGlass, runMatGlass},
      {48, getPropertiesMatTrip, nullptr},
      {50, getPropertiesMatHSS, runMatHSS},
      {51, getPropertiesMatConcrete, nullptr},
      {53, getPropertiesMatMMC, nullptr},
      {54, getPropertiesMatHotFormingLegacy, nullptr},
      {55, getPropertiesMatMMCOST, nullptr},
      {56, getPropertiesMatHotForming, runMatHotForming},
      {60, getPropertiesMatConcrete2021, nullptr},
      {61, getPropertiesMatMMConcrete, nullptr},
      {62, getPropertiesMatYeoh, nullptr},
      {63, getPropertiesMatBergstromBoyceClassic, runMatBergstromBoyceClassic},
      {67, getPropertiesMatFabricIsotropic, nullptr},
      {68, getPropertiesMatUndetonatedExplosive, runMatUndetonatedExplosive},
      {59, getPropertiesMatMHJCConcrete, runMatMHJCConcrete},
  };
  models_.insert(models_.end(), std::begin(kRecords), std::end(kRecords));
}

int MaterialModel::checkSupportedMaterialModel(int id) const {
  if (id == 4) return 1;  // rigid: no GPU model, and none needed
  const MMData* record = find(id);
  return record != nullptr && record->run != nullptr ? 1 : 0;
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
