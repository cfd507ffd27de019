// The GPU commands of a deck as the eight module switches, the requested
// device, the priority and the module device table of the global record.
#include "gpu/gpu_flags.h"

#include <algorithm>

#include "globals.h"
#include "gpu/gpu_api.h"
#include "gpu_entry.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "sms.h"

namespace {

std::array<int32_t, kGpuModuleDeviceTableSize> device_table = [] {
  std::array<int32_t, kGpuModuleDeviceTableSize> t;
  t.fill(-1);
  return t;
}();

// The switch a "GPU_ADVANCED" card sets (0 = none), by card number 1..7.
constexpr std::array<int, kGpuAdvancedCards + 1> kCardSwitch = {0, 1, 2, 3, 4, 0, 1, 5};
// The element row (card 2) lists each device once: its ids become the
// element GPUs, which must not outnumber the planned devices.
constexpr int kElementCard = 2;

// Reads the seven cards of the first "GPU_ADVANCED" command into the table.
void read_advanced(const GpuFlagInput& input, GpuFlags& flags) {
  for (int card = 1; card <= kGpuAdvancedCards; ++card) {
    const GpuCard& c = input.advanced[static_cast<size_t>(card - 1)];
    const int32_t n = c[0];
    if (n < 1) continue;
    if (n > kGpuCardIntegers - 1) {
      flags.bad_card = card;
      flags.bad_field = 1;
      flags.bad_value = n;
      return;
    }
    int32_t* row = &flags.table[static_cast<size_t>((card - 1) * kGpuTableRowSlots)];
    int32_t listed = 0;
    for (int k = 1; k <= n; ++k) {
      const int32_t id = c[static_cast<size_t>(k)];
      if (id < 0) {
        flags.bad_card = card;
        flags.bad_field = k + 1;
        flags.bad_value = id;
        return;
      }
      if (card == kElementCard && std::find(row, row + listed, id) != row + listed) continue;
      row[listed++] = id;
    }
    const int s = kCardSwitch[static_cast<size_t>(card)];
    if (s == 0) continue;
    flags.switches[static_cast<size_t>(s - 1)] = card == 6 ? 1 : listed;
  }
  for (int s : {1, 3, 4, 5}) {
    int32_t& v = flags.switches[static_cast<size_t>(s - 1)];
    if (v > 0) v = 1;
  }
}

GpuFlagInput read_deck() {
  GpuFlagInput in;
  in.check_run = ig(kCheckRunFlag) == 1;
  const int32_t gpu_commands = command_count(kKeywordGpu);
  in.has_gpu = gpu_commands > 0;
  for (int k = 1; k <= kGpuCardIntegers && in.has_gpu; ++k)
    in.gpu[static_cast<size_t>(k - 1)] = command_record_integer(kKeywordGpu, gpu_commands, k);
  in.has_advanced = command_count(kKeywordGpuAdvanced) > 0;
  if (in.has_advanced) {
    // Only the cards the deck reader stores per command are read.
    const int64_t stored = keyword_record_length(0, kKeywordGpuAdvanced) / kGpuCardIntegers;
    const int cards = static_cast<int>(std::min<int64_t>(stored, kGpuAdvancedCards));
    for (int card = 1; card <= cards; ++card)
      for (int k = 1; k <= kGpuCardIntegers; ++k)
        in.advanced[static_cast<size_t>(card - 1)][static_cast<size_t>(k - 1)] =
            command_record_integer(kKeywordGpuAdvanced, 1, (card - 1) * kGpuCardIntegers + k);
  }
  in.periodic = command_count(kKeywordBcPeriodic) > 0;
  in.trim = command_count(kKeywordTrim) > 0 || command_count(kKeywordTrimSlab) > 0;
  in.vulnerable_area = ig(kVulnerableAreaMode) == 1 && !in.check_run;
  in.has_device = command_count(kKeywordGpuDevice) > 0;
  if (in.has_device) in.device = command_integer(kKeywordGpuDevice, 1);
  in.has_priority = command_count(kKeywordGpuPriority) > 0;
  if (in.has_priority) in.priority = command_integer(kKeywordGpuPriority, 1);
  return in;
}

}  // namespace

GpuFlags gpu_flags_from(const GpuFlagInput& input) {
  GpuFlags flags;
  flags.table.fill(-1);
  if (!input.has_advanced || input.check_run) {
    if (input.has_gpu && !input.check_run) {
      // A negative switch is neither off nor on: parts of the model build
      // would take the module for the GPU and others for the CPU.
      const auto negative =
          std::find_if(input.gpu.begin(), input.gpu.end(), [](int32_t v) { return v < 0; });
      if (negative != input.gpu.end()) {
        flags.bad_card = 1;
        flags.bad_field = static_cast<int32_t>(negative - input.gpu.begin()) + 1;
        flags.bad_value = *negative;
        flags.bad_on_gpu = true;
        return flags;
      }
      flags.switches = input.gpu;
      flags.compatibility_check = std::any_of(flags.switches.begin() + 1, flags.switches.end(),
                                              [](int32_t v) { return v > 0; });
    }
  } else {
    flags.compatibility_check = true;
    read_advanced(input, flags);
  }
  if (input.periodic || input.trim) flags.switches[0] = 0;
  if (input.vulnerable_area &&
      *std::max_element(flags.switches.begin(), flags.switches.begin() + 4) > 0) {
    flags.switches[0] = 1;
    flags.switches[1] = flags.switches[2] = flags.switches[3] = 0;
  }
  flags.device = input.has_device ? input.device : -1;
  flags.priority = input.has_priority ? input.priority : 0;
  return flags;
}

void set_gpu_flags_() {
  // Only the first "GPU_ADVANCED" command is read: a later one, also the
  // sixth and seventh cards of a command (the reader stores five cards and
  // starts a new command with the sixth), would be dropped without a word.
  require_single(kKeywordGpuAdvanced);
  const GpuFlags flags = gpu_flags_from(read_deck());
  if (flags.bad_card != 0) {
    const int32_t keyword = flags.bad_on_gpu ? kKeywordGpu : kKeywordGpuAdvanced;
    const int32_t command = flags.bad_on_gpu ? command_count(kKeywordGpu) : 1;
    error1_(keyword, command, flags.bad_card, flags.bad_field, kMsgInvalidValue, 1, flags.bad_value,
            0, 0);
  }
  if (flags.compatibility_check) gpu_check_cuda_compatibility_();
  for (int k = 0; k < kGpuSwitchCount; ++k)
    ig(kGpuSwitchFirst + k) = flags.switches[static_cast<size_t>(k)];
  device_table = flags.table;
  ig(kGpuDeviceNumber) = flags.device;
  ig(kGpuPriority) = flags.priority;
  // The scaled mass matrix is built in the layout of the solver that will
  // use it: the device's when the nodal stages go to the GPU (the options
  // that keep them on the host are known from the deck here).
  const bool host_only =
      command_count(kKeywordSmsCluster) > 0 || command_count(kKeywordSmsLinear) > 0 ||
      command_count(kKeywordSmsRolling) > 0 || ig(kVulnerableAreaMode) != 0 || ig(kCfdOn) != 0;
  sms_select_gpu_layout_(ig(kGpuTimeIntegration) > 0 && !host_only);
}

bool refuse_unbuilt_gpu_settings_() {
  // Every module switch has its module (switch 5 the gas module); what the
  // particle module cannot step (more sub parts than it holds, SPH materials
  // without a device model) stops the particle-domain build.
  return false;
}

bool gpu_particle_switch_from_deck() {
  constexpr int kParticleSwitch = 3;
  GpuFlagInput in = read_deck();
  // Asked before the build counts the vulnerable-area commands.
  in.vulnerable_area = command_count(kKeywordVulnerableAreaAssessment) == 1 && !in.check_run;
  const GpuFlags flags = gpu_flags_from(in);
  return flags.bad_card == 0 && flags.switches[static_cast<size_t>(kParticleSwitch - 1)] > 0;
}

std::span<const int32_t> gpu_module_device_table() {
  return device_table;
}

void gpu_check_cuda_compatibility_() {
  checkCudaCompatibility();
}
