// Ties of particle sub-domains (MERGE with a sub-domain as first entity):
// particles tied by a spring-damper to a fixed point of a nearby exterior
// face, and particles tied by springs to the close particles of another
// sub-domain. The set-ups build the tie records at model build; merge_sph_
// adds the tie forces once per cycle.
#include "particles/sph/particle_sph_merge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "connectors/ties/merge_internal.h"
#include "database.h"
#include "face_projection.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "particles/particle_records.h"
#include "particles_entry.h"
#include "shape_functions.h"

namespace pdomain {

namespace {

// Builds springs between particles and faces or other particles, and applies their forces. Both
// set-ups walk the MERGE commands, gather the particles of each sub-domain, sort the possible
// partners into a cell grid and search only the cells near a particle. They work in passes: pass 1
// only counts, and pass 2 writes the records into arrays that must already have room. Each cycle
// merge_sph_ takes the record counts from the array capacities and hands the arrays to the two
// force routines, which also keep state in them: the reference distance and the largest step seen.
constexpr int32_t kEntitySph = -9, kEntityParticles = -7;
// Words per command in ip_merge_data, and the 1-based field that holds the kind of tie. The
// set-ups write that field; merge_sph_fe_1_ reads it to find the commands whose force sums it has
// to clear.
constexpr int32_t kMergeWords = 50, kMergeKindField = 20;
constexpr double kNoLimit = 9.9e19;  // a particle step limit this large means none

bool particle_entity(int32_t t) {
  return t == kEntitySph || t == kEntityParticles;
}
bool face_entity(int32_t t) {
  return t == kEntityNodeSet || t == kEntityFaceSet || t == kEntityPart || t == kEntityPartSet ||
         t == kEntityGeometrySet || t == kEntityGeometry;
}

double distance(const float* a, const float* b) {
  const double dx = double{a[0]} - b[0], dy = double{a[1]} - b[1], dz = double{a[2]} - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Particles of sub-domain `id`; message 271 and the end of the run when it
// has none.
std::vector<int32_t> subdomain_particles(int32_t c, int32_t id) {
  int32_t count = 0;
  particle_sph_sub_id_list_(id, count, nullptr, 1);
  if (count <= 0) error1_(kKeywordMerge, c, 1, 3, kMsgInvalidSubDomainId, 1, id, 0, 0);
  std::vector<int32_t> list(static_cast<size_t>(count));
  particle_sph_sub_id_list_(id, count, list.data(), 2);
  return list;
}

// Shifts an id by the offsets of its include transform: a part id by the part offset, an id of
// another type by the second value of include_transform_id_off2_. Without a transform, or for
// kEntityAll, the id stays as it is.
int32_t offset_id(int32_t type, int32_t id, int32_t transform) {
  if (transform == 0 || type == kEntityAll) return id;
  int32_t node = 0, element = 0, part = 0, material = 0, other = 0;
  include_transform_id_off_(node, element, part, transform);
  include_transform_id_off2_(material, other, transform);
  return id + (type == kEntityPart ? part : other);
}

const float* particle_x(int32_t i) {
  return &db_at(slot::ip_pdomain_coord, int64_t{kCoordWords} * (i - 1) + 1);
}

// Uniform cells over a box of points, at most `cap` cells.
struct Cells {
  double lo[3] = {0, 0, 0}, d[3] = {1, 1, 1};
  int32_t n[3] = {1, 1, 1};
  // Lays nearly cubic cells over the particles. The edge is the cube root of box volume over cap;
  // each axis gets the whole edges that fit plus one, then the counts shrink until their product
  // is within cap. A 4 x 2 x 1 box with cap 8 is padded to 4.008 x 2.008 x 1.008, the edge is
  // about 1.005 and the counts are 4, 2, 2, which is 16; shrinking goes over 3, 2, 2 to 2, 2, 2.
  void over(const std::vector<int32_t>& particles, int64_t cap) {
    double hi[3] = {-1e20, -1e20, -1e20};
    for (int a = 0; a < 3; ++a) lo[a] = 1e20;
    for (int32_t i : particles)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], double{particle_x(i)[a]});
        hi[a] = std::max(hi[a], double{particle_x(i)[a]});
      }
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.0});
    double volume = 1.0;
    for (int a = 0; a < 3; ++a) {
      // The margin of a thousandth of the largest extent gives a flat or straight set some
      // thickness; without it the volume, and with it the cell edge, would be zero.
      lo[a] -= 0.001 * extent;
      hi[a] += 0.001 * extent;
      volume *= hi[a] - lo[a];
    }
    const double e = std::cbrt(volume / static_cast<double>(std::max<int64_t>(cap, 1)));
    for (int a = 0; a < 3; ++a) {
      const double q = e > 0.0 ? (hi[a] - lo[a]) / e : 0.0;
      // The range is tested before the cast, as converting a value too large for int32_t is
      // undefined. A single point gives e = 0 and so one cell per axis.
      n[a] = std::isfinite(q) && q < 1e6 ? static_cast<int32_t>(q) + 1 : 1;
    }
    while (int64_t{n[0]} * n[1] * n[2] > std::max<int64_t>(cap, 1)) shrink_largest();
    set_sizes(hi);
  }
  // Takes one cell off every axis that holds the largest count, so 5, 5, 3 becomes 4, 4, 3. No
  // axis falls below one, so the loop in over ends at a single cell at the latest.
  void shrink_largest() {
    const int32_t top = std::max({n[0], n[1], n[2]});
    for (int a = 0; a < 3; ++a)
      if (n[a] == top) n[a] = std::max(1, n[a] - 1);
  }
  // Upper corner of the padded box, kept so that set_sizes can be called again for the same box
  // after n was lowered.
  double hi_[3] = {0, 0, 0};
  void set_sizes(const double* hi) {
    for (int a = 0; a < 3; ++a) {
      hi_[a] = hi[a];
      d[a] = (hi[a] - lo[a]) / n[a];
      if (!(d[a] > 0.0)) d[a] = 1.0;
    }
  }
  // Cell number from 1 to n along axis a; a point outside the box gets the border cell. With lo =
  // 0, d = 2 and n = 5, x = 5 gives q = 2.5 and cell 3, x = -7 gives cell 1 and x = 40 gives cell
  // 5.
  int32_t index(int a, double x) const {
    const double q = (x - lo[a]) / d[a];
    if (!(q > -1.0)) return 1;
    if (q >= n[a]) return n[a];
    return std::clamp(static_cast<int32_t>(q) + 1, 1, n[a]);
  }
  // Number of a cell counted from 1, x running fastest: in a 3 x 2 x 2 grid, cell (2, 2, 1) is 2 +
  // 3 + 0 = 5.
  int64_t cell(int32_t ix, int32_t iy, int32_t iz) const {
    return ix + int64_t{iy - 1} * n[0] + int64_t{iz - 1} * n[0] * n[1];
  }
  int64_t count() const { return int64_t{n[0]} * n[1] * n[2]; }
};

// Cell lists: entries of cell c at list[start[c - 1] .. start[c] - 1].
struct CellLists {
  std::vector<int64_t> start;
  std::vector<int32_t> list;
};

}  // namespace

// ---- Per cycle ------------------------------------------------------------------------------

void merge_sph_sph_1_(const SphPairTies& t, const float* coord, const int32_t* leak, float* force,
                      double dt) {
  for (int32_t r = 0; r < t.records; ++r) {
    const int32_t* rec = t.record + int64_t{kSphPairRecordWords} * r;
    const int32_t i = rec[0];
    // The record count comes from the array capacity, so a slot without a particle is passed over
    // here, as is a particle that has leaked.
    if (i <= 0 || leak[i - 1] == 1) continue;
    const float* xi = coord + int64_t{kCoordWords} * (i - 1);
    for (int32_t k = rec[1]; k <= rec[2]; ++k) {
      const int32_t j = t.partner[k - 1];
      float* v = t.val + int64_t{kSphPairValWords} * (k - 1);
      // The step used for the stiffness can grow but not shrink, so a pair spring never becomes
      // stiffer when the time step drops. It is stored only after the partner's leak test.
      const double l = std::max(dt, double{v[2]});
      if (leak[j - 1] == 1) continue;
      v[2] = static_cast<float>(l);
      const float* xj = coord + int64_t{kCoordWords} * (j - 1);
      const double a[3] = {double{xi[0]} - xj[0], double{xi[1]} - xj[1], double{xi[2]} - xj[2]};
      const double s = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      // A particle paired with itself (a sub-domain tied to itself) sits at
      // s = 0 and has no direction: no force.
      if (!(s > 0.0)) continue;
      // Stiffness times stretch, divided by s because a is not a unit vector. With mass 2, l =
      // 0.1, s = 1.5 and initial distance 1, the stiffness is 20 and f = 20 * 0.5 / 1.5 = 6.67;
      // times the length of a that is a force of 10, drawing the two together.
      const double f = 0.1 * v[1] / (l * l) * (s - v[0]) / s;
      for (int q = 0; q < 3; ++q) {
        force[int64_t{kCoordWords} * (i - 1) + q] -= static_cast<float>(f * a[q]);
        force[int64_t{kCoordWords} * (j - 1) + q] += static_cast<float>(f * a[q]);
      }
    }
  }
}

void merge_sph_fe_1_(const SphFaceTies& t, const float* coord, const float* velo, float* force,
                     const double* node_velo, double* node_force, double* merge_data,
                     int32_t merges, double time, double start_time, double dt, double step_limit) {
  // The ties below add to these sums, so they start from zero in each cycle. Commands of another
  // kind keep their values.
  for (int32_t c = 1; c <= merges; ++c) {
    double* m = merge_data + int64_t{kMergeWords} * (c - 1);
    if (m[kMergeKindField - 1] == kEntityParticles) m[0] = m[1] = m[2] = 0.0;
  }
  // A limit of 1e20, as set when there is no particle domain, must not get into h: it would make
  // both tie coefficients practically zero.
  const double h = step_limit < kNoLimit ? std::max(dt, step_limit) : dt;
  // The reference distance is taken in the first cycle of the run, whatever
  // its start time.
  const bool first_cycle = time == start_time;
  for (int32_t r = 0; r < t.ties; ++r) {
    const int32_t* rec = t.irec + int64_t{kSphTieWords} * r;
    float* val = t.rrec + int64_t{kSphTieWords} * r;
    const int32_t i = rec[0], cmd = rec[1], face = rec[2], type = rec[3];
    if (i <= 0 || face <= 0) continue;
    // A tie whose face is not exterior gives no force in this cycle, but its record stays.
    if (db_at(slot::ip_face_ext, face) == 0) continue;
    std::array<double, 3> s = {val[0], val[1], val[2]}, xf{}, n{};
    face_coord_at_parametric_location_(face, s, xf);
    face_normal_at_parametric_location_(face, s, n);
    const double dn = val[3], mass = val[4];
    const float* xp = coord + int64_t{kCoordWords} * (i - 1);
    double a[3], dist = 0.0;
    for (int q = 0; q < 3; ++q) {
      // The anchor is the face point moved by the set-up distance along the current normal, so the
      // particle keeps its gap to the face while the face moves and turns.
      a[q] = double{xp[q]} - (xf[q] + dn * n[q]);
      dist += a[q] * a[q];
    }
    dist = std::sqrt(dist);
    double u[3] = {0, 0, 0};
    if (dist > 0.0)
      for (int q = 0; q < 3; ++q) u[q] = a[q] / dist;
    if (first_cycle) val[5] = static_cast<float>(dist);
    // The spring acts only when the particle is farther from its anchor than the reference
    // distance; closer in, g is zero and just the damping remains.
    const double g = std::max(0.0, dist - double{val[5]});
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(face, nodes);
    double nb[16] = {}, ns[16] = {};
    // Two sets of weights are in use: nb interpolates the face velocity from the nodes, ns spreads
    // the tie force over them.
    shapefun_b_(s.data(), type, nb);
    shapefun_(s.data(), type, ns);
    double dv[3] = {velo[int64_t{kVeloWords} * (i - 1)], velo[int64_t{kVeloWords} * (i - 1) + 1],
                    velo[int64_t{kVeloWords} * (i - 1) + 2]};
    for (int b = 0; b < 16; ++b) {
      if (nodes[b] <= 0) continue;
      for (int q = 0; q < 3; ++q) dv[q] -= nb[b] * node_velo[3LL * (nodes[b] - 1) + q];
    }
    // ks already contains the stretch g. With mass 2 and h = 0.1 the spring gives 0.05 * 2 / 0.01
    // = 10 per unit of stretch and the damping 0.5 * 2 / 0.1 = 10 per unit of relative velocity.
    const double ks = 0.05 * mass / (h * h) * g, kd = 0.5 * mass / h;
    double f[3];
    for (int q = 0; q < 3; ++q) f[q] = ks * u[q] + kd * dv[q];
    for (int b = 0; b < 16; ++b) {
      if (nodes[b] <= 0) continue;
      for (int q = 0; q < 3; ++q) node_force[3LL * (nodes[b] - 1) + q] += ns[b] * f[q];
    }
    double* md = merge_data + int64_t{kMergeWords} * (cmd - 1);
    for (int q = 0; q < 3; ++q) {
      md[q] += f[q];
      force[int64_t{kCoordWords} * (i - 1) + q] -= static_cast<float>(f[q]);
    }
  }
}

}  // namespace pdomain

// ---- Set-up ---------------------------------------------------------------------------------

namespace {

using namespace pdomain;

// Whole records that fit into an integer array. This is the room allotted, which can exceed the
// number of ties found.
int32_t array_records(int32_t s, int32_t words) {
  return static_cast<int32_t>(db_capacity(kPoolI, s) / words);
}

}  // namespace

// Returns in merges the particle count of all particle-to-face commands, in either pass. This is
// an upper bound for the records, as a particle gets at most one tie per command. The ties
// themselves are searched and written in pass 2 only.
void init_merge_sph_fe_(int32_t& merges, int32_t pass) {
  merges = 0;
  const int32_t commands = merge::deck_commands();
  const int32_t faces = ig(kFaceCount);
  int32_t ties = 0;
  for (int32_t c = 1; c <= commands; ++c) {
    const merge::Command m = merge::read_command(c);
    if (!particle_entity(m.slave_type) || particle_entity(m.master_type)) continue;
    if (db_capacity(kPoolR, slot::ip_merge_data) >= int64_t{kMergeWords} * c)
      db_at(slot::ip_merge_data, int64_t{kMergeWords} * (c - 1) + kMergeKindField) =
          kEntityParticles;
    int32_t type = m.master_type;
    int32_t id = offset_id(type, m.master_id, m.transform);
    // The fixed id -100 is set after offset_id has run, so no transform shifts it.
    if (type == kEntityAll) type = kEntityPartSet, id = -100;
    // The faces come from a node set, face set, part, part set, geometry set
    // or geometry; another type would tie nothing without a word.
    if (!face_entity(type)) {
      std::array<char, kLongTitleWidth> title{};
      int32_t titled = 0;
      set_title_(merge::stored_title(c), title, titled, kLongTitleWidth);
      // The card with the entity types follows an optional id card and an optional title card:
      // with both present it is card 3.
      const int32_t card = 1 + (m.id != 0 ? 1 : 0) + (titled != 0 ? 1 : 0);
      error1_(kKeywordMerge, c, card, 3, kMsgInvalidEntityType, 1, m.master_type, 0, 0);
    }
    const std::vector<int32_t> particles =
        subdomain_particles(c, offset_id(m.slave_type, m.slave_id, m.transform));
    merges += static_cast<int32_t>(particles.size());
    if (pass != 2 || faces <= 0) continue;
    std::vector<int32_t> mask(static_cast<size_t>(faces), 0);
    mark_faces_in_entity_(mask, type, id, kKeywordMerge);
    std::vector<int32_t> candidates;
    for (int32_t f = 1; f <= faces; ++f)
      if (mask[static_cast<size_t>(f - 1)] != 0 && db_at(slot::ip_face_ext, f) == 1)
        candidates.push_back(f);
    const int64_t nf = static_cast<int64_t>(candidates.size());
    if (nf == 0) continue;
    // Faces into the cells their boxes overlap; fewer cells while the lists
    // hold more than 10 nf entries.
    Cells cells;
    // The box encloses the particles, not the faces, so faces far from the sub-domain drop out
    // below. The cap is one cell per candidate face.
    cells.over(particles, nf);
    CellLists lists;
    for (;;) {
      lists.start.assign(static_cast<size_t>(cells.count() + 1), 0);
      lists.list.clear();
      std::vector<std::vector<int32_t>> per(static_cast<size_t>(cells.count()));
      int64_t entries = 0;
      for (int32_t f : candidates) {
        const double half = 0.5 * db_at(slot::ip_face_size, f);
        int32_t lo[3], hi[3];
        bool misses = false;
        for (int a = 0; a < 3; ++a) {
          const double x = db_at(slot::ip_face_center, 3LL * (f - 1) + a + 1);
          // Range of the face box in cell units. With lo = 0 and d = 1, a centre at 2.2 and a size
          // of 1 give 1.7 to 2.7, hence cells 2 to 3.
          const double q0 = (x - half - cells.lo[a]) / cells.d[a];
          const double q1 = (x + half - cells.lo[a]) / cells.d[a];
          if (q1 < 0.0 || q0 >= cells.n[a]) misses = true;
          lo[a] = std::clamp(q0 > -1.0 ? static_cast<int32_t>(q0) + 1 : 1, 1, cells.n[a]);
          hi[a] = std::clamp(q1 < cells.n[a] ? static_cast<int32_t>(q1) + 1 : cells.n[a], 1,
                             cells.n[a]);
        }
        if (misses) continue;
        for (int32_t iz = lo[2]; iz <= hi[2]; ++iz)
          for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
            for (int32_t ix = lo[0]; ix <= hi[0]; ++ix) {
              per[static_cast<size_t>(cells.cell(ix, iy, iz) - 1)].push_back(f);
              ++entries;
            }
      }
      // Large faces over small cells would repeat in many lists. Each retry cuts the counts by a
      // tenth, rounded down, over the same box: 12, 4, 1 becomes 10, 3, 1. The counts strictly
      // fall until one cell is left, so the loop ends.
      if (entries > 10 * nf && cells.count() > 1) {
        for (int a = 0; a < 3; ++a)
          cells.n[a] = std::max(1, static_cast<int32_t>(std::floor(0.9 * cells.n[a])));
        cells.set_sizes(cells.hi_);
        continue;
      }
      for (int64_t k = 0; k < cells.count(); ++k) {
        lists.start[static_cast<size_t>(k + 1)] =
            lists.start[static_cast<size_t>(k)] + static_cast<int64_t>(per[k].size());
        lists.list.insert(lists.list.end(), per[k].begin(), per[k].end());
      }
      break;
    }
    const int32_t records = array_records(slot::ip_pdomain_imerge, kSphTieWords);
    for (int32_t i : particles) {
      if (db_at(slot::ip_pdomain_leak, i) == 1) continue;
      const float* xp = particle_x(i);
      const double r = xp[3];
      const int64_t cell =
          cells.cell(cells.index(0, xp[0]), cells.index(1, xp[1]), cells.index(2, xp[2]));
      // Reach of the search, lowered to the distance of each face accepted. A closer face
      // overwrites the same record, so the nearest one remains.
      double best = 1.1 * r;
      bool tied = false;
      for (int64_t k = lists.start[static_cast<size_t>(cell - 1)];
           k < lists.start[static_cast<size_t>(cell)]; ++k) {
        const int32_t f = lists.list[static_cast<size_t>(k)];
        std::array<double, 3> point = {xp[0], xp[1], xp[2]}, xi{};
        double dn = 0.0, dist = 0.0;
        face_parloc_point_(point, f, xi, dn, dist, 1);
        if (!(dist < best && std::fabs(dn) < 1.1 * r)) continue;
        if (!tied) {
          tied = true;
          ++ties;
        }
        // With the array full, the search for this particle stops before anything is written past
        // the end.
        if (ties > records) break;
        const int64_t w = int64_t{kSphTieWords} * (ties - 1);
        int32_t e = 0, cls = 0;
        merge::face_element(f, e, cls);
        const double area = db_at(slot::ip_face_area, f);
        const double pm = db_at(slot::ip_pdomain_mass, i);
        // The element mass is scaled by r * r over the face area, and the lighter side sets the
        // spring. Particle mass 2, element mass 10, r = 0.5 and area 5 give 10 * 0.25 / 5 = 0.5,
        // so the tie mass is 0.5.
        const double tie_mass =
            area > 0.0 ? std::min(pm, element_mass_(e, cls) * r * r / area) : pm;
        const int32_t iw[4] = {i, c, f, face_type_(f)};
        for (int q = 0; q < 4; ++q) db_at(slot::ip_pdomain_imerge, w + q + 1) = iw[q];
        // The sixth real, the reference distance, is left out here: merge_sph_fe_1_ fills it in
        // the first cycle.
        const double rw[5] = {xi[0], xi[1], xi[2], dn, tie_mass};
        for (int q = 0; q < 5; ++q)
          db_at(slot::ip_pdomain_rmerge, w + q + 1) = static_cast<float>(rw[q]);
        const int32_t n_pre = db_at(slot::ip_pdomain_idata, 1) + db_at(slot::ip_pdomain_idata, 2) +
                              db_at(slot::ip_pdomain_idata, 3);
        const int32_t n_sph = db_at(slot::ip_pdomain_idata, 4);
        // The history has rows for SPH particles only, stored column by column. With n_pre = 100,
        // particle 103 is row 3.
        if (i > n_pre && i <= n_pre + n_sph)
          db_at(slot::ip_pdomain_hist, int64_t{kHistSlide - 1} * n_sph + (i - n_pre)) = 2.0f;
        if (dist == 0.0) break;
        best = dist;
      }
    }
  }
}

// Pass 1 returns the record count in pairs and the number of partners in list_length; pass 2
// repeats the same search and writes. Both passes have to see the same positions and radii, or the
// records will not fit the room counted.
void init_merge_sph_sph_(int32_t& pairs, int32_t& list_length, int32_t pass) {
  const int32_t commands = merge::deck_commands();
  int32_t records = 0, length = 0;
  for (int32_t c = 1; c <= commands; ++c) {
    const merge::Command m = merge::read_command(c);
    if (!particle_entity(m.slave_type) || !particle_entity(m.master_type)) continue;
    if (db_capacity(kPoolR, slot::ip_merge_data) >= int64_t{kMergeWords} * c)
      db_at(slot::ip_merge_data, int64_t{kMergeWords} * (c - 1) + kMergeKindField) = kEntitySph;
    const std::vector<int32_t> a =
        subdomain_particles(c, offset_id(m.slave_type, m.slave_id, m.transform));
    const std::vector<int32_t> b =
        subdomain_particles(c, offset_id(m.master_type, m.master_id, m.transform));
    Cells cells;
    cells.over(b, static_cast<int64_t>(b.size()));
    CellLists lists;
    lists.start.assign(static_cast<size_t>(cells.count() + 1), 0);
    std::vector<std::vector<int32_t>> per(static_cast<size_t>(cells.count()));
    for (int32_t j : b) {
      const float* x = particle_x(j);
      per[static_cast<size_t>(
              cells.cell(cells.index(0, x[0]), cells.index(1, x[1]), cells.index(2, x[2])) - 1)]
          .push_back(j);
    }
    for (int64_t k = 0; k < cells.count(); ++k) {
      lists.start[static_cast<size_t>(k + 1)] =
          lists.start[static_cast<size_t>(k)] + static_cast<int64_t>(per[k].size());
      lists.list.insert(lists.list.end(), per[k].begin(), per[k].end());
    }
    for (int32_t i : a) {
      const float* xi = particle_x(i);
      const double r = xi[3];
      int32_t lo[3], hi[3];
      for (int ax = 0; ax < 3; ++ax) {
        // Cells within 2 r are scanned, more than the 1.5 r accepted below, so no partner is lost
        // at a cell edge. Far from the grid, index falls back to border cells and the distance
        // test rejects their particles.
        lo[ax] = cells.index(ax, xi[ax] - 2.0 * r);
        hi[ax] = cells.index(ax, xi[ax] + 2.0 * r);
      }
      const int32_t first = length + 1;
      for (int32_t iz = lo[2]; iz <= hi[2]; ++iz)
        for (int32_t iy = lo[1]; iy <= hi[1]; ++iy)
          for (int32_t ix = lo[0]; ix <= hi[0]; ++ix) {
            const int64_t cell = cells.cell(ix, iy, iz);
            for (int64_t k = lists.start[static_cast<size_t>(cell - 1)];
                 k < lists.start[static_cast<size_t>(cell)]; ++k) {
              const int32_t j = lists.list[static_cast<size_t>(k)];
              const double d = distance(xi, particle_x(j));
              // The reach depends on the radius of particle i alone. With unequal radii, i can
              // therefore take j as a partner where j would not take i.
              if (!(d < 1.5 * r)) continue;
              ++length;
              if (pass != 2) continue;
              db_at(slot::ip_merge_sph_list, length) = j;
              db_at(slot::ip_merge_sph_val, 4LL * (length - 1) + 1) = static_cast<float>(d);
            }
          }
      if (length < first) continue;
      ++records;
      if (pass != 2) continue;
      const int64_t w = int64_t{kSphPairRecordWords} * (records - 1);
      db_at(slot::ip_merge_sph, w + 1) = i;
      db_at(slot::ip_merge_sph, w + 2) = first;
      db_at(slot::ip_merge_sph, w + 3) = length;
      // Pair masses: the smaller particle mass shared by closeness.
      double wsum = 0.0;
      for (int32_t k = first; k <= length; ++k)
        wsum += 1.5 * r - db_at(slot::ip_merge_sph_val, 4LL * (k - 1) + 1);
      const double mi = db_at(slot::ip_pdomain_mass, i);
      for (int32_t k = first; k <= length; ++k) {
        const int32_t j = db_at(slot::ip_merge_sph_list, k);
        const double d0 = db_at(slot::ip_merge_sph_val, 4LL * (k - 1) + 1);
        const double mj = db_at(slot::ip_pdomain_mass, j);
        // With r = 1 and partners at 0.5 and 1.0 the weights are 1.0 and 0.5, so the pairs get two
        // thirds and one third of the smaller mass. The floor on wsum prevents a division by zero
        // when a distance stored as float rounds up to 1.5 r.
        const double mk = std::min(mi, mj) * (1.5 * r - d0) / std::max(wsum, double{1e-20f});
        db_at(slot::ip_merge_sph_val, 4LL * (k - 1) + 2) = static_cast<float>(mk);
      }
    }
  }
  if (pass == 1) pairs = records;
  list_length = length;
}

void merge_sph_() {
  using namespace pdomain;
  const int32_t ties = array_records(slot::ip_pdomain_imerge, kSphTieWords);
  const int32_t pair_records = array_records(slot::ip_merge_sph, kSphPairRecordWords);
  // Without tie arrays the routine leaves before it touches any particle array.
  if (ties == 0 && pair_records == 0) return;
  float* coord = &db_at(slot::ip_pdomain_coord, 1);
  float* force = &db_at(slot::ip_pdomain_force, 1);
  if (ties > 0) {
    const SphFaceTies t{&db_at(slot::ip_pdomain_imerge, 1), &db_at(slot::ip_pdomain_rmerge, 1),
                        ties};
    merge_sph_fe_1_(t, coord, &db_at(slot::ip_pdomain_velo, 1), force,
                    db_view(slot::ip_node_velo).data(), db_view(slot::ip_node_force).data(),
                    &db_at(slot::ip_merge_data, 1), ig(kMergeCount), rg(kCurrentTime),
                    rg(kStartTime), rg(kTimeStep), rg(kParticleTimeStep));
  }
  if (pair_records > 0) {
    const SphPairTies t{&db_at(slot::ip_merge_sph, 1), &db_at(slot::ip_merge_sph_list, 1),
                        &db_at(slot::ip_merge_sph_val, 1), pair_records};
    merge_sph_sph_1_(t, coord, &db_at(slot::ip_pdomain_leak, 1), force, rg(kTimeStep));
  }
}
