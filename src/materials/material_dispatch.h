// Internals of the material stage shared by the per-cycle dispatch, the
// start-up dispatch and their tests: the class arrays handed to the dispatch
// and the per-type tables.
#pragma once

#include <cstdint>

// Arguments of the per-cycle dispatch of one solid class, in the order the
// stage hands them over: shared arrays, the class arrays, the curve tables,
// the part record, the field values, nfield, the class code and nip. Every
// pointer addresses the first element of its named array.
struct MaterialClassArgs {
  const int32_t* part_matid;
  const int32_t* part_eosid;
  const int32_t* mat_type;
  double* mat_parm;
  const double* eos_parm;
  const int32_t* pid;
  const double* strain;
  const double* deps;
  double* stress;
  const double* esize;
  const double* volume;
  const double* inivol;
  const int32_t* lochis;
  double* history;
  int32_t* fail;
  const double* fmat;
  const double* rmat;
  double* stiffness;
  float* eint;
  double* eosdata;
  const double* umat;
  const int32_t* solid_group;
  float* gpu_dmg;
  const int32_t* lc_idat;
  const double* lc_rdat;
  const double* lc_val;
  const int32_t* lc_u2i;
  double* part_rdata;
  double* field;
  int32_t nfield;
  int32_t element_class;
  int32_t nip;
  // In the first cycle of a run, the class's flags of the elements restored
  // from a state (the update keeps their stress and history); else null.
  const int32_t* restored = nullptr;
};

// Where the update of an element reads its strain increments, point volumes
// and F: the class arrays, or the block buffers of the element sweep.
struct ElementPlaces {
  const double* deps;
  const double* volume;
  const double* fmat;
};

// The class arrays of class c (1..9) as the stage hands them over; nfield is
// max(1, field_value_count).
MaterialClassArgs material_class_args(int32_t c);

// Dispatch of one class for one cycle (GPU branch or CPU path).
void mat_main_2_(const MaterialClassArgs& a);

// Highest material type number of the dispatch tables.
inline constexpr int32_t kMaxMaterialType = 68;

// Counter kinds of the routine table.
enum class PointCounter : uint8_t { kNone, kEvaluated, kPassed };

// One row of the routine table: whether the type has a routine (built or
// not), its counter, the start values of the four accumulators (shear, bulk,
// xi, bfac) with the stiffness column each is stored into (0: not stored),
// whether a column is only stored when the value is not 0, and the equation
// of state (0 none, 1 applied with xi from 0, 2 with xi from stored column 3).
struct MaterialRoutineRow {
  bool has_routine;
  PointCounter counter;
  double start[4];
  int8_t column[4];
  bool nonzero_only;
  int8_t eos;
};
const MaterialRoutineRow& material_routine_row(int32_t type);

// The largest stress magnitude an element update may leave, in model units.
double material_stress_range();
