// The decision whether the stress update runs on the GPU, and which arrays
// the CPU material update then needs back from it.
#include <algorithm>
#include <array>

#include "globals.h"
#include "gpu/gpu_flags.h"
#include "gpu/material_model.h"
#include "gpu_entry.h"
#include "mesh_access.h"

namespace {

// Material types whose CPU update reads the deformation gradients, and
// those that read the right stretch tensors.
constexpr std::array<int32_t, 13> kFmatTypes = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 28, 40, 45};
constexpr std::array<int32_t, 5> kUmatTypes = {30, 35, 44, 45, 67};

bool listed(std::span<const int32_t> types, int32_t type) {
  return std::find(types.begin(), types.end(), type) != types.end();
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
  for (int32_t cls = 1; cls <= 9; ++cls) {
    const int32_t elements = ig(kSolidCountFirst + cls - 1);
    for (int32_t e = 1; e <= elements; ++e) {
      const int32_t type = element_mat_type_(e, cls);
      scan.add(type, query(type) != 0);
    }
  }
  scan.finish();
  ig(kStressOnGpu) = scan.stress_on_gpu ? 1 : 0;
  ig(kGpuFmatToHost) = scan.fmat_to_host ? 1 : 0;
  ig(kGpuUmatToHost) = scan.umat_to_host ? 1 : 0;
  ig(kGpuMaterialType40) = scan.type_40 ? 1 : 0;
}
