// Particles on a part's solid elements: the location of each particle in an
// element of the part (a 10 x 10 x 10 grid over the part), the velocity map
// (a grid of about one cell per element over the model), and the initial
// stress of SPH particles from INITIAL_STRESS_FUNCTION.
#include "particles/setup/particle_element_maps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "particles/particle_records.h"
#include "shape_functions.h"

namespace pdomain {
namespace {

// The code places particles relative to the solid elements of one part and passes on what those
// elements know. Both mapping functions gather the part's elements, sort them by bounding box into
// an ElementGrid, and call parloc_ just for the elements listed in a particle's cell. The binding
// function stops at the first element that holds the particle, while the velocity function looks
// for the smallest outside measure and marks the particle as leaked when that stays too large. The
// stress function uses no grid: it evaluates curves at the positions of particles that have not
// leaked, so it has to run after the velocity map has set the leak flags.
constexpr int32_t kMaxNodes = 32;
constexpr int32_t kMatParmWords = 200;
constexpr int32_t kBulkModulusWord = 44;
constexpr int32_t kStressRecord = 9;  // integers per INITIAL_STRESS_FUNCTION command
// parloc_ ends its iteration on the squared length of the correction: 1e-12
// locates to about 1e-6 in the parametric coordinates, as fine as the inside
// tolerances (1e-4) and the outside measure (1e-3) need.
constexpr double kLocationTolerance = 1e-12;

struct Element {
  int32_t index, cls;
};

// The class numbers select the parametric system. Classes that are neither tetrahedra nor
// hexahedra fall to the last branch of outside_measure and located_inside, which reads three
// coordinates between 0 and 1 followed by a fourth between -1 and 1.
bool is_tetrahedron(int32_t cls) {
  return cls == 1 || cls == 3 || cls == 5;
}
bool is_hexahedron(int32_t cls) {
  return cls == 2 || cls == 4 || cls == 6;
}

// Node numbers are 1-based and the coordinates are packed by threes, so node 2 starts at word 4.
// The pointer is good for three consecutive values, and a node below 1 must not be passed.
const double* node_x(int32_t node) {
  return &db_at(slot::ip_node_coord, 3LL * (node - 1) + 1);
}

// Node bounding box of an element.
void element_box(const Element& e, std::array<double, 3>& lo, std::array<double, 3>& hi) {
  std::array<int32_t, kMaxNodes> nodes{};
  const int32_t count = element_nodes_(e.index, e.cls, nodes);
  // The limits start inverted so that the first node sets both of them.
  lo.fill(std::numeric_limits<double>::infinity());
  hi.fill(-std::numeric_limits<double>::infinity());
  for (int32_t k = 0; k < count; ++k) {
    // Entries below 1 are no node numbers, and node_x would index before the array with them.
    if (nodes[static_cast<size_t>(k)] < 1) continue;
    const double* x = node_x(nodes[static_cast<size_t>(k)]);
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], x[a]);
      hi[a] = std::max(hi[a], x[a]);
    }
  }
}

// Cells of a box grid, each holding a list of elements: a start table and
// one list, filled by counting; within a cell the elements run in
// decreasing list order.
struct ElementGrid {
  std::array<double, 3> lo{}, size{};
  std::array<int32_t, 3> count{1, 1, 1};
  std::vector<int64_t> start;
  std::vector<Element> list;
  int64_t cells() const { return int64_t{count[0]} * count[1] * count[2]; }
  // Maps a coordinate to a cell along one axis. A flat axis has cell 0. With lo 0, size 2 and
  // count 10, x = 0.5 gives 2.5 and so cell 2, while x = 2.0 on the upper face gives 10 and is
  // clamped to cell 9. A point a little outside the box therefore falls in a border cell, so a
  // caller that must reject such points tests for them itself.
  int32_t axis_cell(int a, double x) const {
    if (!(size[a] > 0.0)) return 0;
    const double c = (x - lo[a]) / size[a] * count[a];
    return std::clamp(static_cast<int32_t>(std::max(c, -1.0)), 0, count[a] - 1);
  }
  int64_t number(int32_t ix, int32_t iy, int32_t iz) const {
    return ix + int64_t{count[0]} * (iy + int64_t{count[1]} * iz);
  }
  // Needs lo, size and count to be set beforehand. It makes two passes over the elements, counting
  // the entries of each cell and then storing them. An element is listed in every cell its
  // bounding box touches, so the list can be longer than the number of elements.
  void fill(const std::vector<Element>& elements) {
    start.assign(static_cast<size_t>(cells()) + 1, 0);
    std::vector<std::array<int32_t, 6>> ranges(elements.size());
    for (size_t k = 0; k < elements.size(); ++k) {
      std::array<double, 3> elo{}, ehi{};
      element_box(elements[k], elo, ehi);
      for (int a = 0; a < 3; ++a) {
        ranges[k][a] = axis_cell(a, elo[a]);
        ranges[k][a + 3] = axis_cell(a, ehi[a]);
      }
      // Counts go one place to the right of their cell, so that the running sum turns start[c]
      // into the first entry of cell c and start[c + 1] into its end. Counts of 2, 0 and 1 give
      // start = 0, 2, 2, 3.
      for (int32_t iz = ranges[k][2]; iz <= ranges[k][5]; ++iz)
        for (int32_t iy = ranges[k][1]; iy <= ranges[k][4]; ++iy)
          for (int32_t ix = ranges[k][0]; ix <= ranges[k][3]; ++ix)
            ++start[static_cast<size_t>(number(ix, iy, iz)) + 1];
    }
    for (int64_t c = 1; c <= cells(); ++c) start[c] += start[c - 1];
    list.resize(static_cast<size_t>(start.back()));
    // A working copy of the cell ends, because start itself has to survive for the lookups. Each
    // store steps its cell's end back by one, which puts later elements first and leaves end[c]
    // equal to start[c] when all are stored.
    std::vector<int64_t> end(start.begin() + 1, start.end());
    for (size_t k = 0; k < elements.size(); ++k)
      for (int32_t iz = ranges[k][2]; iz <= ranges[k][5]; ++iz)
        for (int32_t iy = ranges[k][1]; iy <= ranges[k][4]; ++iy)
          for (int32_t ix = ranges[k][0]; ix <= ranges[k][3]; ++ix)
            list[static_cast<size_t>(--end[number(ix, iy, iz)])] = elements[k];
  }
};

// Parametric outside measure of a point in an element, and the clamped
// parametric point the velocity is interpolated at.
double outside_measure(const double* xi, int32_t cls, double* clamped) {
  double m = 0.0;
  for (int k = 0; k < 4; ++k) clamped[k] = xi[k];
  if (is_hexahedron(cls)) {
    for (int k = 0; k < 4; ++k) m = std::max(m, std::fabs(xi[k]) - 1.0);
    for (int k = 0; k < 3; ++k) clamped[k] = std::clamp(xi[k], -1.0, 1.0);
  } else if (is_tetrahedron(cls)) {
    for (int k = 0; k < 4; ++k) m = std::max({m, -xi[k], xi[k] - 1.0});
    for (int k = 0; k < 3; ++k) clamped[k] = std::clamp(xi[k], 0.0, 1.0);
    // The dependent coordinate is recomputed from the clamped ones so that the sum stays 1, as the
    // shape functions need for a constant field to be reproduced.
    clamped[3] = 1.0 - clamped[0] - clamped[1] - clamped[2];
  } else {
    for (int k = 0; k < 3; ++k) m = std::max({m, -xi[k], xi[k] - 1.0});
    m = std::max(m, std::fabs(xi[3]) - 1.0);
    for (int k = 0; k < 2; ++k) clamped[k] = std::clamp(xi[k], 0.0, 1.0);
    clamped[2] = 1.0 - clamped[0] - clamped[1];
    clamped[3] = std::clamp(xi[3], -1.0, 1.0);
  }
  return m;
}

// A slightly negative coordinate still counts as inside, so that a particle on a face shared by
// two elements is not lost to rounding in both of them. For a tetrahedron the lower limit alone is
// enough, since its four coordinates sum to one.
bool located_inside(const double* p, int32_t cls) {
  if (is_tetrahedron(cls)) return std::min({p[0], p[1], p[2], p[3]}) > -0.0001;
  if (is_hexahedron(cls))
    return std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])}) < 1.0001;
  return std::min({p[0], p[1], p[2]}) > -0.0001 && std::fabs(p[3]) < 1.0001;
}

}  // namespace

void particle_to_element_and_parloc_(const float* coord, int32_t* element, float* parloc,
                                     int32_t* active, int32_t part_id, int64_t n) {
  // The flag goes up before the elements are looked for, so it is set even when the part has none.
  // init_particle_domain_2_ tests the same flag before it fills the pools of converted parts.
  ig(kParticleErosion) = 1;
  const int32_t k = part_u2i_(part_id, 0);
  std::vector<Element> elements;
  if (k > 0)
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
      for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e)
        if (element_pid_(e, cls) == k) elements.push_back({e, cls});
  if (elements.empty()) return;
  ElementGrid g;
  std::array<double, 3> lo{}, hi{};
  lo.fill(std::numeric_limits<double>::infinity());
  hi.fill(-std::numeric_limits<double>::infinity());
  for (const Element& e : elements) {
    std::array<double, 3> elo{}, ehi{};
    element_box(e, elo, ehi);
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], elo[a]);
      hi[a] = std::max(hi[a], ehi[a]);
    }
  }
  g.count = {10, 10, 10};
  g.lo = lo;
  // No margin is added here. Particles beyond the box are still tried against the elements of a
  // border cell, and located_inside turns them down.
  for (int a = 0; a < 3; ++a) g.size[a] = hi[a] - lo[a];
  g.fill(elements);
  for (int64_t i = 0; i < n; ++i) {
    const float* x = coord + kCoordWords * i;
    const double xd[3] = {x[0], x[1], x[2]};
    const int64_t c = g.number(g.axis_cell(0, xd[0]), g.axis_cell(1, xd[1]), g.axis_cell(2, xd[2]));
    for (int64_t q = g.start[c]; q < g.start[c + 1]; ++q) {
      const Element& e = g.list[static_cast<size_t>(q)];
      double p[4] = {0.0, 0.0, 0.0, 0.0};
      parloc_(e.index, e.cls, xd, p, kLocationTolerance);
      // The first element that accepts the particle keeps it. On a shared face that is the one
      // gathered later, because the grid lists elements in reverse.
      if (!located_inside(p, e.cls)) continue;
      element[kElementWords * i] = e.index;
      element[kElementWords * i + 1] = e.cls;
      for (int w = 0; w < kParlocWords; ++w)
        parloc[kParlocWords * i + w] = static_cast<float>(p[w]);
      active[i] = 0;
      break;
    }
  }
}

void init_particle_domain_velocity_map_(const float* coord, float* velo, int32_t* leak, int64_t n,
                                        int32_t part_id) {
  std::vector<Element> elements;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t count = ig(kSolidCountFirst + cls - 1);
    if (count < 1) continue;
    // The flags are indexed from 0 while the element numbers start at 1, hence e - 1 where they
    // are read.
    std::vector<int32_t> flags(static_cast<size_t>(count) + 1, 0);
    mark_elements_in_set_(6, part_id, cls, flags, 0);
    for (int32_t e = 1; e <= count; ++e)
      if (flags[static_cast<size_t>(e - 1)] == 1) elements.push_back({e, cls});
  }
  if (elements.empty()) return;
  const int64_t nel = static_cast<int64_t>(elements.size());
  // Grid box: every node of the model, enlarged by 0.001 x its largest extent.
  std::array<double, 3> lo{}, hi{};
  lo.fill(std::numeric_limits<double>::infinity());
  hi.fill(-std::numeric_limits<double>::infinity());
  for (int32_t node = 1; node <= ig(kNodeCount); ++node)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], node_x(node)[a]);
      hi[a] = std::max(hi[a], node_x(node)[a]);
    }
  // The margin gives a flat model a thickness and keeps nodes off the box faces. A model of 2 x 1
  // x 0 gets a margin of 0.002 and a box of 2.004 x 1.004 x 0.004.
  const double margin = 0.001 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  ElementGrid g;
  for (int a = 0; a < 3; ++a) {
    g.lo[a] = lo[a] - margin;
    g.size[a] = hi[a] - lo[a] + 2.0 * margin;
  }
  const double volume = g.size[0] * g.size[1] * g.size[2];
  // Every node at one point leaves one cell.
  if (volume > 0.0) {
    // k is the number of cells per unit length that gives one cell per element. With 1000 elements
    // in a box of 2 x 1 x 0.5, k is 10 and the counts are 20, 10 and 5. The cap at 2e9 keeps the
    // conversion within int32_t.
    const double k = std::cbrt(static_cast<double>(nel) / volume);
    for (int a = 0; a < 3; ++a)
      g.count[a] = static_cast<int32_t>(std::max(1.0, std::min(2e9, std::round(g.size[a] * k))));
    // Raising a thin axis to one cell can push the product above the number of elements. The
    // largest counts are lowered together until it fits, which ends at one cell at the latest,
    // because there is at least one element here.
    while (g.cells() > nel) {
      const int32_t top = std::max({g.count[0], g.count[1], g.count[2]});
      for (int a = 0; a < 3; ++a)
        if (g.count[a] == top) --g.count[a];
    }
  }
  g.fill(elements);
  std::array<int32_t, kMaxNodes> nodes{};
  for (int64_t i = 0; i < n; ++i) {
    const float* x = coord + kCoordWords * i;
    const double xd[3] = {x[0], x[1], x[2]};
    bool outside = false;
    for (int a = 0; a < 3; ++a) outside = outside || xd[a] < g.lo[a] || xd[a] > g.lo[a] + g.size[a];
    const int64_t c =
        outside ? 0 : g.number(g.axis_cell(0, xd[0]), g.axis_cell(1, xd[1]), g.axis_cell(2, xd[2]));
    // No element's bounding box reaches an empty cell, so the particle is outside without any call
    // to parloc_.
    if (outside || g.start[c] == g.start[c + 1]) {
      leak[i] = 1;
      continue;
    }
    // The starting value is also a limit: an element with a measure of 10 or more never supplies a
    // velocity.
    double best = 10.0;
    for (int64_t q = g.start[c]; q < g.start[c + 1]; ++q) {
      const Element& e = g.list[static_cast<size_t>(q)];
      double xi[4] = {0.0, 0.0, 0.0, 0.0}, clamped[4];
      parloc_(e.index, e.cls, xd, xi, kLocationTolerance);
      const double m = outside_measure(xi, e.cls, clamped);
      if (m < best) {
        best = m;
        double shape[kMaxNodes] = {};
        element_sfun_(clamped, e.cls, shape);
        const int32_t count = element_nodes_(e.index, e.cls, nodes);
        double v[3] = {0.0, 0.0, 0.0};
        for (int32_t a = 0; a < count; ++a) {
          const int32_t node = nodes[static_cast<size_t>(a)];
          if (node < 1) continue;
          for (int w = 0; w < 3; ++w)
            v[w] += shape[a] * db_at(slot::ip_node_velo, 3LL * (node - 1) + w + 1);
        }
        // The velocity is stored at each improvement, so a particle that ends up marked as leaked
        // can still carry the velocity of its nearest element.
        for (int w = 0; w < 3; ++w) velo[kVeloWords * i + w] = static_cast<float>(v[w]);
      }
      if (best == 0.0) break;
    }
    // The limit is in parametric units: a hexahedron coordinate of 1.0005 is accepted, and one of
    // 1.002 marks a leak. The flag is raised here but not cleared, so earlier marks stay.
    if (best > 0.001) leak[i] = 1;
  }
}

void init_stress_function_sph_(int32_t subdomain_id, int32_t material, int32_t material_type,
                               int64_t first, int64_t last, int64_t n_air, int64_t n_he,
                               int64_t n_soil, int64_t n_sph) {
  constexpr int32_t kw = kKeywordInitialStressFunction;
  const double bulk =
      db_at(slot::ip_mat_parm, int64_t{kMatParmWords} * (material - 1) + kBulkModulusWord);
  const bool history = material_type == 3 || material_type == 8;
  // Commands apply in deck order. One with mode 0 overwrites what earlier commands left, and other
  // modes add to it, so the order of the deck matters.
  for (int32_t k = 1; k <= command_count(kw); ++k) {
    auto word = [&](int32_t j) {
      return command_integer(kw, int64_t{kStressRecord} * (k - 1) + j);
    };
    const int32_t type = word(1);
    if ((type != -7 && type != -9) || word(2) != subdomain_id) continue;
    std::array<int32_t, 6> curve{};
    for (int c = 0; c < 6; ++c) {
      const int32_t id = word(3 + c);
      // A zero field leaves its stress component at 0, and the component is skipped at evaluation.
      if (id == 0) continue;
      curve[static_cast<size_t>(c)] = curve_u2i_(id, 0);
      if (curve[static_cast<size_t>(c)] == 0)
        error1_(kw, k, 1, 3 + c, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
    }
    const int32_t mode = word(9);
    for (int64_t i = first; i <= last; ++i) {
      if (db_at(slot::ip_pdomain_leak, i) == 1) continue;
      double x[3];
      for (int a = 0; a < 3; ++a)
        x[a] = db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a + 1);
      // The position has to be set before load_curve_, since the functions may depend on the place
      // of the particle.
      set_evaluation_position_(x, x);
      std::array<double, 6> s{};
      for (int c = 0; c < 6; ++c)
        if (curve[static_cast<size_t>(c)] != 0)
          load_curve_(curve[static_cast<size_t>(c)], 0.0, s[static_cast<size_t>(c)]);
      // Stresses of 3, 0 and 0 have a mean of 1, which leaves a deviator of 2, -1, -1 and a
      // pressure of -1.
      const double mean = (s[0] + s[1] + s[2]) / 3.0;
      // The stress array holds the deviator: the SPH step adds the pressure
      // apart, so the mean stays out of the normal components.
      for (int c = 0; c < 3; ++c) s[static_cast<size_t>(c)] -= mean;
      // Stress and history are numbered from the first SPH particle, while pressure, leak and
      // coordinates use the slot in the whole domain. With 180 slots ahead of the SPH block, slot
      // 181 has j = 1.
      const int64_t j = i - (n_air + n_he + n_soil);
      float* stress = &db_at(slot::ip_pdomain_stress, 6 * (j - 1) + 1);
      // The history array is laid out in blocks of n_sph values, and this word lies in the block
      // after the first nine.
      float& hist = db_at(slot::ip_pdomain_hist, 9 * n_sph + j);
      if (mode == 0) {
        for (int c = 0; c < 6; ++c) stress[c] = static_cast<float>(s[static_cast<size_t>(c)]);
        db_at(slot::ip_pdomain_pres, i) = static_cast<float>(-mean);
        db_at(slot::ip_pdomain_pres0, i) = static_cast<float>(-mean);
        // The mean stress over the bulk modulus is the elastic volume strain: a mean of -2 with a
        // bulk modulus of 100 stores -0.02. A zero modulus leaves the word alone.
        if (history && bulk != 0.0) hist = static_cast<float>(mean / bulk);
      } else {
        for (int c = 0; c < 6; ++c) stress[c] += static_cast<float>(s[static_cast<size_t>(c)]);
        db_at(slot::ip_pdomain_pres, i) -= static_cast<float>(mean);
        db_at(slot::ip_pdomain_pres0, i) -= static_cast<float>(mean);
        if (history && bulk != 0.0) hist += static_cast<float>(mean / bulk);
      }
    }
  }
}

}  // namespace pdomain
