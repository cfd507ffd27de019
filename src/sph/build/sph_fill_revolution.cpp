// Part-geometry rows of the 3-D SPH model build with fill mode 1 or 2: the
// part is the meridian section (z = 0, y >= 0) of a body of revolution about
// the x axis, and each element is swept into a ring of particles.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "element_classes.h"
#include "expressions.h"
#include "mesh_access.h"
#include "messages.h"
#include "sph/build/sph_fill.h"
#include "sph/services/sph_services.h"

namespace sph {

// Sweeps the elements of a meridian section around the x axis into rings of particles. For each
// element class, revolve_class draws the random turns, lets sph_ring_ work out each ring's point
// count, angular step and mass, and then has sph_ring_point_ place the points and their mirror
// images. Ring sizes are summed before any point is placed, so threads fill separate ranges while
// the output keeps element order. Solid classes run before shells, and the count and
// smoothing-length extremes carry over from one class to the next.
SphRing sph_ring_(std::span<const double, 3> centre, std::span<const double, 6> box, double area,
                  double theta0, int32_t fill_mode, std::array<int32_t, 3> symmetry, double rho0) {
  constexpr double kPi = std::numbers::pi;
  SphRing ring;
  ring.x = centre[0];
  ring.r = centre[1];
  ring.a = std::sqrt(std::max(area, 0.0));
  // The centre may lie off the plane by less than a twentieth of the element size: an area of 4
  // gives a size of 2 and a limit of 0.1. A zero area makes the limit zero, so such an element is
  // always misplaced. The remaining fields are then not computed, and the caller must test this
  // flag first.
  ring.misplaced = centre[1] < 0.0 || std::abs(centre[2]) >= 0.05 * ring.a;
  if (ring.misplaced) return ring;
  const double r = ring.r, dy = box[4] - box[1];
  const double s = 0.5 * ((box[3] - box[0]) + dy);
  // With offset 1 the first point of a full circle stands at the turn angle itself. The quarter
  // arcs use 0.5, which keeps points half a step away from both ends, so mirror images do not
  // coincide: 4 points stand at 1, 3, 5 and 7 sixteenths of pi.
  double arc = 2.0 * kPi * r, offset = 1.0;
  int32_t minimum = 3;
  if (symmetry[1] == 1) {
    arc = 0.5 * kPi * r, offset = 0.5, minimum = 1, ring.images = symmetry[2] == 1 ? 2 : 3;
  } else if (symmetry[2] == 1) {
    arc = 0.5 * kPi * r, offset = 0.5, minimum = 1, ring.images = 3;
  } else if (fill_mode == 2) {
    arc = 0.5 * kPi * r, offset = 0.5, minimum = 1, ring.images = 4;
  } else {
    ring.images = 1;
  }
  // Truncation keeps neighbours at least one mean element width apart along the arc, unless the
  // minimum applies. A full circle of radius 2 with a width of 0.5 gives 25.13, hence 25 points.
  const double q = s > 0.0 ? arc / s : 0.0;
  ring.m = std::max(minimum, q < 2147483647.0 ? static_cast<int32_t>(q) : minimum);
  // A ring on the axis has no arc: its points stand at one place.
  const double step = r > 0.0 ? arc / (static_cast<double>(ring.m) * r) : 0.0;
  // The step is rounded to single precision here, and both the mass below and the point positions
  // use the rounded value.
  ring.step = static_cast<double>(static_cast<float>(step));
  ring.offset = offset;
  // The radius cancels out, so theta0 is a fraction of the arc: 0.25 on a full circle is a quarter
  // turn.
  ring.turn = r > 0.0 ? arc * theta0 / r : 0.0;
  // A particle's volume is the area times the mean of the chords at the outer and inner radius.
  // For radius 2, height 0.5, 25 points and area 0.25 the chords are about 0.564 and 0.439, giving
  // 0.125. The inner chord is zero if the element reaches the axis.
  const double half = std::sin(0.5 * ring.step);
  const double outer = 2.0 * (r + 0.5 * dy) * half;
  const double inner = r - 0.5 * dy > 0.0 ? 2.0 * (r - 0.5 * dy) * half : 0.0;
  ring.mass = static_cast<float>(static_cast<double>(static_cast<float>(rho0)) * 0.5 * area *
                                 (outer + inner));
  return ring;
}

// Points and images count from one. Image 1 is the point itself, 2 flips z, 3 flips y and 4 flips
// both.
void sph_ring_point_(const SphRing& ring, int32_t k, int32_t image, double* x) {
  const double phi = (static_cast<double>(k) - ring.offset) * ring.step + ring.turn;
  const double c = ring.r * std::cos(phi), s = ring.r * std::sin(phi);
  x[0] = ring.x;
  x[1] = image <= 2 ? c : -c;
  x[2] = image % 2 == 1 ? s : -s;
}

namespace {

// The rings of the part's elements of one class, tested in parallel and
// written element by element, point by point and image by image.
void revolve_class(int32_t cls, const SphPartGeometry& g, std::span<const int32_t> node_flags,
                   const SphRowSpacing& s, double factor, const SphCreationRules& rules,
                   const SphRowValues& row, int32_t pass, SphParticleArrays* arrays,
                   int64_t& count, float& hmin, float& hmax) {
  const bool shell = cls == kShell;
  if (!shell) sph_check_particle_limit_(count);
  const int32_t n = sph_element_count_(cls);
  if (n == 0) return;
  std::vector<double> theta0;
  try {
    theta0.assign(static_cast<size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
  // Turns are drawn serially for every element of the class, member or not, so the draws do not
  // depend on the thread count. Quarter arcs keep a zero turn, since a larger one could carry
  // points across the mirror planes.
  if (rules.symmetry[1] != 1 && rules.symmetry[2] != 1 && s.fill_mode != 2)
    for (double& t : theta0) t = uniform_random_double_();
  std::vector<SphRing> rings(static_cast<size_t>(n));
  std::vector<uint8_t> member(static_cast<size_t>(n), 0);
#pragma omp parallel for schedule(static) if (n > 1024)
  for (int32_t e = 1; e <= n; ++e) {
    const size_t q = static_cast<size_t>(e - 1);
    if (!sph_element_of_part_(e, cls, g.part, node_flags)) continue;
    member[q] = 1;
    double c[3], box[6];
    element_center_(e, cls, std::span<double, 3>(c, 3));
    element_bounding_box_(e, cls, std::span<double, 6>(box, 6));
    const double volume = element_volume_(e, cls);
    // For a shell the volume call already supplies the area. A solid is divided by its z extent:
    // volume 0.5 over 0.25 gives 2.
    const double area = shell ? volume : (box[5] > box[2] ? volume / (box[5] - box[2]) : 0.0);
    rings[q] = sph_ring_(std::span<const double, 3>(c, 3), std::span<const double, 6>(box, 6),
                         area, theta0[q], s.fill_mode, rules.symmetry, row.rho0);
  }
  theta0.clear();
  // The first misplaced element in element order stops the run.
  for (size_t q = 0; q < rings.size(); ++q)
    if (member[q] != 0 && rings[q].misplaced)
      sph_stop_line_(shell ? "Error : Filling Shell must be in y>0 space and XY plane."
                           : "Error : Filling Volumes must be in y>0 space and z=0 plane.",
                     kMsgInvalidValue);
  // Running sums give each element its own range of slots. Ring sizes 25, none and 32 give starts
  // 0, 25, 25 and 57; an element outside the part has an empty range.
  std::vector<int64_t> start(static_cast<size_t>(n) + 1, 0);
  for (size_t q = 0; q < rings.size(); ++q)
    start[q + 1] = start[q] + (member[q] != 0 ? int64_t{rings[q].m} * rings[q].images : 0);
  const int64_t total = start.back();
  if (total == 0) return;
  std::vector<double> points;
  std::vector<uint8_t> keep;
  std::vector<float> h, mass;
  sph_layer_buffers_(total, points, keep);
  try {
    h.resize(static_cast<size_t>(total)), mass.resize(static_cast<size_t>(total));
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
#pragma omp parallel for schedule(dynamic, 64) if (total > 4096)
  for (int32_t e = 0; e < n; ++e) {
    const size_t q = static_cast<size_t>(e);
    if (member[q] == 0) continue;
    const SphRing& ring = rings[q];
    const float he = static_cast<float>(factor * ring.a);
    const double clip = static_cast<double>(static_cast<float>(ring.a) * 0.1f);
    int64_t p = start[q];
    for (int32_t k = 1; k <= ring.m; ++k)
      for (int32_t b = 1; b <= ring.images; ++b, ++p) {
        double x[3];
        sph_ring_point_(ring, k, b, x);
        const size_t i = static_cast<size_t>(p);
        keep[i] = sph_keep_candidate_(rules, x, clip, points.data() + 3 * i) ? 1 : 0;
        h[i] = he, mass[i] = ring.mass;
      }
  }
  // All member elements count here, even if every point of their ring was rejected.
  for (size_t q = 0; q < rings.size(); ++q) {
    if (member[q] == 0) continue;
    const float he = static_cast<float>(factor * rings[q].a);
    hmax = std::max(hmax, he);
    hmin = hmin == 0.0f ? he : std::min(hmin, he);
  }
  if (!shell) {
    sph_write_particles_(points, keep, 0.0f, row, pass, arrays, count, h, mass);
    return;
  }
  // Shells: the count limit before each element's ring.
  for (size_t q = 0; q < rings.size(); ++q) {
    const size_t at = static_cast<size_t>(start[q]), size = static_cast<size_t>(start[q + 1]) - at;
    if (size == 0) continue;
    sph_check_particle_limit_(count);
    sph_write_particles_(std::span<const double>(points).subspan(3 * at, 3 * size),
                         std::span<const uint8_t>(keep).subspan(at, size), 0.0f, row, pass,
                         arrays, count, std::span<const float>(h).subspan(at, size),
                         std::span<const float>(mass).subspan(at, size));
  }
}

}  // namespace

SphRowFill sph_fill_revolution_(const SphPartGeometry& g, std::span<const int32_t> node_flags,
                                const SphRowSpacing& s, double factor,
                                const SphCreationRules& rules, SphRowValues& row, int32_t pass,
                                SphParticleArrays* arrays, int64_t& count, float& hmax,
                                int32_t dimension) {
  SphRowFill f;
  f.generated = true;
  f.dimension = dimension;
  f.factor = factor;
  float hmin = 0.0f;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    revolve_class(cls, g, node_flags, s, factor, rules, row, pass, arrays, count, hmin, hmax);
  if (ig(kShellCount) > 0)
    revolve_class(kShell, g, node_flags, s, factor, rules, row, pass, arrays, count, hmin, hmax);
  f.h = hmin;
  return f;
}

}  // namespace sph
