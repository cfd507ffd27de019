// The launcher information file "kestrom.launcher": model size, memory in use
// and the analysed time span, as key-value records for a launcher program.
#include <array>
#include <string>

#include "ascii_headers.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "output_entry.h"
#include "units.h"

namespace {

// Unit of the launcher file, open for the one write only.
constexpr int kUnitLauncher = 251;
constexpr int kSolidClasses = 9;

std::string aligned(int32_t value) {
  std::array<char, kAlignedIntegerWidth> text;
  align_left_(text, value);
  return std::string(text.data(), text.size());
}

void write_count(std::string_view key, int32_t value) {
  fwrite_unit(kUnitLauncher, "(a10,a10)", {key, aligned(value)});
}

// placeholder: the discrete particle domain is not built yet; it holds no particles.
int32_t discrete_particle_count() {
  return 0;
}
int32_t sph_particle_count() {
  return ig(kSphPresent);
}

}  // namespace

int32_t launcher_cpu_megabytes(int64_t ints, int64_t reals, int64_t singles, int64_t chars) {
  // 32-bit real arithmetic as the launcher expects; characters count 4 bytes.
  const float bytes = 4.0f * static_cast<float>(ints) + 8.0f * static_cast<float>(reals) +
                      4.0f * static_cast<float>(singles) + 4.0f * static_cast<float>(chars);
  return static_cast<int32_t>(bytes / 1048576.0f);
}

void write_laucher_info_(int32_t gpu_memory_mb) {
  if (ig(kLogFilesFlag) == 0) return;
  if (!unit_open(kUnitLauncher, file_name_slot(kSlotLauncher), UnitMode::kWrite)) return;
  int32_t solids = 0;
  for (int c = 0; c < kSolidClasses; ++c) solids += ig(kSolidCountFirst + c);
  fwrite_unit(kUnitLauncher, "(a12)", {"[model_info]"});
  write_count(" nodes  = ", ig(kNodeCount));
  write_count(" solids = ", solids);
  write_count(" shells = ", ig(kShellCount));
  write_count(" blast  = ", discrete_particle_count());
  write_count(" sph    = ", sph_particle_count());
  fwrite_unit(kUnitLauncher, "(a12,a10)", {"[memory]    "});
  write_count(" cpu    = ", launcher_cpu_megabytes(db_used_size(kPoolI), db_used_size(kPoolR),
                                                   db_used_size(kPoolS), db_used_size(kPoolC)));
  write_count(" gpu    = ", gpu_memory_mb);
  fwrite_unit(kUnitLauncher, "(a12,a10)", {"[time]      "});
  fwrite_unit(kUnitLauncher, "(1p,a10,e10.3)", {" tt     = ", rg(kTerminationTime)});
  unit_close(kUnitLauncher);
}
