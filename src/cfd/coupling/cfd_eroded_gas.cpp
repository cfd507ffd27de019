// Eroded elements into gas: the cells whose centres an eroded solid of a gas
// or explosive part holds open with the part's gas, moving with the element,
// and the gas state that the hand-over of a switching step moves between the
// device and the host around such replacements.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

#include "cfd/cfd_blocking.h"
#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_driver.h"
#include "cfd_entry.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "shape_functions.h"

namespace cfd {
namespace {

constexpr int32_t kKindGas = 1, kKindExplosive = 2;
constexpr int32_t kExplosiveInitiation = 68;  // material type whose entry 44 is the reference pressure
constexpr int kPartWords = 1000, kMaterialWords = 1000, kReferencePressureEntry = 44;
constexpr int kDetonationWords = 100, kDetonationPart = 3, kDetonationActivation = 8;
constexpr float kNeverLit = 1e20f;

// The state an opened cell takes.
struct Released {
  float density = 0.0f, omega = 0.0f, eoff = 0.0f, eta = 0.0f, reference_pressure = 0.0f;
  std::array<float, 4> jwl{};  // A, B, R1, R2
};

// Value of function f (internal number, its sign that of the user ID) at t.
double signed_function(int32_t f, double t) {
  double v = 0.0;
  load_curve_(std::abs(f), t, v);
  return f < 0 ? -v : v;
}

// The first detonation record of the part with an activation function, and
// its value at t: state B when it is negative.
bool second_state(int32_t part, double t) {
  const auto idet = db_view(slot::ip_cfd_idet);
  const int64_t records = static_cast<int64_t>(idet.size()) / kDetonationWords;
  for (int64_t r = 0; r < records; ++r) {
    const int32_t* w = &idet[kDetonationWords * r];
    if (w[kDetonationPart - 1] != part || w[kDetonationActivation - 1] == 0) continue;
    return signed_function(w[kDetonationActivation - 1], t) < 0.0;
  }
  return false;
}

Released released_state(int32_t element, int32_t cls, int32_t part, int32_t& products) {
  const double* pr = &db_at(slot::ip_part_rdata, int64_t{kPartWords} * (part - 1) + 1);
  auto entry = [pr](int k) { return static_cast<float>(pr[k - 1]); };
  Released s;
  if (element_mat_type_(element, cls) == kExplosiveInitiation) {
    const int32_t m = element_mat_id_(element, cls);
    s.reference_pressure = static_cast<float>(
        db_at(slot::ip_mat_parm, int64_t{kMaterialWords} * (m - 1) + kReferencePressureEntry));
  }
  const auto kind = static_cast<int32_t>(std::lround(pr[part_gas::kKind - 1]));
  if (kind == kKindGas) {
    s.density = entry(part_gas::kFirst);
    s.omega = entry(part_gas::kFirst + 1);
  } else if (kind == kKindExplosive) {
    products = 1;
    int first = part_gas::kFirst + 1;  // A of state A
    if (second_state(part, rg(kCurrentTime))) {
      products = 0;
      first = part_gas::kSecondSet;
    }
    s.density = entry(part_gas::kFirst);
    for (int k = 0; k < 4; ++k) s.jwl[k] = entry(first + k);
    s.omega = entry(first + 4);
    s.eoff = s.density != 0.0f ? entry(first + 5) / s.density : 0.0f;
    s.eta = 1.0f;
  }
  return s;
}

// Index range [first, last] of the cells the bounds [lo, hi] cover along a.
std::array<int64_t, 2> cell_range(const Grid& g, int a, double lo, double hi) {
  const double n = g.count(a);
  const double first = std::trunc((lo - double(g.lower[a])) / double(g.size[a]) + 1.0);
  const double last = std::trunc((hi - double(g.lower[a])) / double(g.size[a]) + 1.0);
  return {static_cast<int64_t>(std::clamp(first, 1.0, n + 1.0)),
          static_cast<int64_t>(std::clamp(last, 0.0, n))};
}

void open_cell(int64_t c, int64_t n, const Released& s, const std::array<double, 3>& v) {
  float* prop = &db_at(slot::ip_cfd_prop, 1);
  auto slice = [&](int m) -> float& { return prop[(m - 1) * n + c]; };
  db_at(slot::ip_cfd_densg, c + 1) = s.density;
  slice(prop::kProductDensity) = s.density;
  slice(prop::kReferencePressure) = s.reference_pressure;
  for (int k = 0; k < 4; ++k) slice(prop::kJwlA + k) = s.jwl[k];
  slice(prop::kEaPerMass) = slice(prop::kTa) = slice(prop::kCovolume) = 0.0f;
  db_at(slot::ip_cfd_ohm, c + 1) = s.omega;
  db_at(slot::ip_cfd_eoff, c + 1) = s.eoff;
  db_at(slot::ip_cfd_eta, c + 1) = s.eta;
  db_at(slot::ip_cfd_enrg, c + 1) = 0.0f;
  db_at(slot::ip_cfd_tdet, c + 1) = kNeverLit;
  db_at(slot::ip_cfd_block, c + 1) = kCodeReleased;
  for (int d = 0; d < 3; ++d) db_at(slot::ip_cfd_velo, 4 * c + d + 1) = static_cast<float>(v[d]);
}

}  // namespace
}  // namespace cfd

void cfd_replace_eroded_element_with_gas_(int32_t element, int32_t cls, int32_t part,
                                          int32_t& products) {
  using namespace cfd;
  if (cls < 1 || cls > kSolidClassCount || part < 1) return;
  const Released s = released_state(element, cls, part, products);
  const Grid g = domain_grid();
  std::array<double, 6> box{};
  element_bounding_box_(element, cls, box);
  std::array<std::array<int64_t, 2>, 3> range;
  for (int a = 0; a < 3; ++a) range[a] = cell_range(g, a, box[a], box[a + 3]);
  std::array<int32_t, 64> nodes{};
  const int32_t count = element_nodes_(element, cls, nodes);
  const auto velo = db_view(slot::ip_node_velo);
  const double volume = g.volume();
  for (int64_t i = range[0][0]; i <= range[0][1]; ++i)
    for (int64_t j = range[1][0]; j <= range[1][1]; ++j)
      for (int64_t k = range[2][0]; k <= range[2][1]; ++k) {
        const int64_t c = g.at(i, j, k);
        // Gas cells keep their gas.
        if (db_at(slot::ip_cfd_block, c + 1) == kCodeOpen) continue;
        const std::array<double, 3> centre = {g.centre_single(0, i), g.centre_single(1, j),
                                              g.centre_single(2, k)};
        std::array<double, 4> xi{};
        const std::array<double, 3> no_direction{};
        int32_t inside = 0;
        element_inside_(element, cls, centre, 0.0, no_direction, 0, xi, inside);
        if (inside != 1) continue;
        double shape[64] = {};
        element_sfun_geo_(xi.data(), cls, shape);
        std::array<double, 3> v{};
        for (int32_t m = 0; m < count; ++m)
          for (int d = 0; d < 3; ++d) v[d] += shape[m] * velo[3LL * (nodes[m] - 1) + d];
        // The explosive the cell now holds is undetonated energy that its
        // lighting will take from the total; what it held before is gone.
        const double held = double(db_at(slot::ip_cfd_eoff, c + 1)) *
                            double(db_at(slot::ip_cfd_densg, c + 1)) *
                            double(db_at(slot::ip_cfd_eta, c + 1));
        open_cell(c, g.n, s, v);
        rg(kCfdEnergyFirst + 2) +=
            (double(s.eoff) * double(s.density) * double(s.eta) - held) * volume;
        rg(kCfdTimeStep) = rg(kTimeStep);
        db_at(slot::ip_cfd_idata, idata::kGeometryUpdateCountdown) = 1;
      }
}

void cfd_hand_over_download_() {
  using namespace cfd::driver;
  if (!on_gpu()) return;
  const int32_t wait = 1;
  gpu_entries().get_data(&db_at(slot::ip_cfd_densg, 1), &db_at(slot::ip_cfd_pres, 1),
                         &db_at(slot::ip_cfd_velo, 1), &db_at(slot::ip_cfd_eta, 1),
                         &db_at(slot::ip_cfd_enrg, 1),
                         &db_at(slot::ip_cfd_rdata, cfd::rdata::kTotalMomentum), &wait, nullptr);
  gpu_entries().get_database_data(&db_at(slot::ip_cfd_prop, 1));
}

void cfd_hand_over_upload_() {
  using namespace cfd::driver;
  if (!on_gpu()) return;
  gpu_entries().set_data(&db_at(slot::ip_cfd_densg, 1), &db_at(slot::ip_cfd_pres, 1),
                         &db_at(slot::ip_cfd_velo, 1), &db_at(slot::ip_cfd_eta, 1),
                         &db_at(slot::ip_cfd_enrg, 1), &db_at(slot::ip_cfd_ohm, 1));
  gpu_entries().set_database_data(&db_at(slot::ip_cfd_prop, 1));
}
