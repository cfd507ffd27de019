// Packing of the contact, polygon, discrete-particle and CFD parameter
// records: a copy in field order, with the penetration count computed from
// its pointer array and the double arguments that the modules keep in single
// precision narrowed.
#include "gpu/module_params.h"

namespace {

// The penetration count: entry n + 1 (counting from 1) of the compressed
// pointer array of the n polygons, minus 1.
int32_t penetrationCount(const int32_t* ptrPene, int32_t numPolygons) {
  return ptrPene[numPolygons] - 1;
}

float narrow(const double* value) {
  return static_cast<float>(*value);
}

}  // namespace

int32_t contactSlotsPerPolygon(int32_t contactAlgorithm) {
  switch (contactAlgorithm) {
    case 901:
      return 20;
    case 902:
      return 50;
    default:
      return 30;
  }
}

PolygonInitParam packPolygonInitParam(const int32_t* contactAlgorithm, const int32_t* numNodes,
                                      const int32_t* numFaces, const int32_t* numPolygons,
                                      const int32_t* setupCount, const int32_t* slotsPerPolygon,
                                      int32_t* conn, int32_t* edge, int32_t* gpuPart, int32_t* face,
                                      int32_t* face1, int32_t* partMatId, int32_t* matType,
                                      const int32_t* ptrPene, float* parloc) {
  return {.contactAlgorithm = *contactAlgorithm,
          .numNodes = *numNodes,
          .numFaces = *numFaces,
          .numPolygons = *numPolygons,
          .numSetupCount = *setupCount,
          .numPenetration = penetrationCount(ptrPene, *numPolygons),
          .slotsPerPolygon = *slotsPerPolygon,
          .conn = conn,
          .edge = edge,
          .gpuPart = gpuPart,
          .face = face,
          .face1 = face1,
          .partMatId = partMatId,
          .matType = matType,
          .parloc = parloc};
}

ContactInitParam packContactInitParam(const int32_t* contactAlgorithm, const int32_t* numNodes,
                                      const int32_t* numFaces, const int32_t* numPolygons,
                                      const int32_t* setupCount, const int32_t* slotsPerPolygon,
                                      int32_t* conn, int32_t* edge, int32_t* gpuPart, int32_t* face,
                                      int32_t* face1, int32_t* ptrPene, float* parloc, double* xi) {
  return {.contactAlgorithm = *contactAlgorithm,
          .numNodes = *numNodes,
          .numFaces = *numFaces,
          .numPolygons = *numPolygons,
          .numSetupCount = *setupCount,
          .numPenetration = penetrationCount(ptrPene, *numPolygons),
          .slotsPerPolygon = *slotsPerPolygon,
          .conn = conn,
          .edge = edge,
          .gpuPart = gpuPart,
          .face = face,
          .face1 = face1,
          .ptrPene = ptrPene,
          .parloc = parloc,
          .xi = xi};
}

PolygonSetupParam packPolygonSetupParam(int32_t* active, int32_t* element, float* gpuPene,
                                        float* gpuCrv, double* coord) {
  return {active, element, gpuPene, gpuCrv, coord};
}

ContactPreParam packContactPreParam(float* force, float* gpuDist, float* norm, float* slide,
                                    int32_t* faceExt, double* coord, double* prevCoord,
                                    double* rdat, double* setupReal, const int32_t* contactUpdate,
                                    int32_t* setupInt, const double* maxVelocity,
                                    const double* dt) {
  return {.force = force,
          .gpuDist = gpuDist,
          .norm = norm,
          .slide = slide,
          .faceExt = faceExt,
          .coord = coord,
          .prevCoord = prevCoord,
          .rdat = rdat,
          .setupReal = setupReal,
          .contactUpdate = *contactUpdate,
          .setupInt = setupInt,
          .maxVelocity = *maxVelocity,
          .dt = *dt};
}

ContactParam packContactParam(int32_t* gpuColl, float* gpuGauss, int32_t* active, int32_t* conn,
                              int32_t* gpuNactive, double* coord, float* gpuCrv, float* gpuPene,
                              float* norm, int32_t* element, const double* searchWindow,
                              int32_t* searchCount, int32_t* setupCount,
                              const int32_t* contactUpdate, const double* dt, const double* time) {
  return {.gpuColl = gpuColl,
          .gpuGauss = gpuGauss,
          .active = active,
          .conn = conn,
          .gpuNactive = gpuNactive,
          .coord = coord,
          .gpuCrv = gpuCrv,
          .gpuPene = gpuPene,
          .norm = norm,
          .element = element,
          .searchWindow = narrow(searchWindow),
          .searchCount = searchCount,
          .setupCount = setupCount,
          .contactUpdate = *contactUpdate,
          .dt = *dt,
          .time = *time};
}

ParticlesInitParam packParticlesInitParam(
    const int32_t* domainSetting, const int32_t* numParticles, const int32_t* domainLevel,
    const int32_t* numCurves, const int32_t* numPolygons, const int32_t* numFaces,
    const int32_t* numNodes, const int32_t* numParts, const double* domainReal, float* smallReals,
    float* boxReals, int32_t* smallInts, const int32_t* domainCountSum, int32_t* ipart,
    int32_t* isph, double* matParm, int32_t* leak, float* coord, float* xi, float* pairReals,
    float* cmatSoil, float* cmatSph, float* reactant, float* oxygen, float* relrate,
    float* threshold, float* pres, float* stress, float* hist, int32_t* curveInts,
    double* curveValues) {
  return {.domainSetting = *domainSetting,
          .numParticles = *numParticles,
          .domainLevel = *domainLevel,
          .numCurves = *numCurves,
          .numPolygons = *numPolygons,
          .numFaces = *numFaces,
          .numNodes = *numNodes,
          .numParts = *numParts,
          .domainReal = narrow(domainReal),
          .smallReals = smallReals,
          .boxReals = boxReals,
          .smallInts = smallInts,
          .domainCountSum = *domainCountSum,
          .ipart = ipart,
          .isph = isph,
          .matParm = matParm,
          .leak = leak,
          .coord = coord,
          .xi = xi,
          .pairReals = pairReals,
          .cmatSoil = cmatSoil,
          .cmatSph = cmatSph,
          .reactant = reactant,
          .oxygen = oxygen,
          .relrate = relrate,
          .threshold = threshold,
          .pres = pres,
          .stress = stress,
          .hist = hist,
          .curveInts = curveInts,
          .curveValues = curveValues};
}

ParticlesPPCollisionParam packParticlesPPCollisionParam(
    int32_t* leak, float* coord, float* velo, float* work, float* mass, float* crad,
    float* vthermal, float* hist, float* stress, float* cfdSphVec, float* dens, float* pres,
    float* dens0, float* pres0, float* eint, float* reactant, float* oxygen, int32_t* active,
    int32_t* gpuNactive, float* norm, double* nodeCoord, double* nodeWork, double* nodeMass,
    double* step1, double* step2, double* step3, double* step4, double* step5, double* step6,
    double* step7, double* step8, double* step9, double* step10, double* step11, double* step12,
    double* step13, float* rsph, double* vector1, double* vector2, double* vector3, double* vector4,
    double* ascii, double* more1, double* more2, double* more3, double* more4, double* more5,
    double* globalReals, const double* dt, const double* globalReal, const double* time,
    const int32_t* stepCount, const int32_t* globalInt1, const int32_t* globalInt2,
    const double* stepValue, const int32_t* globalInt3, const double* setting1,
    const double* setting2) {
  return {.leak = leak,
          .coord = coord,
          .velo = velo,
          .work = work,
          .mass = mass,
          .crad = crad,
          .vthermal = vthermal,
          .hist = hist,
          .stress = stress,
          .cfdSphVec = cfdSphVec,
          .dens = dens,
          .pres = pres,
          .dens0 = dens0,
          .pres0 = pres0,
          .eint = eint,
          .reactant = reactant,
          .oxygen = oxygen,
          .active = active,
          .gpuNactive = gpuNactive,
          .norm = norm,
          .nodeCoord = nodeCoord,
          .nodeWork = nodeWork,
          .nodeMass = nodeMass,
          .stepValues = {step1, step2, step3, step4, step5, step6, step7, step8, step9, step10,
                         step11, step12, step13},
          .rsph = rsph,
          .stepVectors = {vector1, vector2, vector3, vector4},
          .ascii = ascii,
          .moreValues = {more1, more2, more3, more4, more5},
          .globalReals = globalReals,
          .dt = *dt,
          .globalReal = *globalReal,
          .time = *time,
          .stepCount = *stepCount,
          .globalInt1 = *globalInt1,
          .globalInt2 = *globalInt2,
          .stepValue = *stepValue,
          .globalInt3 = *globalInt3,
          .setting1 = narrow(setting1),
          .setting2 = narrow(setting2)};
}

CFDInitParam packCFDInitParam(float* rdata, int32_t* idata, int32_t* block, float* densg,
                              float* pres, float* enrg, float* prop, float* ohm, float* eoff,
                              float* tdet, float* eta, float* velo, float* dbuf, float* ebuf,
                              int32_t* leak, float* pdomainCoord, const int32_t* zero,
                              const int32_t* numDomains) {
  return {.rdata = rdata,
          .idata = idata,
          .block = block,
          .densg = densg,
          .pres = pres,
          .enrg = enrg,
          .prop = prop,
          .ohm = ohm,
          .eoff = eoff,
          .tdet = tdet,
          .eta = eta,
          .velo = velo,
          .dbuf = dbuf,
          .ebuf = ebuf,
          .leak = leak,
          .pdomainCoord = pdomainCoord,
          .zero = *zero,
          .numDomains = *numDomains};
}

CFDParam packCFDParam(int32_t* block, float* ohm, float* eoff, float* tdet, float* densg,
                      float* enrg, float* dbuf, float* ebuf, double* releasedEnergy,
                      double* boundaryEnergy, double* internalEnergy, double* kineticEnergy,
                      double* nextStep, const float* stepLength, float* maxSoundSpeed,
                      float* maxGasSpeed, const double* time, const float* unusedSetting,
                      const int32_t* geometryCountdown) {
  return {.block = block,
          .ohm = ohm,
          .eoff = eoff,
          .tdet = tdet,
          .densg = densg,
          .enrg = enrg,
          .dbuf = dbuf,
          .ebuf = ebuf,
          .releasedEnergy = releasedEnergy,
          .boundaryEnergy = boundaryEnergy,
          .internalEnergy = internalEnergy,
          .kineticEnergy = kineticEnergy,
          .nextStep = nextStep,
          .maxSoundSpeed = maxSoundSpeed,
          .maxGasSpeed = maxGasSpeed,
          .stepLength = *stepLength,
          .time = narrow(time),
          .unusedSetting = *unusedSetting,
          .geometryCountdown = *geometryCountdown};
}

CFDPressureParam packCFDPressureParam(float* ebuf, float* surfPres, float* force, const double* dt,
                                      const float* elapsed) {
  return {
      .ebuf = ebuf, .surfPres = surfPres, .force = force, .dt = narrow(dt), .elapsed = *elapsed};
}

CFDDataParam packCFDGetDataParam(float* densg, float* pres, float* velo, float* eta, float* enrg,
                                 float* momentum, const int32_t* wait) {
  return {densg, pres, velo, eta, enrg, momentum, *wait, nullptr, nullptr};
}

CFDDataParam packCFDSetDataParam(float* densg, float* pres, float* velo, float* eta, float* enrg) {
  return {densg, pres, velo, eta, enrg, nullptr, 0, nullptr, nullptr};
}

CFDDatabaseDataParam packCFDDatabaseDataParam(float* prop) {
  return {prop};
}
