// An eroding solid element of a part with "Discrete particles" hands its
// mass, momentum and energy to particles of the part's pool: it first sets
// free the particles it holds; otherwise the pre-packed sphere set is tiled
// over the element's box and every candidate inside the element (and clear
// of walls, contact planes and live soil grains) takes the next free slot of
// the pool. Soil particles then carry the element's mass, momentum and
// kinetic energy; explosive particles its mass, momentum, kinetic energy
// and energy (nine tenths internal, one tenth random kicks without net
// momentum). The element's lumped and added masses then leave its nodes, so
// the model holds that mass once. Runs on the main thread in the erosion
// passes, so particles and draws are the same for any thread count.
#include "particles/domain/solid_to_particles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "class_arrays.h"
#include "clocks.h"
#include "contact_worker.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "elements_entry.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "gpu_entry.h"
#include "gpu_memory.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "numerics.h"
#include "particles/particle_domain.h"
#include "particles/domain/particle_follow.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"
#include "particles_entry.h"
#include "shape_functions.h"
#include "sms.h"
#include "time_step.h"
#include "units.h"
#include "util.h"

namespace pdomain {
namespace {

constexpr int32_t kMaterialPowderBurn = 39, kMaterialLeeTarver = 46;
constexpr int32_t kPartParticles = 121, kPartExplosive = 49, kPartLifeSpan = 123;
constexpr int32_t kPartInternalEnergy = 12;  // summed internal work of the part
// Lee-Tarver history: energies of the unreacted and the reacted phase per
// unit start-up volume, and the start-up volume of the point.
constexpr int32_t kLeeTarverUnreacted = 5, kLeeTarverReacted = 6, kLeeTarverStartVolume = 11;
constexpr int32_t kClockEnergyExchange = 23;
constexpr int kMaxNodes = 64;
constexpr int kConversionPools = 1197;  // conversion pools after the sub-domain entries


// The element's nodes, masses, velocities and box.
struct Element {
  int32_t index = 0, cls = 0, count = 0;
  std::array<int32_t, kMaxNodes> nodes{};
  std::array<double, kMaxNodes> mass{};
  double m = 0.0, volume = 0.0, kinetic = 0.0;
  std::array<double, 3> momentum{}, lo{}, hi{};
  const double* velocity(int32_t a) const {
    return &db_at(slot::ip_node_velo, 3LL * nodes[static_cast<size_t>(a)] - 2);
  }
};

Element element_data(int32_t index, int32_t cls) {
  Element e;
  e.index = index;
  e.cls = cls;
  e.count = element_nodes_(index, cls, e.nodes);
  e.m = element_mass_(index, cls);
  e.volume = element_volume_(index, cls);
  std::array<double, kMaxNodes> added{};
  element_node_mass_(index, cls, e.mass, added);
  e.lo.fill(1e300);
  e.hi.fill(-1e300);
  for (int32_t a = 0; a < e.count; ++a) {
    const int32_t n = e.nodes[static_cast<size_t>(a)];
    const double* v = e.velocity(a);
    const double* x = &db_at(slot::ip_node_coord, 3LL * n - 2);
    const double ma = e.mass[static_cast<size_t>(a)];
    e.kinetic += 0.5 * ma * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int c = 0; c < 3; ++c) {
      e.momentum[c] += ma * v[c];
      e.lo[c] = std::min(e.lo[c], x[c]);
      e.hi[c] = std::max(e.hi[c], x[c]);
    }
  }
  return e;
}

// The energy an explosive conversion hands over, or -1 for a soil
// conversion; 0 leaves nothing to convert (burning grains).
enum class Kind { kNone, kExplosive, kSoil };
Kind conversion_kind(int32_t index, int32_t cls, int32_t part, double& energy) {
  const int32_t m = part_mid_(part);
  const int32_t type = m >= 1 ? mat_type_(m) : 0;
  energy = 0.0;
  const int32_t points = kClassPoints[cls];
  if (type == kMaterialPowderBurn) return Kind::kNone;
  if (type == kMaterialLeeTarver) {
    // The phase energies are per unit start-up volume: the point holds
    // (E_u + E_r) V0.
    for (int32_t p = 1; p <= points; ++p) {
      double unreacted = 0.0, reacted = 0.0, v0 = 0.0;
      get_history_variable_(index, cls, p, kLeeTarverUnreacted, unreacted);
      get_history_variable_(index, cls, p, kLeeTarverReacted, reacted);
      get_history_variable_(index, cls, p, kLeeTarverStartVolume, v0);
      energy += (unreacted + reacted) * v0;
    }
    return Kind::kExplosive;
  }
  if (part_real(part, kPartExplosive) > 0.0) {
    const slot::S eint = class_arrays(cls).eint;
    for (int32_t p = 1; p <= points; ++p) {
      float& e = db_at(eint, point_value_index(cls, index, p, 1, 1));
      energy += e;
      e = 0.0f;
    }
    return Kind::kExplosive;
  }
  return Kind::kSoil;
}

// The position of the element's conversion mark in ip_perode_idata; 0 when
// the marks are not there.
int64_t conversion_mark(int32_t index, int32_t cls) {
  if (cls < 1 || cls > kSolidClassCount || index < 1 || index > solid_element_count(cls)) return 0;
  int64_t k = index;
  for (int32_t c = 1; c < cls; ++c) k += solid_element_count(c);
  return k <= db_capacity(kPoolI, slot::ip_perode_idata) ? k : 0;
}

// The nodes of an eroding element of a converting part that makes no
// particles keep its share and its motion.
void keep_share(int32_t index, int32_t cls) {
  std::array<int32_t, kMaxNodes> nodes{};
  const int32_t count = element_nodes_(index, cls, nodes);
  if (db_capacity(kPoolI, slot::ip_perode_node) < ig(kNodeCount)) return;
  for (int32_t a = 0; a < count; ++a)
    db_at(slot::ip_perode_node, nodes[static_cast<size_t>(a)]) |= kNodeKeepsShare;
}

// The slot range [first, last] of the part's first conversion pool; false
// when the part has none.
bool pool_range(int32_t part, int64_t& first, int64_t& last) {
  const int32_t entries = ig(kParticleSubdomainCount) + ig(kConversionPools);
  int64_t start = 1;
  for (int32_t e = 1; e <= entries; ++e) {
    const auto word = [&](int32_t w) {
      return db_at(slot::ip_pdomain_ipart, int64_t{kListWords} * (e - 1) + w);
    };
    const int64_t slots = word(ipart::kSlots);
    if (word(ipart::kFromPart) == 1 && part_u2i_(word(ipart::kId), 0) == part) {
      first = start;
      last = start + slots - 1;
      return slots > 0;
    }
    start += slots;
  }
  return false;
}

bool candidate_inside(int32_t cls, const double* xi) {
  switch (cls) {
    case 1:
    case 3:
    case 5:
      return std::min({xi[0], xi[1], xi[2], xi[3]}) >= 0.05;
    case 2:
    case 4:
    case 6:
      return std::max({std::fabs(xi[0]), std::fabs(xi[1]), std::fabs(xi[2])}) <= 0.95;
    default:
      return std::min({xi[0], xi[1], xi[2]}) >= 0.05 && std::fabs(xi[3]) <= 0.95;
  }
}

// A node's contact plane nearer to x than its distance.
bool near_contact_plane(const Element& e, const double* x) {
  if (ig(kContactCount) < 1 || db_capacity(kPoolS, slot::ip_csup_npene) < 1) return false;
  for (int32_t a = 0; a < e.count; ++a) {
    const int32_t n = e.nodes[static_cast<size_t>(a)];
    if (5LL * n > db_capacity(kPoolS, slot::ip_csup_npene)) continue;
    const float* plane = &db_at(slot::ip_csup_npene, 5LL * n - 4);
    if (plane[0] == 0.0f) continue;
    const double* xn = &db_at(slot::ip_node_coord, 3LL * n - 2);
    double d = 0.0;
    for (int c = 0; c < 3; ++c) d += double{plane[2 + c]} * (xn[c] - x[c]);
    if (std::fabs(d) < plane[1]) return true;
  }
  return false;
}

// The selective-mass matrix loses the element's lumped shares and the
// diagonal of its scaling steps from factor 1 up to its record; its
// couplings go as for any failed element, in the time-step stage.
void remove_selective_diagonal(const Element& e) {
  if (db_view(slot::ip_sms_val).size() < 1) return;
  static thread_local std::vector<float> ke, step;
  constexpr size_t kLd = kMaxElementNodes;
  ke.assign(kLd * kLd, 0.0f);
  step.assign(kLd * kLd, 0.0f);
  std::array<int32_t, kMaxElementNodes> nodes{};
  const double beta = sms_factor_(e.index, e.cls);
  const double record = db_at(class_arrays(e.cls).mscale, 2LL * e.index);
  if (beta != 0.0) sms_element_terms_(e.index, e.cls, beta, 1.0, record, nodes, step);
  for (int32_t i = 0; i < e.count; ++i)
    ke[i * (kLd + 1)] = step[i * (kLd + 1)] - static_cast<float>(e.mass[static_cast<size_t>(i)]);
  sms_add_to_global_(e.cls, {e.nodes.data(), static_cast<size_t>(e.count)}, ke,
                     sms_gpu_layout_() ? 0 : 1);
  sms_matrix_changed_outside_step_();
}

// A converted element's mass goes with its particles: its physical and
// added shares leave its nodes, which keep their velocities, so each node
// hands the particles the momentum of the share it loses (the particles
// carry the element's momentum from these same shares and velocities). The
// contact added mass of a node follows its mass. A node left without mass
// (rounding aside) gets exactly none and no acceleration, as a freed node.
void remove_element_mass(const Element& e) {
  const bool selective = ig(kSelectiveMassScaling) == 1;
  const ClassArrays& a = class_arrays(e.cls);
  const double factor = db_at(a.mscale, 2LL * e.index - 1);
  const double scaled = !selective && factor > 1.0 ? (factor - 1.0) * db_at(a.mass, e.index) : 0.0;
  const int32_t contacts = ig(kContactAddedMassFlag) == 1 ? ig(kContactCount) : 0;
  const bool have_added = db_view(slot::ip_node_addmass).size() >= ig(kNodeCount);
  for (int32_t j = 0; j < e.count; ++j) {
    const int32_t n = e.nodes[static_cast<size_t>(j)];
    double& mass = db_at(slot::ip_node_mass, n);
    const double physical = mass;
    const double before = mass + (have_added ? db_at(slot::ip_node_addmass, n) : 0.0);
    mass -= e.mass[static_cast<size_t>(j)];
    if (!(mass > 1e-12 * before)) mass = 0.0;
    if (have_added) {
      double& added = db_at(slot::ip_node_addmass, n);
      added -= scaled * added_mass_weight(e.cls, j + 1);
      if (!(added > 1e-12 * before)) added = 0.0;
    }
    const double after = mass + (have_added ? db_at(slot::ip_node_addmass, n) : 0.0);
    // The contacts scale the physical mass.
    const double ratio = physical > 0.0 ? mass / physical : 0.0;
    for (int32_t k = 0; k < contacts; ++k) {
      float& m = db_at(slot::ip_csup_addmass, int64_t{contacts} * (n - 1) + k + 1);
      m = static_cast<float>(m * ratio);
    }
    // Without mass the node keeps the acceleration it has (none from now
    // on); the freed-node release stops it.
    if (after == 0.0)
      for (int c = 0; c < 3; ++c) db_at(slot::ip_node_acc, 3LL * n - 2 + c) = 0.0;
  }
  if (selective) remove_selective_diagonal(e);
}

}  // namespace

namespace {

uint64_t& positions_stamp() {
  static uint64_t stamp = 0;
  return stamp;
}

// The particles each element holds, from the element words of the particle
// arrays; rebuilt when the arrays are made anew. Released particles clear
// their words and are skipped by the release itself.
struct HeldIndex {
  uint64_t generation_i = ~0ULL, generation_s = ~0ULL;
  int32_t particles = -1;
  std::unordered_map<int64_t, std::vector<int32_t>> held;
};

int64_t element_key(int32_t index, int32_t cls) {
  return (static_cast<int64_t>(cls) << 32) | static_cast<uint32_t>(index);
}

const std::vector<int32_t>& held_by(int32_t index, int32_t cls) {
  static HeldIndex h;
  static const std::vector<int32_t> none;
  const KindRanges k = kind_ranges(&db_at(slot::ip_pdomain_idata, 1));
  if (h.generation_i != db_arrays_.generation[kPoolI] ||
      h.generation_s != db_arrays_.generation[kPoolS] || h.particles != k.last_soil()) {
    h.generation_i = db_arrays_.generation[kPoolI];
    h.generation_s = db_arrays_.generation[kPoolS];
    h.particles = k.last_soil();
    h.held.clear();
    if (db_capacity(kPoolI, slot::ip_pdomain_element) >= int64_t{kElementWords} * k.last_soil())
      for (int32_t j = 1; j <= k.last_soil(); ++j) {
        const int32_t* w = &db_at(slot::ip_pdomain_element, int64_t{kElementWords} * (j - 1) + 1);
        if (w[0] != 0) h.held[element_key(w[0], w[1])].push_back(j);
      }
  }
  const auto it = h.held.find(element_key(index, cls));
  return it == h.held.end() ? none : it->second;
}

// Live soil grains binned by their centres; built at the first conversion
// after the particles moved (or the arrays were made anew) and kept up to
// date with the grains the conversions create.
struct SoilGrid {
  uint64_t stamp = ~0ULL, generation_i = ~0ULL, generation_s = ~0ULL;
  int32_t soil = -1;
  double cell = 0.0, r_max = 0.0;
  int64_t live = 0;
  std::unordered_map<int64_t, std::vector<int32_t>> cells;
  std::array<int64_t, 3> at(const float* x) const {
    std::array<int64_t, 3> c{};
    for (int a = 0; a < 3; ++a) c[a] = static_cast<int64_t>(std::floor(double{x[a]} / cell));
    return c;
  }
  static int64_t key(const std::array<int64_t, 3>& c) {
    return (c[0] & 0x1FFFFF) | ((c[1] & 0x1FFFFF) << 21) | ((c[2] & 0x1FFFFF) << 42);
  }
  void insert(int32_t j) {
    const float* x = &db_at(slot::ip_pdomain_coord, int64_t{kCoordWords} * (j - 1) + 1);
    r_max = std::max(r_max, double{x[3]});
    cells[key(at(x))].push_back(j);
    ++live;
  }
};

SoilGrid& soil_grid() {
  static SoilGrid g;
  const KindRanges k = kind_ranges(&db_at(slot::ip_pdomain_idata, 1));
  if (g.stamp == positions_stamp() && g.generation_i == db_arrays_.generation[kPoolI] &&
      g.generation_s == db_arrays_.generation[kPoolS] && g.soil == k.n_soil)
    return g;
  g.stamp = positions_stamp();
  g.generation_i = db_arrays_.generation[kPoolI];
  g.generation_s = db_arrays_.generation[kPoolS];
  g.soil = k.n_soil;
  g.cells.clear();
  g.live = 0;
  g.r_max = 0.0;
  for (int32_t j = k.first_soil(); j <= k.last_soil(); ++j)
    if (db_at(slot::ip_pdomain_active, j) != 0)
      g.r_max = std::max(g.r_max, double{db_at(slot::ip_pdomain_coord, int64_t{kCoordWords} * j)});
  g.cell = g.r_max > 0.0 ? 6.0 * g.r_max : 1.0;
  for (int32_t j = k.first_soil(); j <= k.last_soil(); ++j)
    if (db_at(slot::ip_pdomain_active, j) != 0) g.insert(j);
  return g;
}

bool neighbour_of_box(int32_t j, const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
  if (db_at(slot::ip_pdomain_active, j) == 0) return false;
  const float* x = &db_at(slot::ip_pdomain_coord, int64_t{kCoordWords} * (j - 1) + 1);
  const double reach = 3.0 * double{x[3]};
  for (int c = 0; c < 3; ++c)
    if (!(x[c] - reach < hi[c] && x[c] + reach > lo[c])) return false;
  return true;
}

}  // namespace

void note_particles_moved() {
  ++positions_stamp();
}

SoilNeighbours soil_neighbours(const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
  SoilNeighbours list;
  SoilGrid& g = soil_grid();
  if (g.live == 0) return list;
  // The cells a grain reaching into the box by three radii can sit in; when
  // they outnumber the grains, every grain is tested instead.
  std::array<double, 3> a{}, b{};
  for (int c = 0; c < 3; ++c) a[c] = lo[c] - 3.0 * g.r_max, b[c] = hi[c] + 3.0 * g.r_max;
  std::array<int64_t, 3> c0{}, c1{};
  double cells = 1.0;
  for (int c = 0; c < 3; ++c) {
    c0[c] = static_cast<int64_t>(std::floor(a[c] / g.cell));
    c1[c] = static_cast<int64_t>(std::floor(b[c] / g.cell));
    cells *= static_cast<double>(c1[c] - c0[c] + 1);
  }
  if (!(cells <= static_cast<double>(g.live))) {
    for (const auto& [key, grains] : g.cells)
      for (const int32_t j : grains)
        if (neighbour_of_box(j, lo, hi)) list.push_back(j);
  } else {
    for (int64_t ix = c0[0]; ix <= c1[0]; ++ix)
      for (int64_t iy = c0[1]; iy <= c1[1]; ++iy)
        for (int64_t iz = c0[2]; iz <= c1[2]; ++iz) {
          const auto it = g.cells.find(SoilGrid::key({ix, iy, iz}));
          if (it == g.cells.end()) continue;
          for (const int32_t j : it->second)
            if (neighbour_of_box(j, lo, hi)) list.push_back(j);
        }
  }
  // The same grains as a scan in index order; only whether one overlaps a
  // candidate matters, but the order keeps the list comparable.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

double soil_energy_root(double kinetic, double a, double b, double c, bool& finite) {
  const double d = c + a - 2.0 * b;
  finite = true;
  if (d <= 0.0) return 0.0;
  const double g = (a - b) / d;
  const double s = (kinetic - a) / d + g * g;
  const double alpha = g - (s <= 0.0 ? 0.0 : std::sqrt(s));
  if (std::isnan(alpha)) {
    finite = false;
    return alpha;
  }
  return alpha > 1.0 || alpha < 0.0 ? 0.0 : alpha;
}

namespace {

// The first part whose pool had no slot left for an eroding element, and the
// particles it would need to convert all its elements at that element's
// count (0: none). The cycle's end stops the run with it.
struct PoolShortfall {
  int32_t part = 0;
  int64_t needed = 0;
};
PoolShortfall& pool_shortfall() {
  static PoolShortfall s;
  return s;
}

void note_pool_full(int32_t part, int64_t per_element) {
  PoolShortfall& s = pool_shortfall();
  if (s.part != 0) return;
  s.part = part;
  s.needed = per_element * std::max(1, part_num_element_(part));
}

// Steps 2-13 for an element of a converting part: true when it was turned
// into particles.
bool convert_element(int32_t index, int32_t cls, int32_t part) {
  double energy = 0.0;
  const Kind kind = conversion_kind(index, cls, part, energy);
  if (kind == Kind::kNone) return false;
  // 3.-4. Pool and its first free slot.
  int64_t s0 = 0, s1 = 0;
  if (!pool_range(part, s0, s1)) return false;
  int64_t f = s0;
  while (f <= s1 && db_at(slot::ip_pdomain_active, f) != 0) ++f;
  // 5. Element data.
  const Element e = element_data(index, cls);
  if (!(e.m > 0.0)) return false;
  const bool soil = kind == Kind::kSoil;
  const int32_t m_index = part_mid_(part);
  // 6. Tile size and particle mass.
  const std::span<const CubeSphere, kCubePoints> cube = packed_cube();
  double a = 0.0, mass = 0.0;
  if (soil) {
    const double rp = db_at(slot::ip_pdomain_rad, s0);
    mass = 8.0 * mat_parm(m_index, 1) * rp * rp * rp;
    const double v0 = element_inivol_(index, cls);
    const double stretch = v0 > 0.0 ? std::cbrt(e.volume / v0) : 1.0;
    a = rp / double{cube[0].r} * std::max(stretch, 1.0);
  } else {
    mass = db_at(slot::ip_pdomain_mass, s0);
    a = std::cbrt(double{kCubePoints} * e.volume * mass / e.m);
  }
  if (!(a > 0.0) || !std::isfinite(a)) return false;
  // 7. Live soil grains around the element.
  const SoilNeighbours near = soil ? soil_neighbours(e.lo, e.hi) : SoilNeighbours{};
  // The contact worker writes the nodes' contact planes while the element
  // and material stages run, in which elements erode: they are read once its
  // pass is complete, so that the particles do not depend on thread timing.
  if (ig(kContactCount) >= 1) contact_worker_wait_();
  // 8.-9. Candidates, and particles in the consecutive free slots.
  const int32_t* wall = &db_at(slot::ip_pdomain_idata, idata::kBoundaryFirst);
  const float* box = &db_at(slot::ip_pdomain_rdata, rdata::kBox);
  const double t = rg(kCurrentTime), dt = rg(kTimeStep);
  const double life = part_real(part, kPartLifeSpan);
  const KindRanges k = kind_ranges(&db_at(slot::ip_pdomain_idata, 1));
  std::vector<int64_t> created;
  std::vector<std::array<double, 3>> kick;
  int64_t next = f;
  const int64_t tiles[3] = {static_cast<int64_t>(std::floor((e.hi[0] - e.lo[0]) / a)),
                            static_cast<int64_t>(std::floor((e.hi[1] - e.lo[1]) / a)),
                            static_cast<int64_t>(std::floor((e.hi[2] - e.lo[2]) / a))};
  int64_t overflow = 0;  // particles of the element beyond the pool's end
  for (int64_t ix = 0; ix <= tiles[0]; ++ix)
    for (int64_t iy = 0; iy <= tiles[1]; ++iy)
      for (int64_t iz = 0; iz <= tiles[2]; ++iz)
        for (int32_t q = 0; q < kCubePoints; ++q) {
          const CubeSphere& s = cube[static_cast<size_t>(q)];
          const double x[3] = {e.lo[0] + (static_cast<double>(ix) + s.x) * a,
                               e.lo[1] + (static_cast<double>(iy) + s.y) * a,
                               e.lo[2] + (static_cast<double>(iz) + s.z) * a};
          const double r = 0.95 * a * s.r;
          bool skip = false;
          for (int c = 0; c < 3 && !skip; ++c) skip = x[c] < e.lo[c] || x[c] > e.hi[c];
          if (skip) continue;
          for (int c = 0; c < 3 && !skip; ++c)
            skip = (wall[c] == 1 && x[c] < box[c]) || (wall[c + 3] == 1 && x[c] > box[c + 3]);
          if (skip) continue;
          double xi[4] = {0.0, 0.0, 0.0, 0.0};
          parloc_(index, cls, x, xi, 0.0);
          if (!candidate_inside(cls, xi)) continue;
          std::array<double, 3> back{};
          xi_coord_(index, cls, std::span<const double, 4>(xi, 4), back);
          const double miss[3] = {back[0] - x[0], back[1] - x[1], back[2] - x[2]};
          if (std::sqrt(miss[0] * miss[0] + miss[1] * miss[1] + miss[2] * miss[2]) > r) continue;
          if (near_contact_plane(e, x)) continue;
          for (size_t n = 0; n < near.size() && !skip; ++n) {
            const float* y =
                &db_at(slot::ip_pdomain_coord, int64_t{kCoordWords} * (near[n] - 1) + 1);
            const double d[3] = {y[0] - x[0], y[1] - x[1], y[2] - x[2]};
            skip = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < double{y[3]} + r;
          }
          if (skip) continue;
          // An active particle after the first free slot keeps its slot.
          while (next <= s1 && db_at(slot::ip_pdomain_active, next) != 0) ++next;
          if (next > s1) {
            ++overflow;
            continue;
          }
          const int64_t j = next++;
          std::array<double, kMaxNodes> shape{};
          element_sfun_geo_(xi, cls, shape.data());
          double v[3] = {0.0, 0.0, 0.0};
          for (int32_t b = 0; b < e.count; ++b) {
            const double* vb = e.velocity(b);
            for (int c = 0; c < 3; ++c) v[c] += shape[static_cast<size_t>(b)] * vb[c];
          }
          float* coord = &db_at(slot::ip_pdomain_coord, int64_t{kCoordWords} * (j - 1) + 1);
          float* old = &db_at(slot::ip_pdomain_old_coord, int64_t{kCoordWords} * (j - 1) + 1);
          float* velo = &db_at(slot::ip_pdomain_velo, int64_t{kVeloWords} * (j - 1) + 1);
          for (int c = 0; c < 3; ++c) {
            coord[c] = static_cast<float>(x[c]);
            old[c] = static_cast<float>(x[c] - v[c] * dt);
            velo[c] = static_cast<float>(v[c]);
          }
          coord[3] = static_cast<float>(r);
          velo[3] = static_cast<float>(mass);
          db_at(slot::ip_pdomain_rad, j) = static_cast<float>(r);
          db_at(slot::ip_pdomain_crad, j) = static_cast<float>(-r);
          db_at(slot::ip_pdomain_mass, j) = static_cast<float>(mass);
          db_at(slot::ip_pdomain_leak, j) = kInPlay;
          db_at(slot::ip_pdomain_active, j) = 1;
          db_at(slot::ip_pdomain_eint, j) = 0.0f;
          db_at(slot::ip_pdomain_tsearch, j) = 0.0f;
          db_at(slot::ip_pdomain_tdeath, j) = static_cast<float>(t + life);
          created.push_back(j);
          if (!soil) {
            // 10. The kick's direction: three draws in order.
            double d[3];
            for (double& dc : d) dc = 2.0 * (0.5 - double{uniform_random_float_()});
            double length = 0.0;
            normalize_(d, length);
            kick.push_back({d[0], d[1], d[2]});
          } else {
            // 11. Contact data of the new grain.
            const int64_t ns = k.n_soil, qs = j - k.n_air - k.n_he;
            const double stiffness = mat_parm(m_index, 44) * 0.046416 * a;
            db_at(slot::ip_pdomain_cmat_soil, qs) = static_cast<float>(stiffness);
            db_at(slot::ip_pdomain_cmat_soil, ns + qs) = 0.0f;
            db_at(slot::ip_pdomain_cmat_soil, 2 * ns + qs) =
                static_cast<float>(0.01 * std::sqrt(stiffness * mass));
            db_at(slot::ip_pdomain_cmat_soil, 3 * ns + qs) = 1.0f;
          }
        }
  // Without particles the energy stays with the part, as for any eroded
  // element; a pool without a free slot is noted for the stop at the
  // cycle's end (a pool with some room takes the element into fewer
  // particles, which carry its mass).
  if (created.empty() && overflow > 0) note_pool_full(part, overflow);
  if (created.empty()) return false;
  // Its nodes handed their share to the particles: those left without an
  // element stop, unless an eroded element that was not converted holds
  // them too.
  for (int32_t a = 0; a < e.count; ++a)
    db_at(slot::ip_perode_node, e.nodes[static_cast<size_t>(a)]) |= kNodeOfConverted;
  remove_element_mass(e);
  if (const int64_t k = conversion_mark(index, cls); k > 0) db_at(slot::ip_perode_idata, k) = 1;
  // The energy the particles take leaves the part's internal energy, which
  // the balance would otherwise count twice.
  if (!soil) db_at(slot::ip_part_rdata, 1000LL * (part - 1) + kPartInternalEnergy) -= energy;
  if (soil) {
    SoilGrid& grid = soil_grid();
    for (const int64_t j : created) grid.insert(static_cast<int32_t>(j));
  }
  const int32_t type = m_index >= 1 ? mat_type_(m_index) : 0;
  const double share = type == kMaterialLeeTarver ? 0.2 : double{0.2f};
  // Soil particles sample the element's velocity field inside it and so
  // start with less kinetic energy than its nodes had: what they fall short
  // of is dissipated in the conversion and joins the part's internal work.
  const double shortfall =
      correct_converted_particles(created, kick, e.m, e.momentum, e.kinetic, energy, share, soil);
  db_at(slot::ip_part_rdata, 1000LL * (part - 1) + kPartInternalEnergy) += shortfall;
  return true;
}

}  // namespace

void solid_2_particles_b_(int32_t index, int32_t cls) {
  // 1. An element that holds particles sets them free and is not converted.
  const bool released = release_held_particles(index, cls, held_by(index, cls)) > 0;
  // 2. Part: one that converts nothing leaves its eroded elements as they are.
  const int32_t part = element_pid_(index, cls);
  if (part < 1 || part_real(part, kPartParticles) == 0.0) return;
  if (released || !convert_element(index, cls, part)) {
    keep_share(index, cls);
    // An element brought back after a conversion that now erodes without
    // particles keeps its share in the balance: its old mark goes.
    if (const int64_t k = conversion_mark(index, cls); k > 0) db_at(slot::ip_perode_idata, k) = 0;
  }
}

namespace {

using Velocities = std::vector<std::array<double, 3>>;

// Adds the same velocity to every particle so that they carry p_e.
void give_momentum(const std::vector<double>& m, Velocities& v, double m_e,
                   const std::array<double, 3>& p_e) {
  std::array<double, 3> p{};
  for (size_t i = 0; i < m.size(); ++i)
    for (int c = 0; c < 3; ++c) p[c] += m[i] * v[i][c];
  for (auto& vi : v)
    for (int c = 0; c < 3; ++c) vi[c] += (p_e[c] - p[c]) / m_e;
}

// Explosive particles: the element's momentum, then its kinetic energy k_e
// by scaling the velocities about the mean motion (the field inside the
// element is slower than its corner nodes when it spins or deforms); nine
// tenths of `energy` as heat, and a tenth as kicks that carry neither
// momentum nor work against the mean field, so that the particles hold
// k_e + energy exactly. Kinetic energy the field cannot take (all particles
// at one velocity) and a kick that cannot be given (a lone particle, no
// positive energy) are heat as well.
void correct_explosive(const std::vector<double>& m, Velocities& v, Velocities w,
                       std::vector<double>& heat, double m_e, const std::array<double, 3>& p_e,
                       double k_e, double energy, double share) {
  const size_t n = m.size();
  give_momentum(m, v, m_e, p_e);
  const std::array<double, 3> vbar = {p_e[0] / m_e, p_e[1] / m_e, p_e[2] / m_e};
  const auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  Velocities u(n);
  double spread = 0.0;
  for (size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) u[i][c] = v[i][c] - vbar[c];
    spread += 0.5 * m[i] * dot(u[i], u[i]);
  }
  const double wanted = std::max(k_e - 0.5 * m_e * dot(vbar, vbar), 0.0);
  double unplaced = 0.0;
  if (spread > 0.0) {
    const double lambda = std::sqrt(wanted / spread);
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) {
        u[i][c] *= lambda;
        v[i][c] = vbar[c] + u[i][c];
      }
    spread = wanted;
  } else {
    unplaced = wanted;
  }
  // The kicks less their mass-weighted mean and their part along the field
  // about the mean motion.
  std::array<double, 3> mean{};
  for (size_t i = 0; i < n; ++i) {
    const double e = energy * m[i] / m_e;
    const double speed = e > 0.0 ? std::sqrt(share * e / m[i]) : 0.0;
    for (int c = 0; c < 3; ++c) {
      w[i][c] *= speed;
      mean[c] += m[i] * w[i][c] / m_e;
    }
  }
  double along = 0.0;
  for (size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) w[i][c] -= mean[c];
    along += m[i] * dot(w[i], u[i]);
  }
  const double projection = spread > 0.0 ? along / (2.0 * spread) : 0.0;
  double kick_energy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) w[i][c] -= projection * u[i][c];
    kick_energy += 0.5 * m[i] * dot(w[i], w[i]);
  }
  const double kicked = 0.5 * share * std::max(energy, 0.0);
  const double scale = kick_energy > 0.0 ? std::sqrt(kicked / kick_energy) : 0.0;
  const double internal = (scale > 0.0 ? energy - kicked : energy) + unplaced;
  for (size_t i = 0; i < n; ++i) {
    heat[i] = internal * m[i] / m_e;
    for (int c = 0; c < 3; ++c) v[i][c] += scale * w[i][c];
  }
}

// Soil particles: the element's momentum, then its kinetic energy by the
// blend towards the mean velocity where one admits it (the blend only lowers
// the kinetic energy).
void correct_soil(const std::vector<double>& m, Velocities& v, double m_e,
                  const std::array<double, 3>& p_e, double k_e) {
  const size_t n = m.size();
  give_momentum(m, v, m_e, p_e);
  const double vbar[3] = {p_e[0] / m_e, p_e[1] / m_e, p_e[2] / m_e};
  double a = 0.0, b = 0.0, c = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double vv = 0.0, vb = 0.0, bb = 0.0;
    for (int d = 0; d < 3; ++d) {
      vv += v[i][d] * v[i][d];
      vb += v[i][d] * vbar[d];
      bb += vbar[d] * vbar[d];
    }
    a += 0.5 * m[i] * vv;
    b += 0.5 * m[i] * vb;
    c += 0.5 * m[i] * bb;
  }
  bool finite = true;
  const double alpha = soil_energy_root(k_e, a, b, c, finite);
  if (!finite) {
    const double d = c + a - 2.0 * b;
    list_write(kUnitScreen, k_e, c, a, b, d > 0.0 ? (a - b) / d : 0.0);
    gpu_destroy_();
    stop_code_(1);
  }
  for (size_t i = 0; i < n; ++i)
    for (int d = 0; d < 3; ++d) v[i][d] = (1.0 - alpha) * v[i][d] + alpha * vbar[d];
}

}  // namespace

double correct_converted_particles(const std::vector<int64_t>& created,
                                   const std::vector<std::array<double, 3>>& kick, double m_e,
                                   const std::array<double, 3>& p_e, double k_e, double energy,
                                   double share, bool soil) {
  const size_t n = created.size();
  std::vector<double> m(n);
  Velocities v(n);
  double sum_m = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const int64_t j = created[i];
    m[i] = db_at(slot::ip_pdomain_mass, j);
    for (int c = 0; c < 3; ++c)
      v[i][c] = db_at(slot::ip_pdomain_velo, int64_t{kVeloWords} * (j - 1) + c + 1);
    sum_m += m[i];
  }
  // The particles carry the element's mass.
  if (sum_m > 0.0)
    for (double& mi : m) mi *= m_e / sum_m;
  if (soil) {
    correct_soil(m, v, m_e, p_e, k_e);
  } else {
    std::vector<double> heat(n);
    correct_explosive(m, v, kick, heat, m_e, p_e, k_e, energy, share);
    for (size_t i = 0; i < n; ++i)
      db_at(slot::ip_pdomain_eint, created[i]) = static_cast<float>(heat[i]);
  }
  double kinetic = 0.0;  // of the stored particles, as the balance reads them
  for (size_t i = 0; i < n; ++i) {
    const int64_t j = created[i];
    float& mass = db_at(slot::ip_pdomain_mass, j);
    mass = static_cast<float>(m[i]);
    float* velo = &db_at(slot::ip_pdomain_velo, int64_t{kVeloWords} * (j - 1) + 1);
    double vv = 0.0;
    for (int c = 0; c < 3; ++c) {
      velo[c] = static_cast<float>(v[i][c]);
      vv += double{velo[c]} * velo[c];
    }
    velo[3] = static_cast<float>(m[i]);
    kinetic += 0.5 * double{mass} * vv;
  }
  return soil ? std::max(0.0, k_e - kinetic) : 0.0;
}

}  // namespace pdomain

void solid_2_particles_(int32_t element, int32_t cls) {
  if (cls > 99 || ig(kParticleDomainPresent) == 0) return;
  ig(pdomain::kNewParticlesFlag) = 1;
  pdomain::solid_2_particles_b_(element, cls);
}

void solid_2_particles_pool_check_() {
  const pdomain::PoolShortfall s = pdomain::pool_shortfall();
  if (s.part == 0) return;
  pdomain::pool_shortfall() = {};
  const int32_t command = part_u2k_(part_i2u_(s.part));
  error1_(kKeywordPart, command, part_data_line(command), 9, kMsgInvalidNumberParticles, 1,
          static_cast<int32_t>(std::min<int64_t>(s.needed, INT32_MAX)), 0, 0);
}

void solid_2_particles_get_set_energy_(int32_t mode) {
  if (ig(kStressOnGpu) == 0) return;
  timer_start_(pdomain::kClockEnergyExchange);
  ig(kEnergiesPulled) = mode == 1 ? 1 : 0;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    if (solid_element_count(c) < 1) continue;
    float* eint = db_view(class_arrays(c).eint).data();
    if (mode == 1)
      gpu_get_memory_float_(c, kGpuArrayInternalEnergy, eint);
    else
      gpu_set_memory_float_(c, kGpuArrayInternalEnergy, eint);
  }
  timer_stop_(pdomain::kClockEnergyExchange);
}

// A freed node of converted elements stops: its momentum went to the
// particles, and so does the contact force of the cycle on it (its mass went
// with them). One that also holds the share of an eroded element that was
// not converted moves on with it.
void perode_free_nodes_() {
  const int32_t nodes = ig(kNodeCount);
  if (db_capacity(kPoolI, slot::ip_perode_node) < nodes) return;
  const bool contact =
      ig(kContactCount) >= 1 && db_capacity(kPoolS, slot::ip_csup_force) >= 3LL * nodes;
  for (int32_t n = 1; n <= nodes; ++n) {
    if (db_at(slot::ip_node_free, n) != 1 || db_at(slot::ip_perode_node, n) != kNodeOfConverted)
      continue;
    for (int c = 0; c < 3; ++c) db_at(slot::ip_node_velo, 3LL * n - 2 + c) = 0.0;
    if (contact)
      for (int c = 0; c < 3; ++c) db_at(slot::ip_csup_force, 3LL * n - 2 + c) = 0.0f;
  }
}

bool element_converted_(int32_t index, int32_t cls) {
  const int64_t k = pdomain::conversion_mark(index, cls);
  return k > 0 && db_at(slot::ip_perode_idata, k) != 0;
}
