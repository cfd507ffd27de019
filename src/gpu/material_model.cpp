// The GPU material model registry: one record per material type with a GPU
// model, in registration order, each with the model's properties function and
// its run function (null while the model's kernels are not built, so the type
// is not yet supported).
#include "gpu/material_model.h"

#include <iterator>
#include <utility>

// Filled during static initialisation, so a static initialiser in another source file must not
// rely on it: it may run before the records are in place.
const MaterialModel material;

MatProperties getPropertiesMatJC() {
  return {true, false, 2};
}
MatProperties getPropertiesMatMetal() {
  return {true, false, 1};
}
MatProperties getPropertiesMatFoam() {
  return {false, false, 0};
}
MatProperties getPropertiesMatMooneyRivlin() {
  return {true, true, 61};
}
MatProperties getPropertiesMatTissueDispersed() {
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
MatProperties getPropertiesMatYeoh() {
  return {true, true, 1};
}
MatProperties getPropertiesMatBergstromBoyceClassic() {
  return {false, true, 0};
}
MatProperties getPropertiesMatFabricIsotropic() {
  return {false, true, 0};
}

// Starts from the built-in table, whereas the constructor below holds just the records it is
// given.
MaterialModel::MaterialModel() {
  setSupportedMaterialModels();
}

// The list is taken by value and moved in. Each record needs a valid `properties` function,
// because getProperties calls it untested; `run` may be null.
MaterialModel::MaterialModel(std::vector<MMData> records) : models_(std::move(records)) {}

// Appends to `models_` without clearing it, so a second call would double the list; lookups would
// still return the first copy.
void MaterialModel::setSupportedMaterialModels() {
  // Each row is the type id, its properties function and its run function. Rows need not be
  // sorted, as the lookup is a linear scan: 59 stands after 68 and is still found. An id must
  // appear once, since a later row with the same id would never be reached.
  static const MMData kRecords[] = {
      {1, getPropertiesMatElastic, runMatElastic},
      {2, getPropertiesMatJC, runMatJC},
      {3, getPropertiesMatMetal, runMatMetal},
      {7, getPropertiesMatSoil, runMatSoil},
      {8, getPropertiesMatFluid, runMatFluid},
      {9, getPropertiesMatOrthotropic, runMatOrthotropic},
      {20, getPropertiesMatJHCeramic, runMatJHCeramic},
      {21, getPropertiesMatHJCConcrete, runMatHJCConcrete},
      {22, getPropertiesMatFoam, runMatFoam},
      {24, getPropertiesMatCreep, runMatCreep},
      {26, getPropertiesMatMLOrthotropic, runMatMLOrthotropic},
      {27, getPropertiesMatGranularCap, runMatGranularCap},
      {28, getPropertiesMatMooneyRivlin, runMatMooneyRivlin},
      {29, getPropertiesMatJCField, runMatJCField},
      {30, getPropertiesMatTissueDispersed, runMatTissueDispersed},
      {31, getPropertiesMatCeramic, runMatCeramic},
      {32, getPropertiesMatViscoPlastic, runMatViscoPlastic},
      {33, getPropertiesMatFormingR, runMatFormingR},
      {34, getPropertiesMatConcreteLegacy, runMatConcreteLegacy},
      {35, getPropertiesMatCable, runMatCable},
      {40, getPropertiesMatBergstromBoyce, runMatBergstromBoyce},
      {41, getPropertiesMatZA, runMatZA},
      {42, getPropertiesMatHoekBrown, runMatHoekBrown},
      {43, getPropertiesMatHybrix, runMatHybrix},
      {44, getPropertiesMatFabric, runMatFabric},
      {45, getPropertiesMatViscousFoam, runMatViscousFoam},
      {46, getPropertiesMatLeeTarver, runMatLeeTarver},
      {47, getPropertiesMatGlass, runMatGlass},
      {48, getPropertiesMatTrip, runMatTrip},
      {50, getPropertiesMatHSS, runMatHSS},
      {51, getPropertiesMatConcrete, runMatConcrete},
      {53, getPropertiesMatMMC, runMatMMC},
      {54, getPropertiesMatHotFormingLegacy, runMatHotFormingLegacy},
      {55, getPropertiesMatMMCOST, runMatMMCOST},
      {56, getPropertiesMatHotForming, runMatHotForming},
      {60, getPropertiesMatConcrete2021, runMatConcrete2021},
      {61, getPropertiesMatMMConcrete, runMatMMConcrete},
      {62, getPropertiesMatYeoh, runMatYeoh},
      {63, getPropertiesMatBergstromBoyceClassic, runMatBergstromBoyceClassic},
      {67, getPropertiesMatFabricIsotropic, runMatFabricIsotropic},
      {68, getPropertiesMatUndetonatedExplosive, runMatUndetonatedExplosive},
      {59, getPropertiesMatMHJCConcrete, runMatMHJCConcrete},
  };
  models_.insert(models_.end(), std::begin(kRecords), std::end(kRecords));
}

// Returns 1 or 0. Type 1 gives 1 if its record has a run function; type 5 has no row in the
// built-in table and gives 0.
int MaterialModel::checkSupportedMaterialModel(int id) const {
  // Answered before the lookup because type 4 has no record in the built-in table, and the search
  // would report it as unsupported.
  if (id == 4) return 1;  // rigid: no GPU model, and none needed
  const MMData* record = find(id);
  // Being listed is not enough: a record with a null `run` counts as unsupported, though
  // getProperties still returns its properties.
  return record != nullptr && record->run != nullptr ? 1 : 0;
}

// With the built-in table, type 28 yields {true, true, 61} from its own function, while types
// without a record, such as 4 or 5, yield the default {true, false, 0}. The result alone does not
// show whether the type is registered, so ask checkSupportedMaterialModel for that.
MatProperties MaterialModel::getProperties(int id) const {
  const MMData* record = find(id);
  return record != nullptr ? record->properties() : MatProperties{true, false, 0};
}

// A type without a record or run function is passed over silently and `array` is not touched. Type
// 4 ends here too with the built-in table, even though it is reported as supported.
void MaterialModel::runMaterialModel(int id, MatArray array, MatParam param,
                                     cudaStream_t stream) const {
  const MMData* record = find(id);
  if (record != nullptr && record->run != nullptr) record->run(array, param, stream);
}

// The result points into `models_`, so it is valid only until the vector is changed or destroyed;
// the callers here use it at once and do not keep it.
const MMData* MaterialModel::find(int id) const {
  for (const MMData& record : models_)
    if (record.id == id) return &record;
  // Null is the normal answer for an unregistered type, and every caller tests for it before using
  // the record.
  return nullptr;
}
