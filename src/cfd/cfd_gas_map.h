// Gas map files: a snapshot of the whole gas grid that a later run starts
// from, binary (records 1-10, format 102) and as text for inspection.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cfd {
inline constexpr int32_t kGasMapFormat = 102;
inline constexpr int32_t kGasMapFormatWithoutProperties = 101;
inline constexpr int kGasMapValuesPerCell = 16;
}  // namespace cfd

// The binary map "kestrom_state_cfd<digit>.bin" of this dump, written whole.
// velo holds 4 values per cell, prop at least its first 8 slices.
void cfd_write_gas_map_bin_(std::span<const float> eta, std::span<const float> densg,
                            std::span<const float> enrg, std::span<const float> ohm,
                            std::span<const float> velo, std::span<const float> rdata,
                            std::span<const float> prop, int32_t nx, int32_t ny, int32_t nz,
                            int32_t code_x, int32_t code_y, int32_t code_z,
                            const std::array<float, 3>& lower, const std::array<float, 3>& upper);
// The text map beside it (the binary map's name ending in "txt").
void cfd_write_gas_map_ascii_(std::span<const float> eta, std::span<const float> densg,
                              std::span<const float> enrg, std::span<const float> ohm,
                              std::span<const float> velo, int32_t nx, int32_t ny, int32_t nz,
                              const std::array<float, 3>& lower, const std::array<float, 3>& upper);
// The first binary include file not yet used that is a gas map: nx = 0 when
// there is none. header_only = 1 returns the counts and the three lower-face
// codes alone and leaves the file unused; otherwise the corners (moved by
// the include translation), the 8 explosive parameters and the cells into
// `cells` (16 values per map cell: fractions, densities, energies, omegas,
// 4 velocities per cell, 8 property slices; format 101 has no property part
// and leaves it as it is), and the file is marked used. format receives the
// map's format number.
void cfd_read_gas_map_bin_(std::span<float> explosive, std::span<float> cells, int32_t& nx,
                           int32_t& ny, int32_t& nz, int32_t& code_1, int32_t& code_2,
                           int32_t& code_3, std::array<float, 3>& lower,
                           std::array<float, 3>& upper, int32_t header_only,
                           int32_t* format = nullptr);
