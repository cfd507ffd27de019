#include "gpu_entry.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "globals.h"
#include "gpu/device_handler.h"
#include "util.h"

namespace {

// The note after a device of the device list: its run-time limit, or the
// devices it reaches peer-to-peer.
std::string device_list_note(DeviceHandler& handler, const DevicePlan& plan,
                             const std::vector<DevicePlan>& devices) {
  if (plan.unsafe == 1) return "(unsafe)";
  if (devices.size() < 2) return "";
  const std::vector<int> peers = handler.getPeerDevices(plan, devices);
  if (peers.empty()) return "";
  std::string note = peers.size() == 1 ? "(P2P access with device " : "(P2P access with devices ";
  for (std::size_t i = 0; i < peers.size(); ++i) {
    if (i > 0) note += ", ";
    note += std::to_string(peers[i]);
  }
  return note + ")";
}

}  // namespace

GpuCreateRecord gpu_create_record_;

// placeholder: no GPU driver exists yet; the switches are cleared so that every stage runs on the
// CPU.
void gpu_create_(int32_t nodes, std::span<const char> version, std::span<const char> folder,
                 int32_t gpu_level, int32_t device_number, int32_t priority,
                 std::span<const int32_t> module_devices, int32_t debug_level, int32_t beta,
                 int32_t benchmark, int32_t log_files) {
  gpu_create_record_ = {gpu_create_record_.calls + 1, nodes, gpu_level, device_number, priority};
  for (int word = kGpuSwitchFirst; word < kGpuSwitchFirst + 8; ++word) ig(word) = 0;
  ig(kStressOnGpu) = 0;
}

// placeholder: no GPU modules exist yet.
void create_gpu_modules_() {}

// placeholder: no GPU driver object exists yet, so there is nothing to release.
void gpu_destroy_() {}

// placeholder: no GPU driver, no device copies of the coordinates.
void gpu_set_init_coord_() {}

// placeholder: no GPU contact module, so no contact polygons to update.
void gpu_set_contact_active_list_(std::span<const int32_t>, std::span<const int32_t>,
                                  std::span<const int32_t>, std::span<const float>) {}

// placeholder: no GPU driver, no per-device forces to gather.
void gpu_internal_forces_sync_() {}

// placeholder: no GPU driver, no GPU memory in use.
void gpu_get_allocated_gpu_memory_(int32_t& total_mb) {
  (void)total_mb;
}

void gpu_list_available_gpus_() {
  DeviceHandler handler;
  std::vector<DevicePlan> devices;
  handler.getAllDevices(devices);
  if (!devices.empty()) {
    std::printf(" Available GPUs:\n\n");
    for (const DevicePlan& plan : devices) {
      std::printf("  Device %d: %5zu MB [%s] %s\n", plan.device,
                  static_cast<std::size_t>(plan.freeMB), plan.name,
                  device_list_note(handler, plan, devices).c_str());
    }
  }
  std::fflush(stdout);
  stop_code_(0);
}

// placeholder: no GPU time-integration module (its switch is always cleared).
void gpu_acceleration_setup_() {}

// placeholder: no GPU time-integration module (its switch is always cleared).
void gpu_acceleration_run_(std::span<double> working_mass, int32_t split_switch,
                           int32_t contact_addmass_switch) {}

// placeholder: no GPU solver for selective mass scaling.
void gpu_conjugate_run_() {}

// placeholder: no GPU solver for selective mass scaling, so no matrix to update.
void gpu_set_mass_matrix_val_(std::span<const float> values) {}

// placeholder: no GPU time-integration module (its switch is always cleared).
void gpu_time_integration_run_(double& external_work, double& damping_energy, double velocity_cap,
                               double previous_step, double step, int32_t& petrify_changed,
                               int32_t teleport_flag) {}
