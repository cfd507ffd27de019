// The GPU commands of a deck as module switches and the module device table.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kGpuSwitchCount = 8;
inline constexpr int kGpuAdvancedCards = 7;  // one card per table row
inline constexpr int kGpuCardIntegers = 8;   // a count and up to 7 device ids
inline constexpr int kGpuTableRowSlots = 10;
inline constexpr int kGpuTableRows = 7;

using GpuCard = std::array<int32_t, kGpuCardIntegers>;

// What set_gpu_flags_ reads from the deck and the command line.
struct GpuFlagInput {
  bool check_run = false;  // the "m=" option, any value
  bool has_gpu = false;    // a "GPU" command: the last one's switches
  GpuCard gpu{};
  bool has_advanced = false;  // a "GPU_ADVANCED" command: the first one's cards
  std::array<GpuCard, kGpuAdvancedCards> advanced{};  // cards not stored are empty
  bool periodic = false;                              // "BC_PERIODIC"
  bool trim = false;                                  // "TRIM" or "TRIM_SLAB"
  bool vulnerable_area = false;  // exactly one "VULNERABLE_AREA_ASSESSMENT", no check run
  bool has_device = false;
  int32_t device = -1;  // first integer of the first "GPU_DEVICE"
  bool has_priority = false;
  int32_t priority = 0;  // first integer of the first "GPU_PRIORITY"
};

struct GpuFlags {
  std::array<int32_t, kGpuSwitchCount> switches{};
  std::array<int32_t, kGpuTableRows * kGpuTableRowSlots> table{};
  int32_t device = -1;
  int32_t priority = 0;
  bool compatibility_check = false;  // the installed driver must be checked
  // A value its card cannot hold, refused by its command, card and field: a
  // negative "GPU" switch, or a "GPU_ADVANCED" count above the card's slots
  // or a negative device id it lists. bad_card 0 = none.
  int32_t bad_card = 0;
  int32_t bad_field = 0;
  int32_t bad_value = 0;
  bool bad_on_gpu = false;  // the value is on the "GPU" card
};

GpuFlags gpu_flags_from(const GpuFlagInput& input);

// Names, by their GPU command, the module switches whose GPU modules are not
// built yet (1 to 5, also when the vulnerable-area mode sets switch 1); true
// when any was named.
bool refuse_unbuilt_gpu_settings_();

// Whether the deck puts the discrete particles on the GPU ("GPU" switch 3),
// asked before the model build has set the switches.
bool gpu_particle_switch_from_deck();

// The stress-on-GPU decision over the material types of the elements, in
// element order: one type without a GPU model keeps the stress update on the
// CPU, which then needs the deformation gradients (types 10-19, 28, 40, 45)
// or the right stretch tensors (30, 35, 44, 45, 67) back from the GPU.
struct GpuMaterialScan {
  bool stress_on_gpu = true;
  bool fmat_to_host = false;
  bool umat_to_host = false;
  bool type_40 = false;
  void add(int32_t type, bool has_gpu_model);
  void finish();
};

// stress_on_gpu_ with `query` in place of gpu_check_material_model_ as the
// answer whether a material type has a GPU model (a stand-in registry).
using GpuMaterialQuery = int32_t (*)(int32_t material_type);
void stress_on_gpu_over_(GpuMaterialQuery query);
