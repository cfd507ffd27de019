// The decision whether the stress update runs on the GPU, and which arrays
// the CPU material update then needs back from it.
#include <algorithm>
#include <array>
#include <cmath>

#include "database.h"
#include "globals.h"
#include "gpu/gpu_flags.h"
#include "gpu/material_model.h"
#include "gpu_entry.h"
#include "materials/material_record.h"
#include "materials/models/mat_metal_cpu.h"
#include "mesh_access.h"

namespace {

// Material types whose CPU update reads the deformation gradients (the user
// types 10-19, Mooney-Rivlin, the dispersed-fibre tissue, Bergstrom-Boyce in
// both forms, YEOH, the function hyperelastic model and the viscous foam),
// and those that read the right stretch tensors.
constexpr std::array<int32_t, 17> kFmatTypes = {10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                19, 28, 30, 40, 45, 62, 63, 65};
constexpr std::array<int32_t, 6> kUmatTypes = {25, 30, 35, 44, 45, 67};

bool listed(std::span<const int32_t> types, int32_t type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

constexpr int32_t kRigidType = 4;

// The curve records a material's thermal property names: the expansion,
// heat-capacity and conductivity curves (record numbers, 0 for none).
constexpr std::array<int32_t, 3> kThermalCurveSlots = {76, 77, 78};

// The record slots of the curves a device model reads besides the thermal
// ones, per material type.
struct DeviceCurveSlots {
  int32_t type;
  std::array<int32_t, 11> slots;  // 0 past the last
};
constexpr DeviceCurveSlots kDeviceCurveSlots[] = {
    {3, {6}},                                    // METAL: the hardening curve
    {7, {6, 7, 8, 9}},                           // soil: loading, yield, compaction, cut-off
    {21, {25}},                                  // HJC concrete: the dense-stage "lcid" curve
    {22, {6}},                                   // foam: the cap curve
    {24, {21, 22, 26, 27, 28, 29, 30, 31, 32}},  // creep: E, nu, A, B, n, c0..c3
    {27, {6, 7, 30, 31}},                        // granular cap: strength, tension, E, nu
    {32, {11}},                                  // visco-plastic: the viscous stress
    {33, {6, 23, 24, 25, 26}},                   // forming: hardening, xi and R-values
    {41, {30, 31}},                              // ZA: Young's modulus and Poisson's ratio
    {45, {7, 8}},                                // viscous foam: elastic and viscous curves
    // TRIP: the driving force, E, nu and the phases' thermal strain, heat
    // capacity, conductivity and expansion.
    {48, {26, 32, 33, 59, 60, 61, 62, 63, 64, 65, 66}},
    {50, {30, 31, 32, 33, 34, 35}},  // HSS: E, nu, A, B, n, viscous stress
    {54, {30, 31}},                  // legacy hot forming: E and nu
    {55, {29}},                      // MMC-Ost: the failure strain against the pressure
    {56, {100, 101}},                // hot forming: Young's modulus, Poisson's ratio
    {61, {8, 25, 26}},               // MM concrete: compaction, strength increase
    {63, {28}},                      // BB: the yield stress of network B
};

// Whether record slot s names a curve the device cannot read: a function
// record (or one past the tabulated records, the expression variables').
bool names_function(const double* r, int32_t s, const CpuCurves& curves) {
  const auto c = static_cast<int32_t>(std::lround(r[s]));
  return c > 0 && (c > ig(kCurveRecordCount) || !curves.plain(c));
}

// Whether the material's record names a curve the device cannot read: the
// device looks curves up in the table only, so a function-defined record
// (or one cached from the expression variables) must be evaluated by the
// CPU's curve store. The expansion slot names the running integral of its
// curve, which only tabulated curves have: past the records, it names a
// function.
bool names_function_curve(int32_t material, int32_t type, const CpuCurves& curves) {
  const double* r = &db_at(slot::ip_mat_parm, 200LL * (material - 1) + 1);
  for (const DeviceCurveSlots& row : kDeviceCurveSlots) {
    if (row.type != type) continue;
    for (int32_t s : row.slots)
      if (s != 0 && names_function(r, s, curves)) return true;
  }
  if (r[mat_slot::kThermalPropertyId] == 0.0) return false;
  for (int32_t s : kThermalCurveSlots)
    if (names_function(r, s, curves)) return true;
  return false;
}

// Whether the material's damage needs the CPU: parameters from field values
// (the device has none), or damage model 4, whose untreated state (shear
// strain) ends the run on the CPU and has no route back from the device.
bool damage_needs_host(int32_t material) {
  const double* r = &db_at(slot::ip_mat_parm, 200LL * (material - 1) + 1);
  if (r[mat_slot::kDamageModel] == 0.0) return false;
  if (material_detail::rounded(r[mat_slot::kDamageModel]) == 4) return true;
  for (int k = 0; k < 8; ++k)
    if (r[mat_slot::kDamageFieldFirst + k] != 0.0) return true;
  return false;
}

}  // namespace

int32_t gpu_check_material_model_(int32_t material_type) {
  return material.checkSupportedMaterialModel(material_type);
}

void GpuMaterialScan::add(int32_t type, bool has_gpu_model) {
  if (!has_gpu_model) stress_on_gpu = false;
  if (listed(kFmatTypes, type)) fmat_to_host = true;
  if (listed(kUmatTypes, type)) umat_to_host = true;
  if (type == 40) type_40 = true;
}

void GpuMaterialScan::finish() {
  // With every stress update on the GPU no CPU material update needs them.
  if (stress_on_gpu) fmat_to_host = umat_to_host = false;
}

void stress_on_gpu_() {
  stress_on_gpu_over_(gpu_check_material_model_);
}

void stress_on_gpu_over_(GpuMaterialQuery query) {
  if (ig(kGpuElementProcessing) == 0) {
    ig(kStressOnGpu) = 0;
    return;
  }
  GpuMaterialScan scan;
  scan.stress_on_gpu = ig(kStressOnGpu) == 1;
  scan.type_40 = ig(kGpuMaterialType40) == 1;
  const CpuCurves curves;
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const int32_t elements = ig(kSolidCountFirst + cls - 1);
    for (int32_t e = 1; e <= elements; ++e) {
      const int32_t type = element_mat_type_(e, cls);
      // A rigid element has no stress update. A part's equation of state
      // runs with its model on the device, which also updates its energy.
      const bool device = query(type) != 0;
      const int32_t material = element_mat_id_(e, cls);
      scan.add(type,
               device && (type == kRigidType || (!names_function_curve(material, type, curves) &&
                                                 !damage_needs_host(material))));
    }
  }
  scan.finish();
  ig(kStressOnGpu) = scan.stress_on_gpu ? 1 : 0;
  ig(kGpuFmatToHost) = scan.fmat_to_host ? 1 : 0;
  ig(kGpuUmatToHost) = scan.umat_to_host ? 1 : 0;
  ig(kGpuMaterialType40) = scan.type_40 ? 1 : 0;
}
