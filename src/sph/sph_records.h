// The SPH model records: the integer and real switch records and the table of
// history-variable names, with named one-based positions, and the layouts of
// the per-particle arrays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Integer switches (one-based positions).
inline constexpr int kSphPropValues = 1;       // property values per fill row (61)
inline constexpr int kSphHistoryCount = 2;     // history values per particle
inline constexpr int kSphContactOn = 3;        // SPH-to-structure contact switch
inline constexpr int kSphErosion = 4;          // 2 eroding domain walls, 1 erosion geometry
inline constexpr int kSphStateSlot = 5;        // history slot "State" (0 none)
inline constexpr int kSphBoundarySlot = 6;     // history slot of the boundary code
inline constexpr int kSphGpuMode = 7;          // GPU distribution mode 0..3
inline constexpr int kSphDimension = 8;        // 1, 2 or 3
inline constexpr int kSphIncludedCount = 9;    // particles of the included files (first positions)
inline constexpr int kSphSolverWord10 = 10;    // 0, handed to the solver
inline constexpr int kSphWallFirst = 11;       // 11..16: wall codes min x, y, z, max x, y, z
inline constexpr int kSphVtuFilesWritten = 17;
inline constexpr int kSphVtuSwitch = 18;
inline constexpr int kSphStateFilesWritten = 19;  // state files of the run so far
inline constexpr int kSphIglobalWords = 19;
// Real switches.
inline constexpr int kSphSmoothingFactor = 1;  // smoothing length / spacing
inline constexpr int kSphFriction = 2;         // contact friction coefficient
inline constexpr int kSphDomainFirst = 3;      // 3..8: corners x1, y1, z1, x2, y2, z2
inline constexpr int kSphRglobalWords = 8;
// History names: 100 flags, then 100 names of 40 characters.
inline constexpr int kSphHistorySlots = 100;
inline constexpr int kSphHistoryNameLength = 40;

// Values per fill row in "ip_sph_prop".
inline constexpr int32_t kSphPropPerRow = 61;

struct SphVariableTable {
  std::array<int32_t, kSphHistorySlots> flags{};
  std::array<char, kSphHistorySlots * kSphHistoryNameLength> names{};
};

extern std::array<int32_t, kSphIglobalWords> sph_iglobal_;
extern std::array<double, kSphRglobalWords> sph_rglobal_;
extern SphVariableTable sph_variable_;

inline int32_t& sph_ig(int k) {
  return sph_iglobal_[static_cast<size_t>(k - 1)];
}
inline double& sph_rg(int k) {
  return sph_rglobal_[static_cast<size_t>(k - 1)];
}
// Every record back to zero (start of a run, tests).
void sph_clear_records_();

// Names history slot `slot` (1..100): flag 1, the name without trailing
// blanks, one NUL and one blank from the slot's first character; the rest
// keeps its content. A name holds at most 38 characters.
void sph_set_hist_name_(int32_t slot, std::string_view name);
// The name of a flagged slot up to its NUL ("" when not flagged).
std::string_view sph_hist_name(int32_t slot);

// Component-major layouts (stress and 3-D history): component c (1-based) of
// particle i (1-based) among n at zero-based index (c - 1) n + i - 1.
inline size_t sph_component_index(int32_t c, int64_t i, int64_t n) {
  return static_cast<size_t>((static_cast<int64_t>(c) - 1) * n + i - 1);
}
// Particle-major layouts with k values per particle.
inline size_t sph_particle_index(int32_t k, int32_t c, int64_t i) {
  return static_cast<size_t>((i - 1) * k + c - 1);
}
