// "COMPONENT_SPHERE_PREPACKED": equal spheres packed densely inside a
// geometry. A periodic table of centres in the unit cube is tiled over the
// geometry's bounding box in cells scaled to the radius; every centre inside
// the geometry becomes a "COMPONENT_SPHERE" command of its own.
#include <algorithm>
#include <array>
#include <cmath>

#include "components.h"
#include "messages.h"
#include "model_sets.h"

namespace components {
namespace {

// Centres of a periodic packing of spheres of radius kTableRadius.
constexpr std::array<float, 3> kCentres[] = {
#include "prepacked_spheres_data.inc"
};
static_assert(std::size(kCentres) == 10000);

// Cells per axis: floor of the extent over the cell size, plus one; none for
// an empty box.
int64_t cells(float lower, float upper, double size) {
  const double q = (static_cast<double>(upper) - static_cast<double>(lower)) / size;
  if (!(q >= 0.0)) return 0;
  return static_cast<int64_t>(std::min(std::trunc(q), 1e15)) + 1;
}

}  // namespace

std::span<const std::array<float, 3>> prepacked_centres() { return kCentres; }

void component_sphere_prepacked_(const Command& c, Pass& p) {
  const double radius = c.field(2, 2);
  const double tolerance = c.field(2, 3) == 0.0 ? -radius : -c.field(2, 3);
  int32_t id = nearest(c.field(2, 1)), type = 0;
  GeoRecord record{};
  get_geo_data_(id, type, record, 0);
  // An unknown geometry (type 0) fills nothing.
  if (type == 0) return;
  std::array<float, 3> lower{1e10f, 1e10f, 1e10f}, upper{-1e10f, -1e10f, -1e10f};
  get_geo_bounds_(record, type, lower, upper, 0);
  const double size = radius / kPrepackedTableRadius;
  if (!(size > 0.0)) return;
  const int64_t n[3] = {cells(lower[0], upper[0], size), cells(lower[1], upper[1], size),
                        cells(lower[2], upper[2], size)};
  if (n[0] < 1 || n[1] < 1 || n[2] < 1) return;

  // Visits the inside centres in cell and table order.
  auto each_inside = [&](auto&& visit) {
    for (int64_t i = 0; i < n[0]; ++i)
      for (int64_t j = 0; j < n[1]; ++j)
        for (int64_t k = 0; k < n[2]; ++k)
          for (const auto& q : kCentres) {
            const std::array<double, 3> centre{lower[0] + static_cast<double>(i) * size + size * q[0],
                                               lower[1] + static_cast<double>(j) * size + size * q[1],
                                               lower[2] + static_cast<double>(k) * size + size * q[2]};
            int32_t inside = 0;
            geometry_inside_(centre, record, type, inside, tolerance);
            if (inside == 1) visit(centre);
          }
  };
  // The element bound holds for the command as a whole: counted before any
  // sphere is built (each sphere checks its own card).
  const int64_t divisions = std::min<int64_t>(nearest64(c.field(1, 3)), int64_t{1} << 20);
  if (divisions >= 1) {
    int64_t spheres = 0;
    each_inside([&](const std::array<double, 3>&) { ++spheres; });
    const double second = c.field(2, 5);
    const bool hollow = second != 0.0 && second != radius;
    const int64_t per_sphere = hollow ? 6 * divisions * divisions : 7 * divisions * divisions * divisions;
    if (static_cast<__int128>(spheres) * per_sphere > kMaxElementsPerCommand) c.fail(1, 3, kMsgTooManyElements);
  }

  std::array<double, kRecordReals> copy{};
  std::copy(c.reals.begin(), c.reals.end(), copy.begin());
  copy[11] = radius;  // card 2 field 4: the sphere's first radius
  Command sphere = c;
  sphere.reals = std::span<const double, kRecordReals>(copy);
  sphere.type = kSphere;
  each_inside([&](const std::array<double, 3>& centre) {
    for (int a = 0; a < 3; ++a) copy[static_cast<size_t>(8 + a)] = centre[static_cast<size_t>(a)];
    component_sphere_(sphere, p);
  });
}

}  // namespace components
