// The SPH model records and the history-name table.
#include "sph_records.h"

#include <algorithm>
#include <cstring>

// Holds the SPH switch records and history names as global state, which starts at zero and can be
// reset together. A name is stored in a fixed-width slot and is readable only once its flag is
// set.
std::array<int32_t, kSphIglobalWords> sph_iglobal_{};
std::array<double, kSphRglobalWords> sph_rglobal_{};
SphVariableTable sph_variable_{};

void sph_clear_records_() {
  sph_iglobal_.fill(0);
  sph_rglobal_.fill(0.0);
  sph_variable_ = SphVariableTable{};
}

void sph_set_hist_name_(int32_t slot, std::string_view name) {
  if (slot < 1 || slot > kSphHistorySlots) return;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Leaves room for the NUL and the blank, so a long name cannot run into the next slot.
  name = name.substr(0, kSphHistoryNameLength - 2);
  sph_variable_.flags[static_cast<size_t>(slot - 1)] = 1;
  char* entry = sph_variable_.names.data() + static_cast<size_t>(slot - 1) * kSphHistoryNameLength;
  std::memcpy(entry, name.data(), name.size());
  entry[name.size()] = '\0';
  entry[name.size() + 1] = ' ';
}

std::string_view sph_hist_name(int32_t slot) {
  if (slot < 1 || slot > kSphHistorySlots || sph_variable_.flags[static_cast<size_t>(slot - 1)] != 1)
    return {};
  const char* entry =
      sph_variable_.names.data() + static_cast<size_t>(slot - 1) * kSphHistoryNameLength;
  // The view points into the table, so renaming the slot or clearing the records changes its text.
  return {entry, strnlen(entry, kSphHistoryNameLength)};
}
