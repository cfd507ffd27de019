// Output file-name table: the output folder and the full names of the files
// the solver writes under fixed names, filled once at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kFileNameWidth = 1000;
inline constexpr int kFileNameSlots = 103;

struct FileNames {
  char folder[kFileNameWidth];
  int32_t folder_length;
  char slot[kFileNameSlots][kFileNameWidth];  // slot k is slot[k - 1]
};
extern FileNames file_names_;

// Slots named by other subsystems.
inline constexpr int kSlotInfo = 11;
inline constexpr int kSlotAttention = 24;
inline constexpr int kSlotBinaryInfo = 29;
inline constexpr int kSlotError = 37;
inline constexpr int kSlotIndex = 43;
inline constexpr int kSlotErodedElements = 44;
inline constexpr int kSlotInteractLog = 82;
inline constexpr int kSlotInteract = 83;

// Fills slots 1..103 (except 18, 19, 30) from the folder field; a "/" is
// appended behind a non-empty folder. Called once at start-up.
void output_file_names_();

// Sets the folder field (blank-padded); used by the start-up before the fill.
void set_output_folder(std::string_view folder);

// Slot k's name without its trailing blanks.
std::string file_name_slot(int k);
// The folder prefix (ends with "/", empty without an output folder).
std::string output_folder_prefix();
