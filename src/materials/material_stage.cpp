// Per-cycle material stage: the walk over the nine solid classes and the
// dispatch of the stress update by material type over part runs, with the
// erosion criteria of the part, the strain-increment check and the
// internal-energy balance.
//
// The elements of a run are updated in parallel; every erosion of a pass is
// executed afterwards in ascending element order, so the arrays, the part
// energies and the eroded-element list do not depend on the thread count.
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "gpu_element_entry.h"
#include "gpu_memory.h"
#include "material_layout.h"
#include "materials/damage/damage.h"
#include "materials/element_update.h"
#include "materials/mat_elastic.h"
#include "materials/mat_jc.h"
#include "materials/material_dispatch.h"
#include "materials/material_services.h"
#include "materials/material_sweep.h"
#include "materials/models/eos_gruneisen.h"
#include "materials/models/mat_battery.h"
#include "materials/models/mat_bb.h"
#include "materials/models/mat_bergstrom_boyce.h"
#include "materials/models/mat_ceramic_explosive_cpu.h"
#include "materials/models/mat_composite_cpu.h"
#include "materials/models/mat_composite_damage.h"
#include "materials/models/mat_composite_woven.h"
#include "materials/models/mat_concrete.h"
#include "materials/models/mat_concrete_cpu.h"
#include "materials/models/mat_creep.h"
#include "materials/models/mat_fluid.h"
#include "materials/models/mat_foam_fabric_cpu.h"
#include "materials/models/mat_forming.h"
#include "materials/models/mat_forming_r.h"
#include "materials/models/mat_function_cpu.h"
#include "materials/models/mat_function_hyper.h"
#include "materials/models/mat_glass.h"
#include "materials/models/mat_granular_cap.h"
#include "materials/models/mat_hoek_brown.h"
#include "materials/models/mat_hot_forming.h"
#include "materials/models/mat_hot_forming_legacy.h"
#include "materials/models/mat_hss.h"
#include "materials/models/mat_hybrix.h"
#include "materials/models/mat_jc_field.h"
#include "materials/models/mat_metal.h"
#include "materials/models/mat_metal_cpu.h"
#include "materials/models/mat_ml_orthotropic.h"
#include "materials/models/mat_mm_concrete.h"
#include "materials/models/mat_mmc.h"
#include "materials/models/mat_mmc_ost.h"
#include "materials/models/mat_modified_cam_clay.h"
#include "materials/models/mat_mooney_rivlin.h"
#include "materials/models/mat_orthotropic.h"
#include "materials/models/mat_orthotropic_2.h"
#include "materials/models/mat_ostrel.h"
#include "materials/models/mat_powder_burn.h"
#include "materials/models/mat_soil.h"
#include "materials/models/mat_tissue_dispersed.h"
#include "materials/models/mat_trip.h"
#include "materials/models/mat_visco_plastic.h"
#include "materials/models/mat_yeoh.h"
#include "materials/models/mat_za.h"
#include "materials_entry.h"
#include "mesh_entry.h"
#include "particles_entry.h"
#include "scripting_entry.h"
#include "solid_elements.h"
#include "units_system.h"

namespace {

// Equation-of-state type of the Mie-Grueneisen records.
constexpr int32_t kEosGruneisen = 1;

// Material types of the elastic and the Johnson-Cook cards.
constexpr int32_t kElasticType = 1;
constexpr int32_t kJcType = 2;

using PointRoutine = void (*)(PointCall&);

// The point bodies of mat_elastic_ and mat_jc_, called directly so that the
// element loop inlines them.
void call_elastic(PointCall& c) {
  mat_elastic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.acc[0], c.acc[1],
                    c.acc[3], c.dt, CpuDamage{});
}
void call_jc(PointCall& c) {
  mat_jc_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.dt, CpuDamage{});
}
void call_metal(PointCall& c) {
  mat_metal_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, *c.volume, c.fields,
                  c.nfield, c.dt, CpuCurves(c.lc_idat, c.lc_val), MetalCpuDamage{});
}
void call_foam(PointCall& c) {
  mat_foam_point(c.strain, c.deps, c.stress, *c.size, c.history, c.record, *c.counter, c.dt,
                 CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
}
void call_cable(PointCall& c) {
  mat_cable_point(c.strain, c.umat, c.stress, *c.counter, c.history, c.record, c.acc[0], c.acc[1]);
}
void call_fabric_isotropic(PointCall& c) {
  mat_fabric_isotropic_point(c.deps, c.stress, c.history, c.record, c.umat, *c.volume, c.acc[3],
                             c.dt, c.time);
}
void call_viscous_foam(PointCall& c) {
  mat_viscous_foam_point(c.deps, c.umat, c.stress, c.history, c.record, *c.volume, c.acc[3], c.dt,
                         CpuCurves(c.lc_idat, c.lc_val));
}
void call_fabric(PointCall& c) {
  mat_fabric_point(c.strain, c.deps, c.stress, c.history, *c.volume, c.record, c.umat, *c.counter,
                   c.dt, c.time, c.start_time);
}
void call_ml_orthotropic(PointCall& c) {
  mat_ml_orthotropic_point(
      c.strain, c.deps, c.stress, *c.counter, c.history, c.record,
      ml_orthotropic_viscous_step(MlOrthotropicVariant{}, c.previous_dt, c.dt));
}
void call_orthotropic(PointCall& c) {
  mat_orthotropic_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record, c.acc[3], c.dt);
}
void call_orthotropic_2(PointCall& c) {
  mat_orthotropic_2_point(c.strain, c.deps, c.umat, c.stress, *c.counter, c.history, c.record,
                          CpuCurves(c.lc_idat, c.lc_val));
}
void call_composite(PointCall& c) {
  mat_composite_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record, *c.volume,
                      *c.volume0, c.dt);
}
void call_composite_woven(PointCall& c) {
  double c3[3];
  if (!mat_composite_woven_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record,
                                 *c.volume, *c.volume0, c.dt, c3))
    composite_woven_flag_(c.element, c.point, c.record, c3);
}
void call_composite_damage(PointCall& c) {
  mat_composite_damage_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record, *c.volume,
                             *c.volume0);
}
void call_tissue_dispersed(PointCall& c) {
  tissue_dispersed_check_(c.record);
  mat_tissue_dispersed_point(c.stress, c.fmat, c.umat, c.history, c.record, c.acc[0], c.acc[1]);
}
void call_bb(PointCall& c) {
  mat_bb_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, *c.volume, *c.counter, c.dt,
               CpuCurves(c.lc_idat, c.lc_val));
}
void call_bergstrom_boyce(PointCall& c) {
  mat_bergstrom_boyce_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, *c.volume,
                            c.acc[3], *c.counter, c.dt);
}
void call_mooney_rivlin(PointCall& c) {
  mat_mooney_rivlin_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, c.acc[3], c.dt,
                          CpuCurves(c.lc_idat, c.lc_val));
}
void call_yeoh(PointCall& c) {
  mat_yeoh_point(c.strain, c.deps, c.stress, c.fmat, c.history, c.record, c.acc[0], c.acc[3],
                 *c.counter, c.dt, CpuCurves(c.lc_idat, c.lc_val));
}
void call_creep(PointCall& c) {
  mat_creep_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[0], c.acc[1], c.dt,
                  CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
}
void call_trip(PointCall& c) {
  mat_trip_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[0], c.acc[1],
                 CpuCurves(c.lc_idat, c.lc_val));
}
void call_jc_field(PointCall& c) {
  mat_jc_field_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.dt);
}
void call_visco_plastic(PointCall& c) {
  mat_visco_plastic_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.acc[3],
                          c.acc[0], c.acc[2], c.dt, CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
}
void call_za(PointCall& c) {
  mat_za_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
               CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
}
void call_forming(PointCall& c) {
  mat_forming_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record,
                    CpuCurves(c.lc_idat, c.lc_val), MetalCpuDamage{});
}
void call_forming_r(PointCall& c) {
  mat_forming_r_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record,
                      CpuCurves(c.lc_idat, c.lc_val), MetalCpuDamage{});
}
void call_hss(PointCall& c) {
  mat_hss_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, *c.volume, c.acc[3],
                c.acc[2], c.dt, CpuCurves(c.lc_idat, c.lc_val), MetalCpuDamage{});
}
void call_jhc(PointCall& c) {
  mat_jhc_point(c.deps, c.stress, *c.fail, c.history, c.record, *c.volume, *c.volume0, c.acc[1],
                c.dt);
}
void call_ceramic(PointCall& c) {
  mat_ceramic_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], CpuDamage{});
}
void call_jhc_concrete(PointCall& c) {
  mat_jhc_concrete_point(c.strain, c.deps, c.stress, *c.fail, c.history, c.record, c.acc[1], c.dt,
                         CpuCurves(c.lc_idat, c.lc_val));
}
void call_mhjc_concrete(PointCall& c) {
  mat_mhjc_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.dt);
}
void call_concrete_2021(PointCall& c) {
  mat_concrete_2021_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                          c.time, c.start_time);
}
void call_undetonated_explosive(PointCall& c) {
  mat_undetonated_explosive_point(c.strain, c.deps, c.stress, c.history, c.record, c.dt);
}
void call_lee_tarver(PointCall& c) {
  mat_lee_tarver_point(c.deps, c.stress, c.history, c.record, c.acc[1], c.dt,
                       c.time == c.start_time,
                       LeeTarverCpuNotes{c.time, c.element, c.point, c.element_class});
}

void call_hot_forming(PointCall& c) {
  mat_hot_forming_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                        CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
}
void call_hot_forming_legacy(PointCall& c) {
  mat_hot_forming_legacy_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                               c.previous_dt, CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
}
void call_ostrel(PointCall& c) {
  mat_ostrel_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.dt,
                   CpuCurves(c.lc_idat, c.lc_val), CpuDamage{});
}
void call_modified_cam_clay(PointCall& c) {
  mat_modified_cam_clay_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[0], c.acc[1]);
}
void call_hybrix(PointCall& c) {
  mat_hybrix_point(c.strain, c.stress, c.history, c.record, *c.volume);
}
void call_powder_burn(PointCall& c) {
  mat_powder_burn_point(c.strain, c.deps, c.stress, *c.counter, c.history, c.record, c.dt,
                        CpuDamage{});
}
void call_glass(PointCall& c) {
  mat_glass_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[3], c.dt);
}
void call_soil(PointCall& c) {
  mat_soil_point(c.strain, c.deps, c.stress, c.history, c.record, CpuCurves(c.lc_idat, c.lc_val));
}
void call_granular_cap(PointCall& c) {
  mat_granular_cap_point(c.strain, c.deps, c.stress, c.history, c.record,
                         CpuCurves(c.lc_idat, c.lc_val));
}
void call_hoek_brown(PointCall& c) {
  mat_hoek_brown_point(c.strain, c.deps, c.stress, c.history, c.record);
}
void call_mmc(PointCall& c) {
  mat_mmc_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                c.time == c.start_time);
}
void call_fluid(PointCall& c) {
  mat_fluid_point(c.strain, c.deps, c.stress, c.history, c.record, c.dt);
}
void call_function(PointCall& c) {
  mat_function_point(c.strain, c.deps, c.stress, c.history, c.record, *c.counter, c.acc[1], c.dt,
                     c.time, CpuFunctions{}, CpuCurves(c.lc_idat, c.lc_val), MetalCpuDamage{});
}
void call_function_hyper(PointCall& c) {
  mat_function_hyper_point(c.fmat, c.stress, c.record, CpuEnergy{}, &c.history[0]);
}
void call_battery(PointCall& c) {
  mat_battery_point(c.strain, c.deps, c.stress, c.history, c.record, *c.volume, c.dt, c.time,
                    CpuCurves(c.lc_idat, c.lc_val));
}
void call_concrete(PointCall& c) {
  mat_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                     c.time, c.start_time, false);
}
void call_concrete_2018(PointCall& c) {
  mat_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                     c.time, c.start_time, true);
}
void call_mmc_ost(PointCall& c) {
  mat_mmc_ost_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                    c.time, c.start_time, CpuCurves(c.lc_idat, c.lc_val));
}
void call_mm_concrete(PointCall& c) {
  mat_mm_concrete_point(c.strain, c.deps, c.stress, c.history, c.record, c.acc[1], c.acc[3], c.dt,
                        c.time, c.start_time, CpuCurves(c.lc_idat, c.lc_val));
}

// Compiled user material n (types 10-14): the library's "mat_user_n" on the
// point's records, the accumulators as its four stiffness values. The
// library keeps one set of buffers: its elements run on the calling thread.
template <int N>
void call_user(PointCall& c) {
  static constexpr const char* kNames[5] = {"mat_user_1", "mat_user_2", "mat_user_3", "mat_user_4",
                                            "mat_user_5"};
  mat_user_calc_(kNames[N - 1], const_cast<double*>(c.strain), const_cast<double*>(c.deps),
                 c.stress, const_cast<double*>(c.fmat), const_cast<double*>(c.umat), *c.counter,
                 ig(kTopologyChanged), c.history, c.record, c.acc, c.element, c.point,
                 c.element_class, c.dt, c.time);
}

// Types whose routines serve one thread (the user library, the interpreter).
constexpr bool serial_type(int32_t type) {
  return type >= 10 && type <= 19;
}

constexpr PointCounter Y = PointCounter::kEvaluated;
constexpr PointCounter N = PointCounter::kNone;
constexpr PointCounter P = PointCounter::kPassed;

// Accumulator columns: shear -> 1, bulk -> 2, xi -> 3, bfac -> 4.
constexpr MaterialRoutineRow row(bool routine, PointCounter counter, bool shear, bool bulk, bool xi,
                                 bool bfac, double bfac_start = 0.0, int8_t eos = 0,
                                 bool nonzero_only = false) {
  return MaterialRoutineRow{routine,
                            counter,
                            {0.0, 0.0, 0.0, bfac_start},
                            {static_cast<int8_t>(shear ? 1 : 0), static_cast<int8_t>(bulk ? 2 : 0),
                             static_cast<int8_t>(xi ? 3 : 0), static_cast<int8_t>(bfac ? 4 : 0)},
                            nonzero_only,
                            eos};
}
constexpr MaterialRoutineRow kNoRoutine = row(false, N, false, false, false, false);
constexpr MaterialRoutineRow kPlain = row(true, N, false, false, false, false);
constexpr MaterialRoutineRow kCounted = row(true, Y, false, false, false, false);
constexpr MaterialRoutineRow kBulk = row(true, N, false, true, false, false);
constexpr MaterialRoutineRow kBulkBfac = row(true, N, false, true, false, true);
constexpr MaterialRoutineRow kShearBulk = row(true, N, true, true, false, false);

// The routine table, one row per type 0..68 (user materials 10..14 keep their
// results array in the accumulators: columns 1, 2 and 4, each only when not 0).
constexpr MaterialRoutineRow kRoutineTable[kMaxMaterialType + 1] = {
    kNoRoutine,                                             // 0
    row(true, Y, true, true, false, true),                  // 1 elastic
    row(true, Y, false, false, false, false, 0.0, 1),       // 2 Johnson-Cook
    row(true, Y, false, false, false, false, 0.0, 1),       // 3 metal
    kNoRoutine,                                             // 4 rigid
    kNoRoutine,                                             // 5
    kCounted,                                               // 6 forming
    kPlain,                                                 // 7 granular
    row(true, N, false, false, false, false, 0.0, 2),       // 8 fluid
    row(true, N, false, false, false, true),                // 9 orthotropic
    row(true, Y, true, true, false, true, 0.0, 1, true),    // 10 user 1
    row(true, Y, true, true, false, true, 0.0, 1, true),    // 11
    row(true, Y, true, true, false, true, 0.0, 1, true),    // 12
    row(true, Y, true, true, false, true, 0.0, 1, true),    // 13
    row(true, Y, true, true, false, true, 0.0, 1, true),    // 14
    kNoRoutine,                                             // 15 Python user 1
    kNoRoutine,                                             // 16
    kNoRoutine,                                             // 17
    kNoRoutine,                                             // 18
    kNoRoutine,                                             // 19
    kBulk,                                                  // 20 JH ceramic
    kBulk,                                                  // 21 HJC concrete
    kCounted,                                               // 22 foam
    kPlain,                                                 // 23 composite damage
    kShearBulk,                                             // 24 creep
    kCounted,                                               // 25 orthotropic 2
    kCounted,                                               // 26 multilayer
    kPlain,                                                 // 27 granular cap
    row(true, N, false, false, false, true, 1.0),           // 28 Mooney-Rivlin
    kCounted,                                               // 29 JC field
    row(true, N, true, true, false, false, 0.0, 0, true),   // 30 tissue
    row(true, N, false, true, false, false, 0.0, 0, true),  // 31 ceramic
    row(true, Y, true, false, true, true),                  // 32 visco-plastic
    kPlain,                                                 // 33 forming R
    kBulkBfac,                                              // 34 concrete 2017
    row(true, Y, true, true, false, false),                 // 35 cable
    kPlain,                                                 // 36 composite
    kPlain,                                                 // 37 woven composite
    kNoRoutine,                                             // 38 rebar
    kCounted,                                               // 39 powder burn
    row(true, Y, false, false, false, true),                // 40 Bergstrom-Boyce
    row(true, Y, false, false, false, false, 0.0, 1),       // 41 ZA
    kPlain,                                                 // 42 Hoek-Brown
    kPlain,                                                 // 43 Hybrix
    kCounted,                                               // 44 fabric
    row(true, N, false, false, false, true),                // 45 viscous foam
    kBulk,                                                  // 46 Lee-Tarver
    row(true, N, false, false, false, true, 1.0),           // 47 glass
    kShearBulk,                                             // 48 TRIP
    kShearBulk,                                             // 49 MCC
    row(true, Y, false, false, true, true),                 // 50 HSS
    kBulkBfac,                                              // 51 concrete 2018
    row(true, P, false, false, false, false),               // 52 Ostrel
    kBulkBfac,                                              // 53 MMC
    row(true, Y, false, false, false, false, 0.0, 1),       // 54 hot forming legacy
    kBulkBfac,                                              // 55 MMC-Ost
    kCounted,                                               // 56 hot forming
    kNoRoutine,                                             // 57
    kNoRoutine,                                             // 58
    kBulk,                                                  // 59 MHJC
    kBulkBfac,                                              // 60 concrete 2021
    kBulkBfac,                                              // 61 MM concrete
    row(true, Y, true, false, false, true, 1.0, 2),         // 62 Yeoh
    row(true, Y, false, false, false, false, 0.0, 2),       // 63 Bergstrom-Boyce
    row(true, Y, false, true, false, false),                // 64 Tolva
    kCounted,                                               // 65 function hyper
    kCounted,                                               // 66 battery
    row(true, Y, false, false, false, true),                // 67 fabric isotropic
    row(true, Y, false, false, false, false, 0.0, 1),       // 68 explosive
};

// Scratch of the pass: the erosion code of each element of the class that the
// pass executes afterwards (0: none). Grows with the largest class, never
// per cycle.
// Per-element erosion codes of a run: the update's (0) and the
// strain-increment check's (1).
std::vector<int32_t>& pass_codes(int64_t n, int which = 0) {
  static std::vector<int32_t> codes[2];
  std::vector<int32_t>& c = codes[which];
  if (static_cast<int64_t>(c.size()) < n) c.resize(static_cast<size_t>(n));
  return c;
}

void erode_marked(int32_t e1, int32_t e2, int32_t cls, std::vector<int32_t>& codes) {
  for (int32_t e = e1; e <= e2; ++e) {
    if (codes[e - 1] == 0) continue;
    const int32_t code = codes[e - 1];
    codes[e - 1] = 0;
    erode_element_(e, cls, code);
  }
}

// Runs shorter than this are walked on the calling thread: a parallel region
// costs more than it saves there.
constexpr int32_t kParallelRun = 2048;

int64_t point_base(int32_t e, int32_t nip) {
  return static_cast<int64_t>(e - 1) * nip;
}

// Erodes the elements of a run that the check found, in element order, and
// clears their stress as the update does for an eroded element.
void erode_checked(const MaterialClassArgs& a, int32_t e1, int32_t e2,
                   std::vector<int32_t>& checked) {
  for (int32_t e = e1; e <= e2; ++e) {
    if (checked[e - 1] == 0) continue;
    checked[e - 1] = 0;
    erode_element_(e, a.element_class, kErosionLargeStrainIncrement);
    double* stress = a.stress + 6 * point_base(e, a.nip);
    std::fill(stress, stress + 6LL * a.nip, 0.0);
  }
}

std::vector<double>& block_sums(int64_t n) {
  static std::vector<double> sums;
  if (static_cast<int64_t>(sums.size()) < n) sums.resize(static_cast<size_t>(n));
  return sums;
}

// What the update of a part run needs besides the class arrays.
struct RunContext {
  int32_t e1 = 0, e2 = 0, nel = 0;
  ElementUpdateContext update;
  int32_t* codes = nullptr;
  int32_t* checked = nullptr;
  double* part_energy = nullptr;
  // Johnson-Cook without damage model and equation of state: the card's
  // constants of the step, for the one-pass element update.
  bool jc_pass = false;
  JcConstants jc{};
  // The elastic material without damage model and equation of state: the
  // one-pass element update.
  bool elastic_pass = false;
  // The elements on the calling thread in element order.
  bool serial = false;
};

// The largest stress magnitude an update may leave, 1e22 Pa in the model's
// units: above the rest-mass energy density rho c^2 of the densest matter
// (osmium, 2e21 Pa), which no stress of a continuum can exceed without
// storing more work than the mass-energy of the material, and ten orders
// above the pressures of hypervelocity impact. No sound run gets there.
constexpr double kStressRangeSi = 1.0e22;

// The point call of a routine of the table, for the element body.
template <PointRoutine routine>
struct CpuPoint {
  static constexpr bool kHasRoutine = routine != nullptr;
  static constexpr bool kWholeElement = false;
  void operator()(PointCall& c) const {
    if constexpr (kHasRoutine) routine(c);
  }
};

// Johnson-Cook takes the points of the element phase by phase.
struct CpuJcElement {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = true;
  void element(const ElementUpdateContext& c, const ElementData& d, int32_t nip, int32_t& counter,
               double*) const {
    mat_jc_element_(nip, d.strain, d.deps, d.stress, counter, d.history, c.nsv, c.record, c.dt,
                    CpuDamage{});
  }
};

// The elastic material takes the points of the element in vector lanes, a
// card with a damage model point by point (accumulators: shear, bulk, -,
// bfac).
struct CpuElasticElement {
  static constexpr bool kHasRoutine = true;
  static constexpr bool kWholeElement = true;
  void element(const ElementUpdateContext& c, const ElementData& d, int32_t nip, int32_t& counter,
               double* acc) const {
    if (mat_elastic_element_lanes_(0, nip, d.strain, d.deps, d.stress, d.history, c.nsv, c.record,
                                   c.dt, acc[0], acc[1], acc[3]))
      return;
    for (int32_t p = 0; p < nip; ++p)
      mat_elastic_point(d.strain + 6 * p, d.deps + 6 * p, d.stress + 6 * p, counter,
                        d.history + static_cast<int64_t>(p) * c.nsv, c.record, acc[0], acc[1],
                        acc[3], c.dt, CpuDamage{});
  }
};

template <PointRoutine routine>
using CpuPointOf = std::conditional_t<
    routine == call_jc, CpuJcElement,
    std::conditional_t<routine == call_elastic, CpuElasticElement, CpuPoint<routine>>>;

// The arrays of element e of the class, its increments, volumes and F read
// at `at`.
ElementData element_data(const MaterialClassArgs& a, const RunContext& r, int32_t e,
                         const ElementPlaces& at) {
  const int64_t k0 = point_base(e, a.nip);
  const bool eos = r.update.eos_record != nullptr;
  return ElementData{a.stress + 6 * k0,
                     a.strain + 6 * k0,
                     at.deps,
                     at.volume,
                     at.fmat,
                     a.umat + 6 * k0,
                     a.inivol + k0,
                     a.history + (a.lochis[e - 1] - 1),
                     a.field + static_cast<int64_t>(a.nfield) * k0,
                     a.nfield,
                     a.fail + (e - 1),
                     a.esize + (e - 1),
                     a.stiffness + 6LL * (e - 1),
                     a.eint + k0,
                     eos ? a.eosdata + k0 : nullptr,
                     static_cast<int64_t>(a.nip) * r.nel,
                     e,
                     a.restored != nullptr && a.restored[e - 1] != 0};
}

// An active element of a run in its model's one-pass update; false when the
// pass does not take it (the caller runs the element body, which gives the
// same result). pass(places, acc, adds) runs the model's pass with the
// routine row's accumulators acc (shear, bulk, -, bfac), which start at the
// row's start values; the stiffness words take them (the update without
// damage counts no failed point).
template <class Sum, class Pass>
bool one_pass_element(const MaterialClassArgs& a, const RunContext& r, int32_t e,
                      const ElementPlaces& at, Sum& sum, Pass pass) {
  // The element's places as element_data gives them, only those the pass reads.
  if (a.fail[e - 1] != 0 || (a.restored != nullptr && a.restored[e - 1] != 0)) return false;
  const ElementUpdateContext& c = r.update;
  const int64_t k0 = point_base(e, a.nip);
  const ElementPassArgs places{a.strain + 6 * k0,
                               at.deps,
                               a.stress + 6 * k0,
                               a.history + (a.lochis[e - 1] - 1),
                               c.nsv,
                               at.volume,
                               a.eint + k0,
                               c.limit,
                               c.stress_range};
  const MaterialRoutineRow& row = c.row;
  double acc[4] = {row.start[0], row.start[1], row.start[2], row.start[3]};
  double adds[8];
  switch (pass(places, acc, adds)) {
    case ElementPass::kNotTaken:
      return false;
    case ElementPass::kIncrementOverLimit:
      r.checked[e - 1] = kErosionLargeStrainIncrement;
      return true;
    case ElementPass::kStressOutOfRange:
      r.codes[e - 1] = kErosionInvalidStress;
      for (int32_t p = 0; p < c.nip; ++p) sum += adds[p];
      break;
    case ElementPass::kUpdated:
      for (int32_t p = 0; p < c.nip; ++p) sum += adds[p];
      break;
  }
  for (int i = 0; i < 4; ++i) {
    if (row.column[i] == 0) continue;
    if (row.nonzero_only && acc[i] == 0.0) continue;
    a.stiffness[6LL * (e - 1) + row.column[i] - 1] = acc[i];
  }
  return true;
}

// One element of a run through the element body; `state` is the element's
// failure state as the update must see it. The codes go to the run's
// scratch: the increment check's to `checked`, the update's to `codes`.
// Sum is a double or a PointEnergyAdds.
template <PointRoutine routine, class Sum>
void run_element(const MaterialClassArgs& a, const RunContext& r, int32_t e,
                 const ElementPlaces& at, int32_t state, Sum& sum) {
  if constexpr (routine == call_jc) {
    // The Johnson-Cook pass fills no accumulator.
    auto jc = [&r](const ElementPassArgs& p, double*, double* adds) {
      return mat_jc_element_pass_(r.update.nip, p, r.jc, adds);
    };
    if (r.jc_pass && state == 0 && one_pass_element(a, r, e, at, sum, jc)) return;
  }
  if constexpr (routine == call_elastic) {
    auto elastic = [&r](const ElementPassArgs& p, double* acc, double* adds) {
      const ElementUpdateContext& c = r.update;
      return mat_elastic_element_pass_(c.nip, p, c.record, c.dt, acc[0], acc[1], acc[3], adds);
    };
    if (r.elastic_pass && state == 0 && one_pass_element(a, r, e, at, sum, elastic)) return;
  }
  int32_t checked = 0;
  const int32_t code = element_update_(r.update, element_data(a, r, e, at), state, sum, checked,
                                       CpuPointOf<routine>{});
  if (checked != 0) r.checked[e - 1] = checked;
  if (code != 0) r.codes[e - 1] = code;
}

// The places of element e's increments, volumes and F in the class arrays.
ElementPlaces stored_places(const MaterialClassArgs& a, int32_t e) {
  const int64_t k0 = point_base(e, a.nip);
  return {a.deps + 6 * k0, a.volume + k0, a.fmat + 9 * k0};
}

// The elements of a run in blocks of kEnergyBlock, the blocks in parallel;
// the part energy gains the block sums in block order.
template <PointRoutine routine>
void update_run(const MaterialClassArgs& a, const RunContext& r) {
  const int32_t blocks = (r.e2 - r.e1 + kEnergyBlock) / kEnergyBlock;
  double* sums = block_sums(blocks).data();
#pragma omp parallel for schedule(static) if (!r.serial && r.e2 - r.e1 + 1 >= kParallelRun)
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t first = r.e1 + b * kEnergyBlock;
    const int32_t last = std::min(r.e2, first + kEnergyBlock - 1);
    double sum = 0.0;
    for (int32_t e = first; e <= last; ++e)
      run_element<routine, double>(a, r, e, stored_places(a, e), a.fail[e - 1], sum);
    sums[b] = sum;
  }
  if (!r.update.energy) return;
  double total = 0.0;
  for (int32_t b = 0; b < blocks; ++b) total += sums[b];
  *r.part_energy += total;
}

// The elements e1..e2 of a run of Python user material n (types 15-19): the
// script's mat_user takes them in blocks whose history records follow each
// other, on the calling thread. As for every other type, an element over the
// strain-increment limit is left to the check, a failed one loses its stress,
// each point of an active element books 1/2 (sigma_old V_old + sigma_new V) :
// deps, an element the script marks failed erodes, and an equation of state
// is applied after the script.
template <int N>
void python_run(const MaterialClassArgs& a, const RunContext& r) {
  const ElementUpdateContext& c = r.update;
  const int32_t nip = a.nip;
  std::vector<double>& before = block_sums(static_cast<int64_t>(r.e2 - r.e1 + 1) * nip);
  std::vector<int32_t> state(static_cast<size_t>(r.e2 - r.e1 + 1));
  for (int32_t e = r.e1; e <= r.e2; ++e) {
    const int64_t k0 = point_base(e, nip);
    state[e - r.e1] = a.fail[e - 1];
    if (state[e - r.e1] == 0 && c.energy && strain_increment_exceeds(a.deps + 6 * k0, nip, c.limit))
      r.checked[e - 1] = kErosionLargeStrainIncrement;
    for (int32_t p = 0; p < nip; ++p)
      before[static_cast<size_t>(e - r.e1) * nip + p] =
          point_power_before(a.stress + 6 * (k0 + p), a.deps + 6 * (k0 + p));
  }
  const int64_t words = static_cast<int64_t>(nip) * c.nsv;
  for (int32_t first = r.e1; first <= r.e2;) {
    int32_t last = first;
    while (last < r.e2 && a.lochis[last] == a.lochis[last - 1] + words) ++last;
    const int64_t k0 = point_base(first, nip);
    // The script may rewrite every record it is handed (the class arrays).
    python_engine_mat_user_(N, const_cast<double*>(a.strain + 6 * k0),
                            const_cast<double*>(a.deps + 6 * k0), a.stress + 6 * k0,
                            const_cast<double*>(a.fmat + 9 * k0),
                            const_cast<double*>(a.umat + 6 * k0), a.fail + (first - 1),
                            a.history + (a.lochis[first - 1] - 1), c.record,
                            a.stiffness + 6LL * (first - 1), c.nsv, last - first + 1, nip,
                            a.element_class, c.dt, c.time);
    first = last + 1;
  }
  double sum = 0.0;
  for (int32_t e = r.e1; e <= r.e2; ++e) {
    const int64_t k0 = point_base(e, nip);
    double* stress = a.stress + 6 * k0;
    if (state[e - r.e1] == 1) {
      std::fill(stress, stress + 6LL * nip, 0.0);
      continue;
    }
    if (r.checked[e - 1] != 0) continue;
    if (state[e - r.e1] == 0) {
      if (c.eos_record != nullptr) {
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        element_eos_(c, element_data(a, r, e, stored_places(a, e)), acc);
      }
      if (!stress_in_range(stress, nip, c.stress_range)) r.codes[e - 1] = kErosionInvalidStress;
      else if (a.fail[e - 1] > 0) r.codes[e - 1] = kErosionMaterialFailure;
    } else {
      r.codes[e - 1] = state[e - r.e1];
    }
    if (!c.energy) continue;
    // A script's element that fails in the update ends the step unloaded.
    const bool unloaded = state[e - r.e1] == 0 && r.codes[e - 1] != 0;
    for (int32_t p = 0; p < nip; ++p) {
      const double after =
          unloaded ? 0.0 : point_power_after(stress + 6 * p, a.deps + 6 * (k0 + p));
      const double add = 0.5 * (before[static_cast<size_t>(e - r.e1) * nip + p] + after) *
                         a.volume[k0 + p];
      a.eint[k0 + p] = static_cast<float>(static_cast<double>(a.eint[k0 + p]) + add);
      sum += add;
    }
  }
  if (c.energy) *r.part_energy += sum;
}

using UpdateRun = void (*)(const MaterialClassArgs&, const RunContext&);
using ElementRun = void (*)(const MaterialClassArgs&, const RunContext&, int32_t,
                            const ElementPlaces&, int32_t, double&);
using ElementAddsRun = void (*)(const MaterialClassArgs&, const RunContext&, int32_t,
                                const ElementPlaces&, int32_t, PointEnergyAdds&);

struct RunRoutines {
  UpdateRun run;
  ElementRun element;
  ElementAddsRun element_adds;  // each point's energy half kept apart
};

template <PointRoutine routine>
constexpr RunRoutines kRun{&update_run<routine>, &run_element<routine, double>,
                           &run_element<routine, PointEnergyAdds>};

// The element-run update of each material type, the point routine inlined;
// a type without a built routine runs the checks and energies only.
constexpr std::array<RunRoutines, kMaxMaterialType + 1> kUpdateRuns = [] {
  std::array<RunRoutines, kMaxMaterialType + 1> runs{};
  runs.fill(kRun<nullptr>);
  runs[1] = kRun<call_elastic>;
  runs[2] = kRun<call_jc>;
  runs[3] = kRun<call_metal>;
  runs[6] = kRun<call_forming>;
  runs[7] = kRun<call_soil>;
  runs[8] = kRun<call_fluid>;
  runs[9] = kRun<call_orthotropic>;
  runs[10] = kRun<call_user<1>>;
  runs[11] = kRun<call_user<2>>;
  runs[12] = kRun<call_user<3>>;
  runs[13] = kRun<call_user<4>>;
  runs[14] = kRun<call_user<5>>;
  for (int k = 0; k < 5; ++k) runs[15 + k] = runs[0];
  runs[15].run = &python_run<1>;
  runs[16].run = &python_run<2>;
  runs[17].run = &python_run<3>;
  runs[18].run = &python_run<4>;
  runs[19].run = &python_run<5>;
  runs[20] = kRun<call_jhc>;
  runs[21] = kRun<call_jhc_concrete>;
  runs[22] = kRun<call_foam>;
  runs[23] = kRun<call_composite_damage>;
  runs[24] = kRun<call_creep>;
  runs[25] = kRun<call_orthotropic_2>;
  runs[26] = kRun<call_ml_orthotropic>;
  runs[27] = kRun<call_granular_cap>;
  runs[28] = kRun<call_mooney_rivlin>;
  runs[29] = kRun<call_jc_field>;
  runs[30] = kRun<call_tissue_dispersed>;
  runs[31] = kRun<call_ceramic>;
  runs[32] = kRun<call_visco_plastic>;
  runs[33] = kRun<call_forming_r>;
  runs[34] = kRun<call_concrete>;
  runs[35] = kRun<call_cable>;
  runs[36] = kRun<call_composite>;
  runs[37] = kRun<call_composite_woven>;
  runs[39] = kRun<call_powder_burn>;
  runs[40] = kRun<call_bergstrom_boyce>;
  runs[41] = kRun<call_za>;
  runs[42] = kRun<call_hoek_brown>;
  runs[43] = kRun<call_hybrix>;
  runs[44] = kRun<call_fabric>;
  runs[45] = kRun<call_viscous_foam>;
  runs[46] = kRun<call_lee_tarver>;
  runs[47] = kRun<call_glass>;
  runs[48] = kRun<call_trip>;
  runs[49] = kRun<call_modified_cam_clay>;
  runs[50] = kRun<call_hss>;
  runs[51] = kRun<call_concrete_2018>;
  runs[52] = kRun<call_ostrel>;
  runs[53] = kRun<call_mmc>;
  runs[54] = kRun<call_hot_forming_legacy>;
  runs[55] = kRun<call_mmc_ost>;
  runs[56] = kRun<call_hot_forming>;
  runs[59] = kRun<call_mhjc_concrete>;
  runs[60] = kRun<call_concrete_2021>;
  runs[61] = kRun<call_mm_concrete>;
  runs[62] = kRun<call_yeoh>;
  runs[63] = kRun<call_bb>;
  runs[64] = kRun<call_function>;
  runs[65] = kRun<call_function_hyper>;
  runs[66] = kRun<call_battery>;
  runs[67] = kRun<call_fabric_isotropic>;
  runs[68] = kRun<call_undetonated_explosive>;
  return runs;
}();

const RunRoutines& run_routines(int32_t type) {
  return kUpdateRuns[type >= 0 && type <= kMaxMaterialType ? type : 0];
}

// The equation of state applied to a part's elements: only Mie-Grueneisen
// records (the model build refuses the other types).
int32_t run_eos(const MaterialClassArgs& a, int32_t part) {
  const int32_t part_eos = a.part_eosid[part - 1];
  return part_eos > 0 && db_at(slot::ip_eos_type, part_eos) == kEosGruneisen ? part_eos : 0;
}

// The run context of part `part` over elements e1..e2.
RunContext run_context(const MaterialClassArgs& a, int32_t part, int32_t e1, int32_t e2,
                       int32_t nel) {
  const int32_t material = a.part_matid[part - 1];
  const int32_t type = a.mat_type[material - 1];
  double* prt = a.part_rdata + 1000LL * (part - 1);
  RunContext r;
  r.e1 = e1;
  r.e2 = e2;
  r.nel = nel;
  ElementUpdateContext& u = r.update;
  u.dt = rg(kTimeStep);
  u.time = rg(kCurrentTime);
  u.start_time = rg(kStartTime);
  u.previous_dt = rg(kPreviousTimeStep);
  u.field_count = ig(kFieldValueCount);
  u.lc_idat = a.lc_idat;
  u.lc_val = a.lc_val;
  u.row = material_routine_row(type);
  u.record = a.mat_parm + 200LL * (material - 1);
  u.nip = a.nip;
  u.nsv = material_type_entry(number_of_state_variables_, type);
  u.element_class = a.element_class;
  const int32_t eos = run_eos(a, part);
  // A fluid keeps its own tension cut-off under the equation of state.
  if (eos != 0) {
    u.eos_record = a.eos_parm + 50LL * (eos - 1);
    u.eos_cutoff =
        eos_pressure_cutoff(u.eos_record, type == kFluidType ? u.record[fluid_slot::kPressureCutoff]
                                                             : kNoPressureCutoff);
  }
  r.codes = pass_codes(nel).data();
  r.checked = pass_codes(nel, 1).data();
  u.limit = prt[90];
  u.stress_range = material_stress_range();
  u.energy = type != 4;  // not rigid
  r.part_energy = prt + 11;
  if (type == kJcType && u.record[mat_slot::kDamageModel] == 0.0 && u.eos_record == nullptr) {
    r.jc_pass = true;
    r.jc = jc_constants_(u.record, u.dt);
  }
  r.elastic_pass =
      type == kElasticType && u.record[mat_slot::kDamageModel] == 0.0 && u.eos_record == nullptr;
  r.serial = serial_type(type);
  return r;
}

// Whether the run of part `part` may be updated together with the class's
// other such runs: nothing erodes its elements before the update (no part
// criteria, no particle conversion) and the type has no check after it.
bool batched_run(const MaterialClassArgs& a, int32_t part) {
  if (ig(kParticleErosion) == 1) return false;
  const int32_t type = a.mat_type[a.part_matid[part - 1] - 1];
  const double* prt = a.part_rdata + 1000LL * (part - 1);
  return prt[6] == 0.0 && prt[7] == 0.0 && prt[8] == 0.0 && type != 37 && type != 46 &&
         !serial_type(type);
}

// Elements per work unit of a batch: a divisor of kEnergyBlock, small enough
// that the units of a few part runs spread evenly over the threads.
constexpr int32_t kBatchUnit = 32;
static_assert(kEnergyBlock % kBatchUnit == 0);

// Part runs of one class updated in one parallel region: the elements in
// units of kBatchUnit taken by the threads as they come free, so that runs of
// different sizes and materials share the threads instead of each run
// splitting them by itself (a short run would else be walked on one thread).
// Each point keeps its energy half; the halves are summed per block of
// kEnergyBlock from the run's first element in element and point order, the
// sums of a run's blocks in block order, as update_run adds them. The
// erosions follow per run in run order. Grows to the largest class, never
// per cycle.
struct RunBatch {
  std::vector<RunContext> runs;
  std::vector<const RunRoutines*> routines;
  struct Unit {
    int32_t first, last, run, block;
  };
  std::vector<Unit> units;
  struct Block {
    int32_t first, last;
  };
  std::vector<Block> blocks;
  std::vector<int32_t> pending;     // units of each block not yet done
  std::vector<int32_t> run_blocks;  // first block of each run, and the end
  std::vector<double> adds, sums;
  int64_t elements = 0;
};
RunBatch g_batch;

void add_batch_run(const MaterialClassArgs& a, int32_t part, int32_t e1, int32_t e2, int32_t nel) {
  RunBatch& b = g_batch;
  const int32_t type = a.mat_type[a.part_matid[part - 1] - 1];
  b.runs.push_back(run_context(a, part, e1, e2, nel));
  b.routines.push_back(&run_routines(type));
  b.elements += e2 - e1 + 1;
}

void erode_run(const MaterialClassArgs& a, const RunContext& r, int32_t nel) {
  erode_checked(a, r.e1, r.e2, pass_codes(nel, 1));
  erode_marked(r.e1, r.e2, a.element_class, pass_codes(nel));
}

// Updates the runs gathered in g_batch and empties it.
void flush_batch(const MaterialClassArgs& a, int32_t nel) {
  RunBatch& b = g_batch;
  if (b.runs.empty()) return;
  const int32_t nruns = static_cast<int32_t>(b.runs.size());
  if (b.elements < kParallelRun || omp_get_max_threads() < 2) {
    for (int32_t r = 0; r < nruns; ++r) {
      b.routines[r]->run(a, b.runs[r]);
      erode_run(a, b.runs[r], nel);
    }
  } else {
    b.units.clear();
    b.blocks.clear();
    b.pending.clear();
    b.run_blocks.clear();
    for (int32_t r = 0; r < nruns; ++r) {
      const RunContext& run = b.runs[r];
      b.run_blocks.push_back(static_cast<int32_t>(b.blocks.size()));
      for (int32_t first = run.e1; first <= run.e2; first += kEnergyBlock) {
        const int32_t last = std::min(run.e2, first + kEnergyBlock - 1);
        const int32_t block = static_cast<int32_t>(b.blocks.size());
        b.blocks.push_back({first, last});
        b.pending.push_back(0);
        for (int32_t f = first; f <= last; f += kBatchUnit) {
          b.units.push_back({f, std::min(last, f + kBatchUnit - 1), r, block});
          ++b.pending.back();
        }
      }
    }
    b.run_blocks.push_back(static_cast<int32_t>(b.blocks.size()));
    const int64_t nip = a.nip;
    if (static_cast<int64_t>(b.adds.size()) < nip * nel)
      b.adds.resize(static_cast<size_t>(nip * nel));
    b.sums.assign(b.blocks.size(), 0.0);
    double* adds = b.adds.data();
    const int32_t nunits = static_cast<int32_t>(b.units.size());
    // The thread that completes a block's last unit sums the block.
    int32_t* pending = b.pending.data();
#pragma omp parallel for schedule(dynamic)
    for (int32_t u = 0; u < nunits; ++u) {
      const RunBatch::Unit& unit = b.units[u];
      const RunContext& run = b.runs[unit.run];
      const ElementAddsRun element = b.routines[unit.run]->element_adds;
      for (int32_t e = unit.first; e <= unit.last; ++e) {
        double* out = adds + nip * (e - 1);
        std::fill(out, out + nip, 0.0);
        PointEnergyAdds sum{out};
        element(a, run, e, stored_places(a, e), a.fail[e - 1], sum);
      }
      if (std::atomic_ref<int32_t>(pending[unit.block]).fetch_sub(1, std::memory_order_acq_rel) !=
          1)
        continue;
      const RunBatch::Block& block = b.blocks[unit.block];
      double sum = 0.0;
      for (int64_t i = nip * (block.first - 1); i < nip * block.last; ++i) sum += adds[i];
      b.sums[unit.block] = sum;
    }
    for (int32_t r = 0; r < nruns; ++r) {
      const RunContext& run = b.runs[r];
      if (run.update.energy) {
        double total = 0.0;
        for (int32_t k = b.run_blocks[r]; k < b.run_blocks[r + 1]; ++k) total += b.sums[k];
        *run.part_energy += total;
      }
      erode_run(a, run, nel);
    }
  }
  b.runs.clear();
  b.routines.clear();
  b.elements = 0;
}

void cpu_run(const MaterialClassArgs& a, int32_t e1, int32_t e2, int32_t nel) {
  const int32_t cls = a.element_class;
  const int32_t part = a.pid[e1 - 1];
  if (part < 1) return;
  const int32_t type = a.mat_type[a.part_matid[part - 1] - 1];
  double* prt = a.part_rdata + 1000LL * (part - 1);
  // prt[k - 1] is position k of the part record.
  if (prt[6] != 0.0)
    geometric_strain_erosion_(a.strain, a.fail, prt[6], a.nip, e1, e2, cls,
                              kErosionLargeGeometricStrain);
  if (prt[7] != 0.0)
    volumetric_strain_erosion_(a.strain, a.fail, prt[7], a.nip, e1, e2, cls,
                               kErosionLargeVolumetricStrain);
  if (prt[8] != 0.0)
    effective_plastic_strain_erosion_(a.fail, type, prt[8], a.nip, e1, e2, cls,
                                      kErosionLargePlasticStrain);
  const RunContext r = run_context(a, part, e1, e2, nel);
  run_routines(type).run(a, r);
  if (type == 37) composite_woven_stop_if_unstable_();
  if (type == 46) lee_tarver_stop_if_notes_lost_();
  erode_checked(a, e1, e2, pass_codes(nel, 1));
  erode_marked(e1, e2, cls, pass_codes(nel));
}

}  // namespace

double material_stress_range() {
  const double to_model = model_scale_factor(kQuantityStress);
  return kStressRangeSi * (to_model > 0.0 ? to_model : 1.0);
}

const MaterialRoutineRow& material_routine_row(int32_t type) {
  return kRoutineTable[type >= 0 && type <= kMaxMaterialType ? type : 0];
}

void mat_main_2_(const MaterialClassArgs& a) {
  const int32_t cls = a.element_class;
  const int32_t nel = solid_element_count(cls);
  // The equation-of-state data exist only in a model with an equation of state.
  const int32_t npoints =
      db_capacity(kPoolR, class_arrays(cls).eosdata) >= 2LL * nel * a.nip ? nel * a.nip : 0;
  if (ig(kGpuElementProcessing) > 0 && ig(kStressOnGpu) == 1) {
    // Energies fetched for an erosion earlier in the cycle go back first, so
    // that the cycle end does not write them over the device's newer values.
    if (ig(kParticleErosion) == 1 && ig(kEnergiesPulled) == 1) solid_2_particles_get_set_energy_(2);
    // The heat-flux count has no word yet: 0. The points' damage comes back
    // every cycle (gpu_dmg), for the damage the host reads during the cycle.
    gpu_stress_update_run_(cls, a.fail, a.stress, a.rmat, a.stiffness, a.mat_parm, a.eos_parm,
                           a.eosdata, a.gpu_dmg, 0, 1, rg(kPreviousTimeStep), rg(kTimeStep),
                           rg(kCurrentTime));
    // The device updated the internal energy around its stress pass and
    // handed it back with the pressures; an element its Jacobian pass found
    // inverted books the work of its last move.
    for (int32_t e = 1; e <= nel; ++e) {
      if (a.fail[e - 1] <= 1) continue;
      if (a.fail[e - 1] == kErosionNegativeVolume) book_device_inversion_(cls, e);
      erode_element_(e, cls, a.fail[e - 1]);
    }
    return;
  }
  update_eos_data_(a.deps, a.volume, a.eosdata, npoints);
  const int32_t runs = ig(kSolidGroupFirst + cls - 1);
  for (int32_t g = 1; g <= runs; ++g) {
    const int32_t e1 = a.solid_group[10 * (g - 1) + cls - 1];
    const int32_t e2 = a.solid_group[10 * g + cls - 1] - 1;
    if (e1 < 1 || e2 < e1 || e2 > nel) continue;
    const int32_t part = a.pid[e1 - 1];
    if (part < 1) continue;
    if (batched_run(a, part)) {
      add_batch_run(a, part, e1, e2, nel);
      continue;
    }
    flush_batch(a, nel);
    cpu_run(a, e1, e2, nel);
  }
  flush_batch(a, nel);
  update_eos_data_(a.deps, a.volume, a.eosdata, npoints);
}

namespace {

// The plan of the element sweep's material update: the class arrays, the
// part runs and the units.
struct SweepPlan {
  MaterialClassArgs a{};
  std::vector<RunContext> runs;
  std::vector<const RunRoutines*> routines;
  struct Unit {
    int32_t first, last, run;  // run -1: elements outside every run
  };
  std::vector<Unit> units;
  std::vector<double> sums;
  // The slices of the units (kBatchUnit elements), for a class too small
  // for its units to spread over the threads: each point's energy half is
  // kept in `adds`, and the thread that completes a unit's last slice sums
  // the unit's halves in element and point order.
  struct Slice {
    int32_t first, last, unit;
  };
  std::vector<Slice> slices;
  std::vector<int32_t> pending;  // slices of each unit not yet done
  std::vector<double> adds;
};
SweepPlan g_sweep;

// Adds elements first..last as units of run `run`, in blocks of kEnergyBlock.
void add_units(int32_t first, int32_t last, int32_t run) {
  for (int32_t b = first; b <= last; b += kEnergyBlock)
    g_sweep.units.push_back({b, std::min(last, b + kEnergyBlock - 1), run});
}

void plan_slices(int32_t nel) {
  SweepPlan& plan = g_sweep;
  plan.slices.clear();
  plan.pending.assign(plan.units.size(), 0);
  for (size_t u = 0; u < plan.units.size(); ++u) {
    const SweepPlan::Unit& unit = plan.units[u];
    for (int32_t f = unit.first; f <= unit.last; f += kBatchUnit) {
      plan.slices.push_back({f, std::min(unit.last, f + kBatchUnit - 1), static_cast<int32_t>(u)});
      ++plan.pending[u];
    }
  }
  const size_t points = static_cast<size_t>(plan.a.nip) * static_cast<size_t>(nel);
  if (plan.adds.size() < points) plan.adds.resize(points);
}

}  // namespace

bool material_sweep_plan_(int32_t cls) {
  if (ig(kGpuElementProcessing) > 0) return false;
  if (ig(kPressureSmoothingInterval) > 0 || ig(kParticleErosion) == 1) return false;
  const int32_t nel = solid_element_count(cls);
  if (nel < 1) return false;
  SweepPlan& plan = g_sweep;
  plan.a = material_class_args(cls);
  const MaterialClassArgs& a = plan.a;
  if (db_capacity(kPoolR, class_arrays(cls).eosdata) >= 2LL * nel * a.nip) return false;
  plan.runs.clear();
  plan.routines.clear();
  plan.units.clear();
  int32_t next = 1;  // first element not yet in a unit
  const int32_t runs = ig(kSolidGroupFirst + cls - 1);
  for (int32_t g = 1; g <= runs; ++g) {
    const int32_t e1 = a.solid_group[10 * (g - 1) + cls - 1];
    const int32_t e2 = a.solid_group[10 * g + cls - 1] - 1;
    if (e1 < 1 || e2 < e1 || e2 > nel) continue;
    // Runs follow each other in element order; anything else runs apart.
    if (e1 < next) return false;
    const int32_t part = a.pid[e1 - 1];
    if (part < 1) continue;
    const int32_t type = a.mat_type[a.part_matid[part - 1] - 1];
    const double* prt = a.part_rdata + 1000LL * (part - 1);
    if (prt[6] != 0.0 || prt[7] != 0.0 || prt[8] != 0.0 || type == 37 || serial_type(type))
      return false;
    if (run_eos(a, part) != 0) return false;
    if (next < e1) add_units(next, e1 - 1, -1);
    add_units(e1, e2, static_cast<int32_t>(plan.runs.size()));
    plan.runs.push_back(run_context(a, part, e1, e2, nel));
    plan.routines.push_back(&run_routines(type));
    next = e2 + 1;
  }
  if (next <= nel) add_units(next, nel, -1);
  plan.sums.assign(plan.units.size(), 0.0);
  plan_slices(nel);
  return true;
}

int32_t material_sweep_slices_() {
  return static_cast<int32_t>(g_sweep.slices.size());
}

void material_sweep_slice_(int32_t slice, int32_t& unit, int32_t& first, int32_t& last) {
  const SweepPlan::Slice& p = g_sweep.slices[slice];
  unit = p.unit;
  first = p.first;
  last = p.last;
}

void material_sweep_element_adds_(int32_t unit, int32_t e, const ElementPlaces& at, bool inverted) {
  const int32_t run = g_sweep.units[unit].run;
  if (run < 0) return;
  const MaterialClassArgs& a = g_sweep.a;
  double* out = g_sweep.adds.data() + static_cast<int64_t>(a.nip) * (e - 1);
  std::fill(out, out + a.nip, 0.0);
  PointEnergyAdds sum{out};
  g_sweep.routines[run]->element_adds(a, g_sweep.runs[run], e, at, inverted ? 1 : a.fail[e - 1],
                                      sum);
}

void material_sweep_slice_done_(int32_t unit) {
  SweepPlan& plan = g_sweep;
  if (std::atomic_ref<int32_t>(plan.pending[unit]).fetch_sub(1, std::memory_order_acq_rel) != 1)
    return;
  const SweepPlan::Unit& u = plan.units[unit];
  double sum = 0.0;
  if (u.run >= 0) {
    const int64_t nip = plan.a.nip;
    for (int64_t i = nip * (u.first - 1); i < nip * u.last; ++i) sum += plan.adds[i];
  }
  plan.sums[unit] = sum;
}

int32_t material_sweep_units_() {
  return static_cast<int32_t>(g_sweep.units.size());
}

void material_sweep_unit_(int32_t unit, int32_t& first, int32_t& last) {
  first = g_sweep.units[unit].first;
  last = g_sweep.units[unit].last;
}

void material_sweep_element_(int32_t unit, int32_t e, const ElementPlaces& at, bool inverted,
                             double& sum) {
  const int32_t run = g_sweep.units[unit].run;
  if (run < 0) return;
  const MaterialClassArgs& a = g_sweep.a;
  g_sweep.routines[run]->element(a, g_sweep.runs[run], e, at, inverted ? 1 : a.fail[e - 1], sum);
}

void material_sweep_sum_(int32_t unit, double sum) {
  g_sweep.sums[unit] = sum;
}

// Whether any of the class's nel elements carries an erosion mark of the
// sweep: one scan in vector lanes, as the marks are rare, shared by the
// team from a size where that costs less than the region.
namespace {
constexpr int32_t kParallelScan = 32768;
bool any_erosion_mark(const int32_t* codes, const int32_t* checked, int32_t nel) {
  int32_t marks = 0;
#pragma omp parallel for simd schedule(static) reduction(| : marks) if (nel >= kParallelScan)
  for (int32_t e = 0; e < nel; ++e) marks |= codes[e] | checked[e];
  return marks != 0;
}
}  // namespace

void material_sweep_finish_(std::vector<int32_t>& unloaded) {
  SweepPlan& plan = g_sweep;
  const MaterialClassArgs& a = plan.a;
  const int32_t nel = solid_element_count(a.element_class);
  std::vector<int32_t>& codes = pass_codes(nel);
  std::vector<int32_t>& checked = pass_codes(nel, 1);
  // Without marks the runs erode nothing: their element walks are left out.
  const bool marked = any_erosion_mark(codes.data(), checked.data(), nel);
  size_t u = 0;
  for (size_t r = 0; r < plan.runs.size(); ++r) {
    const RunContext& run = plan.runs[r];
    while (u < plan.units.size() && plan.units[u].run != static_cast<int32_t>(r)) ++u;
    double total = 0.0;
    for (; u < plan.units.size() && plan.units[u].run == static_cast<int32_t>(r); ++u)
      total += plan.sums[u];
    if (run.update.energy) *run.part_energy += total;
    if (!marked) continue;
    for (int32_t e = run.e1; e <= run.e2; ++e)
      if (checked[e - 1] != 0 || codes[e - 1] == kErosionInvalidStress) unloaded.push_back(e);
    erode_checked(a, run.e1, run.e2, checked);
    erode_marked(run.e1, run.e2, a.element_class, codes);
  }
  damage_stop_if_unfinished_();
  curve_search_stop_if_failed_();
}

MaterialClassArgs material_class_args(int32_t c) {
  const ClassArrays& s = class_arrays(c);
  MaterialClassArgs a{};
  a.part_matid = db_view(slot::ip_part_matid).data();
  a.part_eosid = db_view(slot::ip_part_eosid).data();
  a.mat_type = db_view(slot::ip_mat_type).data();
  a.mat_parm = db_view(slot::ip_mat_parm).data();
  a.eos_parm = db_view(slot::ip_eos_parm).data();
  a.pid = db_view(s.pid).data();
  a.strain = db_view(s.strain).data();
  // Null where the run does not keep them (solid_arrays_): the sweep hands
  // the update its block's, the stage run apart its buffers (mat_main_).
  const SolidArrays kept = solid_arrays_(c);
  a.deps = kept.deps;
  a.stress = db_view(s.stress).data();
  a.esize = db_view(s.esize).data();
  a.volume = db_view(s.volume).data();
  a.inivol = db_view(s.inivol).data();
  a.lochis = db_view(s.lochis).data();
  a.history = db_view(s.history).data();
  a.fail = db_view(s.fail).data();
  a.fmat = kept.fmat;
  a.rmat = db_view(s.rmat).data();
  a.stiffness = db_view(s.stiffness).data();
  a.eint = db_view(s.eint).data();
  a.eosdata = db_view(s.eosdata).data();
  a.umat = db_view(s.umat).data();
  a.solid_group = db_view(slot::ip_solid_group).data();
  a.gpu_dmg = db_view(s.gpu_dmg).data();
  a.lc_idat = db_view(slot::ip_lc_idat).data();
  a.lc_rdat = db_view(slot::ip_lc_rdat).data();
  a.lc_val = db_view(slot::ip_lc_val).data();
  a.lc_u2i = db_view(slot::ip_lc_u2i).data();
  a.part_rdata = db_view(slot::ip_part_rdata).data();
  a.field = db_view(s.field).data();
  a.nfield = std::max(1, ig(kFieldValueCount));
  a.element_class = c;
  a.nip = kClassPoints[c];
  if (rg(kCurrentTime) == rg(kStartTime) &&
      db_capacity(kPoolI, s.restart) >= solid_element_count(c))
    a.restored = db_view(s.restart).data();
  return a;
}

void mat_main_() {
  timer_start_(kClockStressUpdate);
  activate_element_scale_(2);
  const bool gpu_elements = ig(kGpuElementProcessing) > 0;
  for (const auto& [flag, kind] :
       {std::pair{kGpuFmatToHost, kGpuArrayFmat}, std::pair{kGpuUmatToHost, kGpuArrayUmat}}) {
    if (ig(flag) != 1 || !gpu_elements) continue;
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      if (solid_element_count(c) <= 0) continue;
      const ClassArrays& s = class_arrays(c);
      gpu_get_memory_double_(c, kind, db_view(kind == kGpuArrayFmat ? s.fmat : s.umat).data());
    }
  }
  if (ig(kPressureSmoothingInterval) > 0) smooth_pressure_dmg_();
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) <= 0) continue;
    MaterialClassArgs a = material_class_args(c);
    const SolidArrays stage = solid_stage_arrays_(c);
    a.deps = stage.deps;
    a.fmat = stage.fmat;
    mat_main_2_(a);
  }
  damage_stop_if_unfinished_();
  curve_search_stop_if_failed_();
  activate_element_scale_(1);
  timer_stop_(kClockStressUpdate);
}
