// Entry points of the 3-D GPU SPH solver and the two records that carry the
// model's arrays and settings to it. Every argument is passed by reference;
// arrays stay owned by the model database, scalars are read into the record.
#pragma once

#include <cstdint>
#include <string>

class SPHFluidSolver;

// The set-up data of the solver, in the order the constructor reads it. The
// fields marked "not read" are carried so that the argument list stays whole.
struct SPHFluidStructureCreate {
  float* coord;  // x, y, z, h per particle
  float* velo;   // vx, vy, vz, mass per particle
  float* density;
  float* pres;
  int32_t* ghost;             // not read
  int32_t* fail;              // status per particle
  int32_t* geo;               // 1-based part of each particle
  float* eint;                // specific internal energy
  float* history;             // historyCount values per particle, slot-major
  float* stress;              // 6 components per particle, component-major
  float* prop;                // 61 floats per part
  float* pdomainRad;          // not read
  float* domainBox;           // not read
  int32_t* gridCells;         // not read
  double* nodeCoord;          // not read
  int32_t* face1;             // not read
  int32_t* contactFaceCount;  // not read
  int32_t partCount;
  int32_t restartFlag;   // 1: re-created from a restart dump
  float supportRadius;   // 2h
  int32_t boxCellCount;  // cells of the SPH contact box, -1 none
  int32_t particleCount;
  int32_t dimension;
  int32_t formulation;   // 1, 4, 6, 101, 1000 or 1006
  int32_t symmetryCode;  // 0 none, 1 x, 2 y, 3 z, 4 xy, 5 yz, 6 xz, 7 all
  float smoothingRatio;
  double* boundaryBox;         // lower x, y, z, upper x, y, z
  int32_t* boundaryFaceTypes;  // condition of each face, same order
  int32_t* curveInts;          // 10 ints per curve
  double* curveValues;         // (x, y) pairs
  int32_t curveCount;
  int32_t historyCount;
  int32_t stateSlot;       // 1-based, 0 none
  int32_t constraintSlot;  // 1-based, 0 none
  int32_t optionFlags;     // bit 2: fragment search and output
  int32_t* particleIds;
  int32_t gpuMode;  // 0 planner, 3 the SPH row of the device table
  int32_t binaryParticleCount;
  int32_t precision;  // 1 double
  int32_t requestedDevice;
  int32_t deviceOrder;
  int32_t* deviceList;    // 10 device ids, -1 empty
  int32_t* particleData;  // not read
  int32_t contactOn;      // not read
};

// The step data of the solver, in the order of the run entry's arguments.
struct SPHFluidStructureRun {
  float* coord;
  float* velo;
  float* force;
  float* pres;
  float* eint;
  float* density;
  float* freeSurface;
  int32_t* fail;
  int32_t* geo;  // not read
  float* prop;
  float* stepSumOut;
  float* stress;
  float* history;
  double dt;
  double dtPrevious;
  double* newTimeStepOut;
  double time;
  double resultClock;
  double asciiClock;
  double dumpClock;  // not read
  double resultInterval;
  double asciiInterval;
  double dumpInterval;  // not read
  double endTime;       // not read
  int32_t pullEveryStep;
  int32_t erosionMode;
  double* gravity;
  int32_t* gravityAxes;
  double* gravityWorkOut;
  int32_t* particleIds;
  // The contact and structure arrays below are not read.
  int32_t* particleData;
  int32_t* contNode;
  double* nodeCoord;
  double* nodeVelo;
  int32_t* nodeExt;
  int32_t* nodeFree;
  int32_t* face1;
  int32_t* face4;
  int32_t* face5;
  int32_t* faceExt;
  int32_t* contFace;
  int32_t* contPtrBuk;
  int32_t* contBuk;
  int32_t* contBukIndx;
  int32_t* contCflg;
  int32_t* contCflg2;
  float* contTsearch;
  float* rdata;
  float* contData;
  double* faceVmax;
  float* contEta;
  float* contXi;
  double* nodeNorm;
  int32_t nodeCount;
  double* contForce;
  double* faceNorm;
  double* faceSize;
  int32_t terminate;
};

// The one 3-D solver of the process; null until created.
extern SPHFluidSolver* sph_fluid_solver;

// prefix: the output folder (trailing blanks are dropped), NUL-terminated.
void gpu_sph_fluid_create_(
    const char* prefix, float* coord, float* velo, float* density, float* pres, float* prop,
    int32_t* ghost, int32_t* fail, int32_t* geo, float* eint, float* history, float* stress,
    float* pdomainRad, float* domainBox, int32_t* gridCells, double* nodeCoord, int32_t* face1,
    int32_t* contactFaceCount, const int32_t& partCount, const int32_t& restartFlag,
    const int32_t& boxCellCount, const int32_t& particleCount, const float& supportRadius,
    const int32_t& dimension, const int32_t& formulation, const int32_t& symmetryCode,
    const float& smoothingRatio, double* boundaryBox, int32_t* boundaryFaceTypes,
    int32_t* curveInts, double* curveValues, const int32_t& curveCount, const int32_t& historyCount,
    const int32_t& stateSlot, const int32_t& constraintSlot, const int32_t& optionFlags,
    int32_t* particleIds, const int32_t& gpuMode, const int32_t& binaryParticleCount,
    const int32_t& precision, const int32_t& requestedDevice, const int32_t& deviceOrder,
    int32_t* deviceList, int32_t* particleData, const int32_t& contactOn);

#define KESTROM_SPH_RUN_PARAMETERS                                                                 \
  float *coord, float *velo, float *force, float *pres, float *eint, float *density,               \
      float *freeSurface, int32_t *fail, int32_t *geo, float *prop, float *stepSumOut,             \
      float *stress, float *history, const double &dt, const double &dtPrevious,                   \
      double *newTimeStepOut, const double &time, const double &resultClock,                       \
      const double &asciiClock, const double &dumpClock, const double &resultInterval,             \
      const double &asciiInterval, const double &dumpInterval, const double &endTime,              \
      const int32_t &pullEveryStep, const int32_t &erosionMode, double *gravity,                   \
      int32_t *gravityAxes, double *gravityWorkOut, int32_t *particleIds, int32_t *particleData,   \
      int32_t *contNode, double *nodeCoord, double *nodeVelo, int32_t *nodeExt, int32_t *nodeFree, \
      int32_t *face1, int32_t *face4, int32_t *face5, int32_t *faceExt, int32_t *contFace,         \
      int32_t *contPtrBuk, int32_t *contBuk, int32_t *contBukIndx, int32_t *contCflg,              \
      int32_t *contCflg2, float *contTsearch, float *rdata, float *contData, double *faceVmax,     \
      float *contEta, float *contXi, double *nodeNorm, const int32_t &nodeCount,                   \
      double *contForce, double *faceNorm, double *faceSize, const int32_t &terminate

// One step of the solver over the 58 step arguments.
void gpu_sph_fluid_run_(KESTROM_SPH_RUN_PARAMETERS);
// The fragment table over the same arguments.
void gpu_sph_fragment_output_(KESTROM_SPH_RUN_PARAMETERS);
// Appends the int32 132456 to "kestrom_state_sph1.bin" in the working folder.
void gpu_sph_dump_increments_(const char* name);
// The solver's last rates as the float record of the restart dump: its
// length (0 without a solver), the record written into `host`, and read
// back from it (false with the fault when it is not of this model's solver).
int64_t gpu_sph_carried_length_();
void gpu_sph_carried_to_host_(float* host);
bool gpu_sph_carried_from_host_(const float* host, int64_t length, std::string& fault);
// Whether the step of an SPH formulation (1, 4, 6, 101, 1000, 1006) is
// built; a run of a formulation without one is refused in the model build.
bool sph_fluid_step_built_(int32_t formulation);
// Whether the step of an SPH formulation feeds particles waiting in an
// emitter into the model (6, 101 and 1006); with the others they would wait
// for ever, so their emitters are refused in the model build.
bool sph_fluid_step_emits_(int32_t formulation);
