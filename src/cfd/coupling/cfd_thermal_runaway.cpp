// Thermal-runaway gas sources: the battery elements are listed once at
// set-up; at every structure-load pass each of their integration points hands
// the gas energy and mass it has vented since the last hand-over (history 11
// and 12) to the buffers of the gas cell that holds it, and starts again from
// zero. The gas step releases the buffers into the cells.
#include <array>
#include <cmath>
#include <span>

#include "cfd_entry.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"

namespace {

constexpr int32_t kBatteryType = 66;
constexpr int32_t kVentedEnergy = 11, kVentedMass = 12;

}  // namespace

void init_thermal_runaway_(int32_t& records, int32_t pass) {
  int32_t count = 0;
  int32_t* list = pass == 2 && db_view(slot::ip_runaway_list).size() > 0
                      ? db_view(slot::ip_runaway_list).data()
                      : nullptr;
  for (int32_t cls = 1; cls <= 9; ++cls)
    for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
      if (element_mat_type_(e, cls) != kBatteryType) continue;
      ++count;
      if (list != nullptr) list[2 * count - 2] = e, list[2 * count - 1] = cls;
    }
  ig(kThermalRunawayCount) = count;
  records = count;
}

void thermal_runaway_burn_(std::span<const int32_t> list, float* ebuf, float* dbuf,
                           const int32_t* block, int32_t nx, int32_t ny, int32_t nz,
                           const float* corner, const float* cell_size) {
  const float volume = cell_size[0] * cell_size[1] * cell_size[2];
  const int64_t counts[3] = {nx, ny, nz};
  // In list order: several points may add to one cell.
  for (size_t k = 0; k + 1 < list.size(); k += 2) {
    const int32_t e = list[k], cls = list[k + 1];
    const int32_t points = ig(kIntegrationPointsFirst + cls - 1);
    for (int32_t q = 1; q <= points; ++q) {
      // A point that vented no mass keeps what it holds (read first: most
      // points of a battery are not running away).
      double vented[2] = {0.0, 0.0};  // energy, mass
      get_history_variable_range_(e, cls, q, kVentedEnergy, kVentedMass, vented);
      if (vented[1] == 0.0) continue;
      std::array<double, 3> x{};
      ip_coord_(e, cls, q, std::span<double, 3>(x));
      int64_t index[3];
      bool inside = true;
      for (int a = 0; a < 3; ++a) {
        const double i = std::floor((x[a] - double(corner[a])) / double(cell_size[a])) + 1.0;
        inside = inside && i >= 1.0 && i <= double(counts[a]);
        index[a] = inside ? static_cast<int64_t>(i) : 0;
      }
      if (!inside) continue;
      const int64_t c = index[0] - 1 + nx * (index[1] - 1) + int64_t{nx} * ny * (index[2] - 1);
      if (block[c] == 2) continue;
      dbuf[c] = static_cast<float>(double(dbuf[c]) + vented[1] / double(volume));
      ebuf[c] = static_cast<float>(double(ebuf[c]) + vented[0] / double(volume));
      store_history_variable_(e, cls, q, kVentedEnergy, 0.0);
      store_history_variable_(e, cls, q, kVentedMass, 0.0);
    }
  }
}

void thermal_runaway_(const int32_t* /*cfd_idata*/, const float* /*cfd_rdata*/, float* ebuf,
                      float* dbuf, const int32_t* block, int32_t nx, int32_t ny, int32_t nz,
                      const float* corner, const float* cell_size) {
  if (ig(kThermalRunawayCount) == 0) return;
  const auto list = db_view(slot::ip_runaway_list);
  thermal_runaway_burn_(std::span<const int32_t>(list.data(), list.size()), ebuf, dbuf, block, nx,
                        ny, nz, corner, cell_size);
}
