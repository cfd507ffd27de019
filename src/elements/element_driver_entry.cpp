// Element driver, time step and mass scaling stages called by the time loop
// and the acceleration step.
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "clocks.h"
#include "damping_entry.h"
#include "database.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "gpu_element_entry.h"
#include "gpu_memory.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "solid_elements.h"
#include "time_step.h"

namespace {

// Class orders of the stages.
constexpr int32_t kCpuOrder[9] = {kTetl, kTetq, kTetc, kHexl, kHexq, kHexc, kPril, kPriq, kPric};
constexpr int32_t kGpuStrainOrder[9] = {kTetl, kHexl, kPril, kTetq, kHexq,
                                        kPriq, kTetc, kHexc, kPric};

using DxidxRoutine = void (*)(const double*, const SolidArrays&);
using StrainRoutine = void (*)(const SolidArrays&);
constexpr DxidxRoutine kDxidx[10] = {nullptr,     tetl_dxidx_, hexl_dxidx_, tetq_dxidx_,
                                     hexq_dxidx_, tetc_dxidx_, hexc_dxidx_, pril_dxidx_,
                                     priq_dxidx_, pric_dxidx_};
constexpr StrainRoutine kStrain[10] = {nullptr,
                                       tetl_compute_strain_,
                                       hexl_compute_strain_,
                                       tetq_compute_strain_,
                                       hexq_compute_strain_,
                                       tetc_compute_strain_,
                                       hexc_compute_strain_,
                                       pril_compute_strain_,
                                       priq_compute_strain_,
                                       pric_compute_strain_};

int32_t class_count(int32_t c) {
  return ig(kSolidCountFirst + c - 1);
}

// The element stages run on the GPU when the switch asks for it and the
// element module exists; otherwise on the CPU.
bool gpu_elements() {
  return ig(kGpuElementProcessing) > 0 && gpu_element_module_exists();
}

// The elements the device's Jacobian pass flagged (status 5), eroded now as
// the host's Jacobian pass erodes them, with the work of their last move,
// before the material update.
void erode_device_flagged(int32_t c) {
  const SolidArrays a = solid_arrays_(c);
  for (int64_t e = 0; e < a.count; ++e) {
    if (a.fail[e] <= 1) continue;
    const int32_t element = static_cast<int32_t>(e + 1);
    if (a.fail[e] == kErosionNegativeVolume) book_device_inversion_(c, element);
    erode_element_(element, c, a.fail[e]);
  }
}

// Set when compute_dxi_dx_ has also done the hexl strain update of the cycle.
bool g_hexl_strain_done = false;

}  // namespace

void compute_dxi_dx_() {
  timer_start_(kClockStrains);
  g_hexl_strain_done = false;
  if (gpu_elements()) return;
  const double* coord = db_view(slot::ip_node_coord).data();
  for (int32_t c : kCpuOrder) {
    if (class_count(c) < 1) continue;
    // The stages run apart: F and the increments go from stage to stage
    // through the stored arrays or, where the run does not keep them, the
    // stages' own buffers.
    if (c == kHexl && hexl_dxidx_and_strain_(coord, solid_stage_arrays_(c)))
      g_hexl_strain_done = true;
    else
      kDxidx[c](coord, solid_stage_arrays_(c));
    // Erosion may have grown the pools.
    coord = db_view(slot::ip_node_coord).data();
  }
}

void compute_strain_() {
  if (gpu_elements()) {
    for (int32_t c : kGpuStrainOrder) {
      if (class_count(c) < 1) continue;
      SolidArrays a = solid_arrays_(c);
      gpu_element_processing_run_(c, a.fail, db_view(slot::ip_node_coord).data(), a.esize, a.dxi_dx,
                                  a.volume, a.deps, a.history);
      // The device's strain pass accumulated the strains with the CPU body
      // (the volume strain of hexl and pril included): the host material
      // update reads them from there.
      if (ig(kStressOnGpu) == 0) {
        gpu_get_memory_double_(c, kGpuArrayStrain, solid_arrays_(c).strain);
        erode_device_flagged(c);
      }
    }
  }
  for (int32_t c : kCpuOrder)
    if (class_count(c) >= 1 && !(c == kHexl && g_hexl_strain_done))
      kStrain[c](solid_stage_arrays_(c));
  g_hexl_strain_done = false;
  timer_stop_(kClockStrains);
}

void compute_internal_forces_() {
  const bool gpu = gpu_elements();
  const bool damping = ig(kStiffnessDamping) == 1;
  if (!gpu && damping) damping_stiff_(1);
  timer_start_(kClockInternalForces);
  const int64_t n = ig(kNodeCount);
  if (gpu) {
    gpu_set_init_force_();
    for (int32_t c : kCpuOrder) {
      if (class_count(c) < 1) continue;
      const SolidArrays a = solid_arrays_(c);
      gpu_internal_forces_run_(c, a.stress, a.strain, a.fmat, a.rmat, a.history, rg(kCurrentTime),
                               rg(kTimeStep), rg(kStartTime));
    }
  } else {
    // Every class's element loop and one gather per node, in one parallel
    // region; the gather clears the node forces.
    SolidArrays classes[9];
    int count = 0;
    for (int32_t c : kCpuOrder)
      if (class_count(c) >= 1) classes[count++] = solid_arrays_(c);
    if (n > 0)
      solid_internal_forces({classes, static_cast<size_t>(count)},
                            db_view(slot::ip_node_force).data(), true);
  }
  if (gpu && n > 0) gpu_get_total_force_(db_view(slot::ip_node_force).data(), rg(kDampingEnergy));
  timer_stop_(kClockInternalForces);
  if (damping) {
    if (!gpu) damping_stiff_(2);
    damping_stiff_2_();
  }
}

bool element_stages_in_one_sweep_() {
  // Below four threads the arithmetic binds, and the stages apart, each with
  // its code in the instruction cache, are faster; from four on the memory
  // traffic the sweep saves pays.
  constexpr int kSweepThreads = 4;
  if (omp_get_max_threads() < kSweepThreads) return false;
  if (gpu_elements() || ig(kGpuElementProcessing) > 0) return false;
  if (ig(kStiffnessDamping) == 1 || ig(kInitialDamageMapCount) > 0) return false;
  for (int32_t c : kCpuOrder)
    if (c != kHexl && class_count(c) >= 1) return false;
  if (class_count(kHexl) < 1 || ig(kNodeCount) < 1) return false;
  timer_start_(kClockStrains);
  const bool done = hexl_element_stages_sweep_(db_view(slot::ip_node_force).data());
  timer_stop_(kClockStrains);
  return done;
}

void compute_fmat_(int32_t element, int32_t cls, int32_t point, std::span<double, 9> f,
                   int32_t flag) {
  switch (cls) {
    case kTetl:
      tetl_compute_fmat_(element, f);
      break;
    case kHexl:
      hexl_compute_fmat_(element, point, flag, f);
      break;
    case kTetq:
      tetq_compute_fmat_(element, point, f);
      break;
    case kHexq:
      hexq_compute_fmat_(element, point, flag, f);
      break;
    case kTetc:
      tetc_compute_fmat_(element, point, f);
      break;
    case kHexc:
      hexc_compute_fmat_(element, point, flag, f);
      break;
    case kPril:
      pril_compute_fmat_(element, point, flag, f);
      break;
    case kPriq:
      priq_compute_fmat_(element, point, flag, f);
      break;
    case kPric:
      pric_compute_fmat_(element, point, flag, f);
      break;
    default:
      break;
  }
}
