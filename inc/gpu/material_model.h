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
  // A registry of the given records only (a stand-in for tests of callers).
  explicit MaterialModel(std::vector<MMData> records);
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

// The granular soil, the granular cap, the Hoek-Brown rock mass, the HJC
// and MHJC concretes (types 7, 27, 42, 21, 59).
void runMatSoil(MatArray array, MatParam param, cudaStream_t stream);
void runMatGranularCap(MatArray array, MatParam param, cudaStream_t stream);
void runMatHoekBrown(MatArray array, MatParam param, cudaStream_t stream);
void runMatHJCConcrete(MatArray array, MatParam param, cudaStream_t stream);
void runMatMHJCConcrete(MatArray array, MatParam param, cudaStream_t stream);

// The fluid, ceramic, glass and explosive models (types 8, 20, 31, 46, 47,
// 68).
void runMatFluid(MatArray array, MatParam param, cudaStream_t stream);
void runMatJHCeramic(MatArray array, MatParam param, cudaStream_t stream);
void runMatCeramic(MatArray array, MatParam param, cudaStream_t stream);
void runMatLeeTarver(MatArray array, MatParam param, cudaStream_t stream);
void runMatGlass(MatArray array, MatParam param, cudaStream_t stream);
void runMatUndetonatedExplosive(MatArray array, MatParam param, cudaStream_t stream);

// The field Johnson-Cook (type 29), Zerilli-Armstrong (41) and HSS (50)
// models.
MatProperties getPropertiesMatJCField();
void runMatJCField(MatArray array, MatParam param, cudaStream_t stream);
MatProperties getPropertiesMatZA();
void runMatZA(MatArray array, MatParam param, cudaStream_t stream);
MatProperties getPropertiesMatHSS();
void runMatHSS(MatArray array, MatParam param, cudaStream_t stream);

// The cable model (type 35); its properties are among the others below.
void runMatCable(MatArray array, MatParam param, cudaStream_t stream);
// The orthotropic (type 9) and multilayer orthotropic (26) models; their
// properties are among the others below.
void runMatOrthotropic(MatArray array, MatParam param, cudaStream_t stream);
void runMatMLOrthotropic(MatArray array, MatParam param, cudaStream_t stream);
// The creep (type 24), visco-plastic (32) and forming with R-values (33)
// models; their properties are among the others below.
void runMatCreep(MatArray array, MatParam param, cudaStream_t stream);
void runMatViscoPlastic(MatArray array, MatParam param, cudaStream_t stream);
void runMatFormingR(MatArray array, MatParam param, cudaStream_t stream);
// The hot forming model (type 56); its properties are among the others below.
void runMatHotForming(MatArray array, MatParam param, cudaStream_t stream);
// The TRIP steel (type 48), MMC (53) and MMC-Ost (55) models; their
// properties are among the others below.
void runMatTrip(MatArray array, MatParam param, cudaStream_t stream);
void runMatMMC(MatArray array, MatParam param, cudaStream_t stream);
void runMatMMCOST(MatArray array, MatParam param, cudaStream_t stream);
// The legacy hot forming model (type 54) and the 2017 (34) and 2018 (51)
// concretes; their properties are among the others below.
void runMatHotFormingLegacy(MatArray array, MatParam param, cudaStream_t stream);
void runMatConcreteLegacy(MatArray array, MatParam param, cudaStream_t stream);
void runMatConcrete(MatArray array, MatParam param, cudaStream_t stream);

// The Johnson-Cook (type 2) and general metal (type 3) models; their
// properties are among the others below.
void runMatJC(MatArray array, MatParam param, cudaStream_t stream);
void runMatMetal(MatArray array, MatParam param, cudaStream_t stream);

// The crushable foam model (type 22).
void runMatFoam(MatArray array, MatParam param, cudaStream_t stream);
// The Mooney-Rivlin (type 28), viscous foam (45) and Yeoh (62) models; their
// properties are among the others below.
void runMatMooneyRivlin(MatArray array, MatParam param, cudaStream_t stream);
void runMatViscousFoam(MatArray array, MatParam param, cudaStream_t stream);
void runMatYeoh(MatArray array, MatParam param, cudaStream_t stream);

// The Hybrix sandwich sheet (type 43), the fabric (44) and the isotropic
// fabric (67); their properties are among the others below.
void runMatHybrix(MatArray array, MatParam param, cudaStream_t stream);
void runMatFabric(MatArray array, MatParam param, cudaStream_t stream);
void runMatFabricIsotropic(MatArray array, MatParam param, cudaStream_t stream);

// The concrete 2021 and MM concrete models (types 60, 61); their properties
// are among the others below.
void runMatConcrete2021(MatArray array, MatParam param, cudaStream_t stream);
void runMatMMConcrete(MatArray array, MatParam param, cudaStream_t stream);

// The dispersed-fibre tissue (type 30) and the two Bergstrom-Boyce models
// (types 40 and 63); their properties are among the others below.
void runMatTissueDispersed(MatArray array, MatParam param, cudaStream_t stream);
void runMatBergstromBoyce(MatArray array, MatParam param, cudaStream_t stream);
void runMatBergstromBoyceClassic(MatArray array, MatParam param, cudaStream_t stream);

// The fixed properties of the other registered models (thermal, variable
// stiffness, temperature slot), one per model.
MatProperties getPropertiesMatJC();
MatProperties getPropertiesMatMetal();
MatProperties getPropertiesMatSoil();
MatProperties getPropertiesMatFluid();
MatProperties getPropertiesMatOrthotropic();
MatProperties getPropertiesMatJHCeramic();
MatProperties getPropertiesMatHJCConcrete();
MatProperties getPropertiesMatFoam();
MatProperties getPropertiesMatCreep();
MatProperties getPropertiesMatMLOrthotropic();
MatProperties getPropertiesMatGranularCap();
MatProperties getPropertiesMatMooneyRivlin();
MatProperties getPropertiesMatTissueDispersed();
MatProperties getPropertiesMatCeramic();
MatProperties getPropertiesMatViscoPlastic();
MatProperties getPropertiesMatFormingR();
MatProperties getPropertiesMatConcreteLegacy();
MatProperties getPropertiesMatCable();
MatProperties getPropertiesMatBergstromBoyce();
MatProperties getPropertiesMatHoekBrown();
MatProperties getPropertiesMatHybrix();
MatProperties getPropertiesMatFabric();
MatProperties getPropertiesMatViscousFoam();
MatProperties getPropertiesMatLeeTarver();
MatProperties getPropertiesMatGlass();
MatProperties getPropertiesMatTrip();
MatProperties getPropertiesMatConcrete();
MatProperties getPropertiesMatMMC();
MatProperties getPropertiesMatHotFormingLegacy();
MatProperties getPropertiesMatMMCOST();
MatProperties getPropertiesMatHotForming();
MatProperties getPropertiesMatConcrete2021();
MatProperties getPropertiesMatMMConcrete();
MatProperties getPropertiesMatYeoh();
MatProperties getPropertiesMatBergstromBoyceClassic();
MatProperties getPropertiesMatFabricIsotropic();
MatProperties getPropertiesMatUndetonatedExplosive();
MatProperties getPropertiesMatMHJCConcrete();
