// Output driver: decides at each call which result frame, ASCII collection
// and restart dump are due, brings the data they need back from the GPU
// modules, derives the output-only fields and calls the writers.
#include "output_driver.h"

#include <algorithm>

#include "analyses_entry.h"
#include "cfd/cfd_records.h"
#include "cfd_entry.h"
#include "class_arrays.h"
#include "clocks.h"
#include "contact_entry.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "gpu_entry.h"
#include "gpu_memory.h"
#include "mesh_entry.h"
#include "output_entry.h"
#include "particles_entry.h"
#include "time_integration.h"
#include "util.h"

// Past the termination time the last frame comes with the terminate flag:
// the cycle in which a springback phase ends stands past that time with the
// phase off, and the cycle after it, which ends the run, writes the frame of
// the final time.
bool result_frame_due() {
  return rg(kResultAccumulator) >= rg(kResultInterval) || ig(kOutputNowRequest) == 1 ||
         ig(kTerminateFlag) == 1;
}

namespace {

// Arrays of one class that only the output copies use.
struct OutputClassArrays {
  slot::R deps;
  slot::S energy, damp_stress;
};
#define KESTROM_OUTPUT_ARRAYS(c)                                                                \
  OutputClassArrays {                                                                           \
    slot::ip_##c##_deps, slot::ip_##c##_energy, slot::ip_##c##_damp_stress \
  }
constexpr OutputClassArrays kOutputArrays[10] = {
    KESTROM_OUTPUT_ARRAYS(tetl), KESTROM_OUTPUT_ARRAYS(tetl), KESTROM_OUTPUT_ARRAYS(hexl),
    KESTROM_OUTPUT_ARRAYS(tetq), KESTROM_OUTPUT_ARRAYS(hexq), KESTROM_OUTPUT_ARRAYS(tetc),
    KESTROM_OUTPUT_ARRAYS(hexc), KESTROM_OUTPUT_ARRAYS(pril), KESTROM_OUTPUT_ARRAYS(priq),
    KESTROM_OUTPUT_ARRAYS(pric)};
#undef KESTROM_OUTPUT_ARRAYS

// Class order of the GPU element module's copies.
constexpr int32_t kGpuClassOrder[] = {1, 2, 7, 3, 4, 8, 5, 6, 9};

template <class Slot>
void copy_double(int32_t cls, int32_t code, Slot array) {
  if (db_view(array).size() > 0) gpu_get_memory_double_(cls, code, db_view(array).data());
}
template <class Slot>
void copy_float(int32_t cls, int32_t code, Slot array) {
  if (db_view(array).size() > 0) gpu_get_memory_float_(cls, code, db_view(array).data());
}

void ascii_element_data_from_gpu() {
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) == 0) continue;
    const ClassArrays& a = class_arrays(c);
    if (ig(kStressOnGpu) == 1) {
      copy_double(c, kGpuArrayStress, a.stress);
      copy_double(c, kGpuArrayHistory, a.history);
    }
    copy_double(c, kGpuArrayRotation, a.rmat);
    copy_double(c, kGpuArrayStrain, a.strain);
  }
}

void element_energies_from_gpu() {
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    if (solid_element_count(c) > 0) copy_float(c, kGpuArrayEnergy, kOutputArrays[c].energy);
}

void particles_surface_from_gpu() {
  if (db_view(slot::ip_cfd_sph_vec).size() > 0)
    gpu_particles_surface_calculation_(db_view(slot::ip_cfd_sph_vec).data());
}

// The gas state with its density buffer and the total gas momentum
// ("ip_cfd_rdata" 33 to 35).
void cfd_state_from_gpu() {
  if (db_view(slot::ip_cfd_densg).size() == 0) return;
  const int32_t wait = 1;
  gpu_cfd_get_data_(db_view(slot::ip_cfd_densg).data(), db_view(slot::ip_cfd_pres).data(),
                    db_view(slot::ip_cfd_velo).data(), db_view(slot::ip_cfd_eta).data(),
                    db_view(slot::ip_cfd_enrg).data(),
                    &db_at(slot::ip_cfd_rdata, cfd::rdata::kTotalMomentum), &wait,
                    db_view(slot::ip_cfd_dbuf).data());
}

void cfd_database_from_gpu() {
  if (db_view(slot::ip_cfd_prop).size() > 0)
    gpu_cfd_get_database_data_(db_view(slot::ip_cfd_prop).data());
}

constexpr OutputDeviceCopies kGpuCopies = {
    collect_element_data_from_gpu_, collect_fmat_from_gpu_,     ascii_element_data_from_gpu,
    element_energies_from_gpu,      particles_surface_from_gpu, cfd_state_from_gpu,
    cfd_database_from_gpu};

// The host copies only: used after a device failure.
constexpr OutputDeviceCopies kHostOnly = {[](int32_t) {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}};

bool reached_end() {
  return run_end_reached_();
}

bool ascii_due() {
  return rg(kAsciiAccumulator) >= rg(kAsciiInterval);
}

bool frame_due() {
  return result_frame_due();
}

bool nodal_pressure_sources() {
  return ig(kLoadPressureCount) > 0 || ig(kContactCount) > 0 || ig(kLegacyContactCounter) > 0 ||
         ig(kCfdOn) != 0;
}

// Step 5: nodal impulses and pressures.
void nodal_pressures() {
  nvtx_range_push_("contact pressure");
  if (ig(kNodeImpulseOutput) != 0 && (ascii_due() || reached_end())) {
    contact_pressure_();
    auto force = db_view(slot::ip_node_pforce);
    const int64_t n = std::min<int64_t>(force.size(), 3LL * ig(kNodeCount));
    for (int64_t k = 0; k < n; ++k) force.data()[k] = 0.0;
  }
  nvtx_range_pop_();
  nvtx_range_push_("contact pressure");
  if (nodal_pressure_sources()) {
    if (ascii_due() || rg(kResultAccumulator) >= rg(kResultInterval) || reached_end() ||
        ig(kOutputNowRequest) == 1 || ig(kTerminateFlag) == 1) {
      contact_pressure2_();
    } else {
      auto pressure = db_view(slot::ip_node_pressure);
      const int64_t n = std::min<int64_t>(pressure.size(), ig(kNodeCount));
      for (int64_t k = 0; k < n; ++k) pressure.data()[k] = 0.0f;
    }
  }
  nvtx_range_pop_();
}

void cfd_cell_fields() {
  if (ig(kCfdOn) <= 0 || db_view(slot::ip_cfd_idata).size() < 3) return;
  const int64_t cells = static_cast<int64_t>(db_at(slot::ip_cfd_idata, 1)) *
                        db_at(slot::ip_cfd_idata, 2) * db_at(slot::ip_cfd_idata, 3);
  if (cells <= 0) return;
  const float c = db_at(slot::ip_cfd_rdata, 25);
  for (int64_t k = 1; k <= cells; ++k) {
    db_at(slot::ip_cfd_mtype, k) = db_at(slot::ip_cfd_eta, k) >= 0.5f ? 1.0f : 0.0f;
    const float density = db_at(slot::ip_cfd_densg, k);
    db_at(slot::ip_cfd_temp, k) =
        density > 0.0f ? db_at(slot::ip_cfd_enrg, k) / (density * c) : 0.0f;
  }
}

// Step 6: the result frame (and the preview stop after input errors).
void result_frame(int32_t mode, int32_t contact_data, int64_t thickness_offset) {
  OutputDeviceCopies& device = output_device_copies();
  ig(kOutputNowRequest) = 0;
  if (ig(kCheckRunFlag) != 1) {
    nvtx_range_push_("collect from GPU");
    if (ig(kGpuElementProcessing) > 0 && rg(kCurrentTime) != rg(kStartTime) && mode != -1)
      device.element_data(0);
    if (ig(kFormingOutput) == 1) compute_sheet_thickness_(0);
    if (ig(kParticleDomainPresent) == 1) particle_domain_velocity_output_();
    nvtx_range_pop_();
  }
  if (ig(kInputErrorFlag) == 1) {
    write_preview_();
    stop_code_(2);
  }
  if (ig(kContactCount) > 0 && db_view(slot::ip_csup_penetration).size() > 0) {
    const int64_t n = std::min<int64_t>(db_view(slot::ip_csup_penetration).size(),
                                        db_view(slot::ip_csup_npene).size() / 5);
    for (int64_t k = 1; k <= n; ++k)
      db_at(slot::ip_csup_penetration, k) = db_at(slot::ip_csup_npene, 5 * k - 4);
  }
  collect_frame_directions();
  if (ig(kParticleDomainPresent) == 1) {
    particle_gas_pressure_();
    particle_sph_temperature_();
  }
  mass_scaling_percentages();
  // The SPH fragments of the particle domain (bit value 4 of the fragment-list flag).
  if ((ig(kFragmentListOutput) & 4) != 0) particle_sph_fragment_();
  thickness_(1);
  thickness_(2);
  if (ig(kParticleDomainCount) > 0 && ig(kGpuParticleDomain) > 0) device.particles_surface();
  if (ig(kGpuCfd) == 1 && ig(kCfdOn) != 0) {
    device.cfd_data();
    if (reached_end() || ig(kTerminateFlag) == 1) cfd_db_end_();
  }
  cfd_cell_fields();
  if (ig(kContactWear) == 1 && ig(kTerminateFlag) == 1) output_contact_wear_displacements_();
  write_output_(ig(kFrameCounter), contact_data, thickness_offset);
}

// Step 8: the element data the ASCII rows of the next cycle read.
void ascii_collection() {
  OutputDeviceCopies& device = output_device_copies();
  const bool after_start = rg(kCurrentTime) > rg(kStartTime);
  if (ig(kGpuElementProcessing) > 0 && after_start) device.ascii_element_data();
  // The device's stress pass adds each part's internal energy as the host
  // stage does; the element energies are copied for the element outputs.
  if (ig(kStressOnGpu) == 1 && after_start) device.element_energies();
  if (ig(kPartSensorCount) > 0) write_output_sensor_part_();
}

// A dump whose keyword-deck restart waits for the next cycle.
bool& state_deck_pending() {
  static bool pending = false;
  return pending;
}

// Step 10: the restart dump, with its file number cycling over the kept files.
//
// The dump comes at the end of a cycle: the nodes stand at the new time, the
// velocities half a step behind, and F, stress, history and energies are
// those of the nodes before the move. The binary dump restarts that loop as
// it stands; the keyword-deck restart, from which a new analysis starts at
// its nodes, waits for the element, material and force stages of the next
// cycle (write_pending_state_deck_), where every point's state belongs to the
// written nodes. A dump that ends the run (or follows a device failure) has
// no next cycle: its keyword deck is written at once, with stresses and
// energies one cycle behind its nodes.
void restart_dump(int32_t mode) {
  if (ig(kDumpBeyondEnd) != 0 || mode == 1) return;
  if (rg(kDumpAccumulator) < rg(kDumpInterval) && ig(kTerminateFlag) != 1 && ig(kDumpRequest) != 1)
    return;
  OutputDeviceCopies& device = output_device_copies();
  // The dump's archive holds the result files as they stand.
  settle_result_frames_();
  ig(kDumpCounter) += 1;
  if (ig(kDumpCounter) > ig(kMaxDumpFiles)) ig(kDumpCounter) = 1;
  if (ig(kGpuElementProcessing) > 0) device.element_data(1);
  // The gas lives on the device: the dump takes its whole state.
  if (ig(kGpuCfd) > 0 && ig(kCfdOn) != 0) {
    device.cfd_data();
    device.cfd_database_data();
  }
  // The output marks flag-mode elements that are off as failed; the dump
  // keeps them as the cycle's other stages see them, so that a continued run
  // updates them in its first cycle as the uninterrupted run does.
  activate_element_set_fail_flag_(2);
  write_dump_file_(ig(kDumpCounter));
  activate_element_set_fail_flag_(1);
  const bool last = ig(kTerminateFlag) == 1 || mode == -1;
  state_deck_pending() = !last;
  if (last) write_restart_ascii_();
  ig(kDumpRequest) = 0;
  rg(kDumpAccumulator) -= rg(kDumpInterval);
}

}  // namespace

void ElementDirections::size(int32_t elements, int32_t directions, int32_t listed) {
  materials = 0;
  perMaterial.assign(static_cast<size_t>(listed), 0);
  elementPtr.assign(static_cast<size_t>(listed) + 1, 0);
  directionPtr.assign(static_cast<size_t>(listed) + 1, 0);
  elementIds.assign(static_cast<size_t>(elements), 0);
  materialIds.assign(static_cast<size_t>(listed), 0);
  values.assign(3 * static_cast<size_t>(directions), 0.0);
}

ElementDirections& frame_directions() {
  static ElementDirections directions;
  return directions;
}

void collect_frame_directions() {
  ElementDirections& d = frame_directions();
  int32_t elements = 0, directions = 0, listed = 0;
  collect_element_directions_(elements, directions, listed, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 1);
  d.size(elements, directions, listed);
  if (elements == 0) return;
  output_device_copies().fmat();
  collect_element_directions_(elements, directions, d.materials, d.perMaterial.data(),
                              d.elementPtr.data(), d.directionPtr.data(), d.elementIds.data(),
                              d.values.data(), d.materialIds.data(), 2);
}

OutputDeviceCopies& output_device_copies() {
  static OutputDeviceCopies copies = kGpuCopies;
  return copies;
}

void reset_output_device_copies() {
  output_device_copies() = kGpuCopies;
}

void mass_scaling_percentages() {
  const int64_t nodes = ig(kNodeCount);
  if (db_view(slot::ip_node_mscale).size() < nodes || db_view(slot::ip_node_mass).size() < nodes ||
      db_view(slot::ip_node_addmass).size() < nodes)
    return;
  float* percent = db_view(slot::ip_node_mscale).data();
  const double* mass = db_view(slot::ip_node_mass).data();
  const double* added = db_view(slot::ip_node_addmass).data();
#pragma omp parallel for schedule(static)
  for (int64_t k = 0; k < nodes; ++k)
    if (mass[k] > 0.0) percent[k] = static_cast<float>(100.0 * added[k] / mass[k]);
}

void collect_element_data_from_gpu_(int32_t mode) {
  for (int32_t c : kGpuClassOrder) {
    if (solid_element_count(c) == 0) continue;
    const ClassArrays& a = class_arrays(c);
    copy_double(c, kGpuArrayRotation, a.rmat);
    if (mode == 1) {
      copy_double(c, kGpuArrayFmat, a.fmat);
      copy_double(c, kGpuArrayUmat, a.umat);
      // The damping stress relaxes over the run: a dump keeps the device's.
      if (ig(kStiffnessDamping) == 1)
        copy_float(c, kGpuArrayDampingStress, kOutputArrays[c].damp_stress);
    }
    if (ig(kStressOnGpu) == 1) {
      copy_double(c, kGpuArrayStress, a.stress);
      copy_double(c, kGpuArrayStrain, a.strain);
      copy_double(c, kGpuArrayStrainIncrement, kOutputArrays[c].deps);
      copy_double(c, kGpuArrayHistory, a.history);
      copy_float(c, kGpuArrayInternalEnergy, a.eint);
    }
  }
}

void collect_fmat_from_gpu_() {
  if (ig(kStressOnGpu) != 1) return;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    if (solid_element_count(c) > 0) copy_double(c, kGpuArrayFmat, class_arrays(c).fmat);
}

void output_(int32_t mode) {
  timer_start_(kClockOutput);
  nvtx_range_push_("Output");
  const bool benchmark_without_folder = ig(kBenchmarkRun) == 1 && output_folder_prefix().empty();
  if (!benchmark_without_folder) {
    const bool frame = frame_due();
    if (frame) ig(kFrameCounter) += 1;
    const int32_t contact_data = ig(kLoadPressureCount) > 0 || ig(kLoadAirBlastCount) > 0 ? 1 : 0;
    const int64_t thickness_offset = ig(kFormingOutput) == 1 ? 2LL * ig(kNodeCount) : 0;
    if (ig(kCheckRunFlag) != 1) nodal_pressures();
    if (frame) result_frame(mode, contact_data, thickness_offset);
    if (ig(kInputErrorFlag) == 0) {
      if (ascii_due() || ig(kTerminateFlag) == 1) ascii_collection();
      if (ig(kUserCollectionCount) > 0) write_output_user_collection_();
      restart_dump(mode);
    }
    // The run ends (or the device failed): the last frame reaches the disk.
    if (ig(kTerminateFlag) == 1 || mode == -1) settle_result_frames_();
  }
  nvtx_range_pop_();
  timer_stop_(kClockOutput);
}

void write_pending_state_deck_() {
  if (!state_deck_pending()) return;
  state_deck_pending() = false;
  timer_start_(kClockOutput);
  OutputDeviceCopies& device = output_device_copies();
  if (ig(kGpuElementProcessing) > 0) device.element_data(1);
  if (ig(kGpuCfd) > 0 && ig(kCfdOn) != 0) device.cfd_database_data();
  std::vector<double> velocities(3 * static_cast<size_t>(std::max(ig(kNodeCount), 0)));
  node_velocities_at_time_(velocities);
  write_restart_ascii_(velocities);
  timer_stop_(kClockOutput);
}

void output_zek_() {
  // The device has failed: every copy is left out, the host copies are written.
  OutputDeviceCopies& device = output_device_copies();
  const OutputDeviceCopies saved = device;
  device = kHostOnly;
  ig(kOutputNowRequest) = 1;
  output_(-1);
  device = saved;
}
