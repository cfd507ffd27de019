// Entry points of the 2-D GPU SPH solver and the two records that carry the
// model's arrays and settings to it. Every argument is passed by reference;
// arrays stay owned by the model database, scalars are read into the record
// at the call.
#pragma once

#include <cstdint>

class SPH2DSolver;

// The set-up data of the solver, in record order (the entry point's
// argument order differs).
struct SPH2DStructureCreate {
  float* coord;  // x, y, z, h per particle
  float* velo;   // vx, vy, vz, mass per particle
  float* density;
  float* pres;
  int32_t* ghost;  // ghost marker per particle
  int32_t* fail;   // state: 0 active, 1 removed, 2 held
  int32_t* geo;    // 1-based row of the particle's part in prop
  float* eint;     // specific internal energy
  float* history;  // four values per particle
  float* prop;     // 52 floats per part
  int32_t partCount;
  int32_t restartFlag;   // nonzero: the specific energy starts from eint
  float supportRadius;   // 2h, the first cell size
  int32_t boxCellCount;  // cells of the set-up's box, -1: the solver sizes them
  int32_t particleCount;
  int32_t dimension;
  int32_t formulation;
  int32_t symmetryCode;  // 0 none, 2 about the y axis
  int32_t requestedDevice;
  int32_t deviceOrder;
};

// The step data of the solver, in the order of the run entry's arguments.
struct SPH2DStructureRun {
  float* coord;
  float* velo;
  float* force;
  float* pres;
  float* eint;
  float* density;
  float* freeSurface;  // not read
  int32_t* fail;
  int32_t* geo;  // not read
  float* prop;
  float* stepSumOut;
  float* stress;
  float* history;
  float dt;
  float dtPrevious;
  float* newTimeStepOut;
  float time;
  float resultClock;
  float asciiClock;
  float dumpClock;  // not read
  float resultInterval;
  float asciiInterval;
  float dumpInterval;  // not read
  int32_t cycle;       // not read
};

// The one 2-D solver of the process; null until created.
extern SPH2DSolver* sph_2D_solver;

// Adds the device memory estimate of the 2-D solver (MB, at least 1) to
// total; no solver, no change.
void gpu_sph_2d_allocated_(int32_t& total);
// Destroys the 2-D solver (its timing table goes to "sph.info"); no solver,
// no effect.
void gpu_sph_2d_destroy_();
// Does nothing: the timing table is written when the solver is destroyed.
void gpu_sph_2d_timer_result_();
