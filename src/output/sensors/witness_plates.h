// Witness plates: the reduction of one plate's hits and the text of its
// outline file, shared by the output and its tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace witness {

// The outline stops growing at this many entries.
inline constexpr size_t kMaxOutline = 10000;

struct PlateResult {
  double enclosed = 0.0;        // A_enc: area inside the outline
  double perforated = 0.0;      // A_per: sum of the weights of the hits
  double centre[3] = {};        // weight-averaged centre of the hits
  double radius = 0.0;          // R_enc: largest distance of a hit from the centre
  std::vector<size_t> outline;  // positions in the element list, the start repeated at a close
};

// The reduction of a plate whose elements (centre x, y, z and weight each)
// are hit where `hit` is non-zero, the outline traced about direction d.
PlateResult plate_result(std::span<const std::array<double, 4>> elements,
                         std::span<const int8_t> hit, const double* d);

// The text of "witness_path.k" for the outline at the given time.
std::string path_file_text(double time, std::span<const std::array<double, 4>> elements,
                           const std::vector<size_t>& outline);

// Writes the text as "witness_path.k" in the working folder, whole or not at all.
void write_path_file(const std::string& text);

}  // namespace witness
