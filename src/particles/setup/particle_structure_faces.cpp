// Start-up of the particle domain against the structure: the structure's
// contact faces binned into a bucket grid for the particle contacts, and the
// particles that start inside a solid element of the structure removed with
// their energy.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "class_arrays.h"
#include "contact/contact_buckets.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "messages.h"
#include "particles/contact/particle_contact.h"
#include "particles/output/particle_restart.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"
#include "particles/setup/particle_structure.h"
#include "particles_entry.h"
#include "shape_functions.h"
#include "surface_distance.h"

namespace pdomain {
namespace {

// Slot of the rg array that holds the particle energy total; init_particle_domain_3_ takes the
// energy of every removed particle out of it.
constexpr int kTotalParticleEnergy = 38;
// Bounds fbuk on both sides: build_grid sizes the span with it and the sort refuses to write
// beyond it, so both must use the same value.
constexpr int32_t kEntriesPerFace = 40;
constexpr int32_t kShellClass = 100;
constexpr int32_t kSolidClasses = 9;
// The row search in found_inside widens by up to five cells at a time, towards lower ix first and
// then from the left end to the right.
constexpr int32_t kFirstStep = -5, kRightStep = 5;
constexpr double kHexTolerance = 1.001;
constexpr double kTetUpperBound = 1.0 + 1e-6;

// Solid classes that are neither tetrahedra nor hexahedra, here 7 to 9, fall through to the prism
// test in inside_solid_element.
bool is_tetrahedron(int32_t cls) {
  return cls == 1 || cls == 3 || cls == 5;
}
bool is_hexahedron(int32_t cls) {
  return cls == 2 || cls == 4 || cls == 6;
}

// Cell of a point along one axis, floor + 1 limited to 1..n.
int32_t clamped_cell(double v, double lo, double h, int32_t n) {
  // An axis without extent has h = 0; the early return avoids the division and gives its single
  // cell.
  if (!(h > 0.0)) return 1;
  const double t = std::floor((v - lo) / h);
  if (std::isnan(t)) return 1;
  // The limit is applied in double before the conversion, since a far-off value would not fit an
  // int32_t. With n = 10, v = lo + 2.5 h gives t = 2 and cell 3, while v = lo + 10 h gives 11 and
  // is held at cell 10.
  return static_cast<int32_t>(std::clamp(t + 1.0, 1.0, static_cast<double>(n)));
}

// Block sizes of the four kinds. Particles are numbered from 1 in the order air, HE, soil, SPH, so
// the running sums of the sizes are the last numbers of the blocks.
struct Kinds {
  int64_t air = 0, he = 0, soil = 0, sph = 0;
  int64_t he_limit = 0, soil_limit = 0;  // particles beyond are pool slots
  // Per kind the first particle restored from a state file (the restored
  // particles fill the back of each kind block); one past the block when none.
  std::array<int64_t, 4> restored_from{};
  bool restored(int64_t i) const {
    const std::array<int64_t, 4> end = {air, air + he, air + he + soil, air + he + soil + sph};
    // The first block end not below i names the kind. An empty kind repeats the previous end and
    // is therefore never picked. With 10 air particles and restored_from[0] = 8, particles 8 to 10
    // are restored and 1 to 7 are not.
    for (int k = 0; k < 4; ++k)
      if (i <= end[k]) return i >= restored_from[k];
    return false;
  }
};

// What the particle tests share. build_grid fills the grid, the occupancy bytes (index cell - 1)
// and the face count, and the parallel loop then only reads them. A removal of zero or less means
// that lying inside an element is enough to be removed; otherwise it is the least depth below the
// element surface.
struct Setting {
  FaceGrid grid;
  std::vector<uint8_t> occupied;
  int32_t nf = 0;
  double removal = 0.0;
};

// Whether particle i lies inside an element of the structure, found by the
// search along its x row of cells. marks: per element user ID the last
// particle tested against it.
bool found_inside(const Setting& s, int64_t i, const double* x, std::vector<int64_t>& marks) {
  const FaceGrid& g = s.grid;
  std::array<int32_t, 3> c{};
  for (int a = 0; a < 3; ++a) {
    if (x[a] < g.lo[a] || x[a] > g.hi[a]) return false;
    c[a] = clamped_cell(x[a], g.lo[a], g.h[a], g.n[a]);
  }
  // Quick way out for most of the free space: a cell touched by no solid element's box cannot hold
  // a point inside one, so no faces need to be searched.
  if (s.occupied[static_cast<size_t>(g.cell(c[0], c[1], c[2]) - 1)] == 0) return false;
  const int32_t nx = g.n[0];
  // The buckets hold faces, not elements, so a particle deep in a large element can sit in an
  // occupied cell without any face. The search therefore widens along x until a range of cells
  // yields an element to test.
  int32_t a = c[0], b = c[0], step = kFirstStep;
  while (true) {
    int32_t tested = 0;
    const int32_t from = std::clamp(a, 1, nx), to = std::clamp(b, 1, nx);
    for (int32_t ix = from; a <= b && ix <= to; ++ix) {
      // Entries ptr_fbuk(cell) to ptr_fbuk(cell + 1) - 1 belong to the cell. They are positions in
      // the contact face list, which the next lookup turns into face numbers of the model.
      const int64_t cell = g.cell(ix, c[1], c[2]);
      for (int32_t p = db_at(slot::ip_pdomain_ptr_fbuk, cell);
           p < db_at(slot::ip_pdomain_ptr_fbuk, cell + 1); ++p) {
        const int32_t f = db_at(slot::ip_pdomain_face, db_at(slot::ip_pdomain_fbuk, p));
        // face_2 gives the range of elements attached to the face, and face_3 holds two words for
        // each: the element, then its class.
        for (int32_t j = db_at(slot::ip_face_2, f); j < db_at(slot::ip_face_2, f + 1); ++j) {
          const int32_t e = db_at(slot::ip_face_3, 2LL * j - 1);
          const int32_t cls = db_at(slot::ip_face_3, 2LL * j);
          if (cls == kShellClass || cls < 1 || cls > kSolidClasses) continue;
          const int32_t id = element_i2u_(e, cls);
          // An element is reached through several faces and cells, so its mark spares repeated
          // tests. Marks hold the particle number and need no clearing between particles; the
          // initial 0 matches no particle, as numbers start at 1. An ID outside the table is
          // tested without a mark, which costs time but does not change the answer.
          if (id >= 0 && static_cast<size_t>(id) < marks.size()) {
            if (marks[static_cast<size_t>(id)] == i) continue;
            marks[static_cast<size_t>(id)] = i;
          }
          ++tested;
          std::array<double, 4> xi{};
          parloc_(e, cls, x, xi.data(), 0.0);
          if (!inside_solid_element(xi.data(), cls)) continue;
          if (s.removal <= 0.0) return true;
          std::array<int32_t, 6> faces{};
          int32_t count = 0;
          element_face_list_(e, cls, faces, count);
          double distance = 1e10;
          int32_t nearest = 0;
          distance_to_surface_(x, faces.data(), count, distance, 1, 0, 0, nullptr, nearest);
          // A particle inside but closer to the element's faces than the removal distance stays,
          // unless another element claims it. With removal = 2, a depth of 1.5 keeps it and 2.0
          // removes it.
          if (distance >= s.removal) return true;
        }
      }
    }
    // The first range with a tested element decides: none of them claimed the particle, so cells
    // farther along the row are not searched.
    if (tested > 0) return false;
    if (step < 0) {
      // Leftward step, cut so that a never drops below 0. From cell 12 the ranges are 7..11 and
      // 2..6; the next step is cut to -2 and a becomes 0.
      step = std::max(-a, step);
      if (step >= 0) step = -1;
      b = a - 1;
      a = a + step;
      // The left end is reached, so the search restarts at cells 1..5 and runs right. It may pass
      // over cells already seen, which gave nothing to test.
      if (a == 0) {
        a = 1;
        b = kRightStep;
        step = kRightStep;
      }
    } else {
      // The last step is shortened to end on nx: with nx = 12 and b = 10 it is 2, giving cells
      // 11..12. The lower limit of 1 pushes b past nx once the row is used up, and this ends the
      // loop.
      step = std::max(1, std::min(step, nx - b));
      a = b + 1;
      b = b + step;
      if (b > nx) return false;
    }
  }
}

// Internal plus kinetic energy of one particle. HE particles keep their velocity and energy in the
// edet record and add the reactant energy; the other kinds use velo and eint. It must be called
// before remove_particle, which overwrites velo and eint.
double particle_energy(int64_t i, const Kinds& k) {
  const double m = db_at(slot::ip_pdomain_mass, i);
  double v2 = 0.0;
  if (i > k.air && i <= k.air + k.he) {
    for (int a = 1; a <= 3; ++a)
      v2 += std::pow(double{db_at(slot::ip_pdomain_edet, kEdetWords * (i - 1) + a)}, 2);
    return double{db_at(slot::ip_pdomain_edet, kEdetWords * (i - 1) + 4)} +
           double{db_at(slot::ip_pdomain_reactant, i)} + 0.5 * m * v2;
  }
  for (int a = 1; a <= 3; ++a)
    v2 += std::pow(double{db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + a)}, 2);
  return double{db_at(slot::ip_pdomain_eint, i)} + 0.5 * m * v2;
}

// Parks the particle at rest in the lower corner of the domain, with the current, initial and old
// positions alike. The kReserved mark is what the later count of lost particles looks for.
void remove_particle(int64_t i, const std::array<float, 3>& corner) {
  for (int a = 1; a <= 3; ++a) {
    db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + a) = 0.0f;
    db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a) = corner[a - 1];
    db_at(slot::ip_pdomain_ini_coord, kIniCoordWords * (i - 1) + a) = corner[a - 1];
    db_at(slot::ip_pdomain_old_coord, 4 * (i - 1) + a) = corner[a - 1];
  }
  db_at(slot::ip_pdomain_leak, i) = kReserved;
  db_at(slot::ip_pdomain_eint, i) = -1.0f;
}

// Slots of the HE and soil entries of the sub-domain list (pool slots lie
// beyond them).
void entry_limits(Kinds& k) {
  int64_t he = 0, soil = 0;
  for (int32_t e = 1; e <= ig(kParticleSubdomainCount); ++e) {
    const int32_t code =
        db_at(slot::ip_pdomain_ipart, int64_t{kListWords} * (e - 1) + ipart::kCode);
    const int32_t slots =
        db_at(slot::ip_pdomain_ipart, int64_t{kListWords} * (e - 1) + ipart::kSlots);
    // The code range of a list entry tells its kind: 2001 to 2999 is HE and 3001 to 3999 is soil.
    // Other entries add to neither sum.
    if (code >= 2001 && code <= 2999) he += slots;
    if (code >= 3001 && code <= 3999) soil += slots;
  }
  k.he_limit = k.air + 1 + he;
  k.soil_limit = k.air + k.he + 1 + soil;
}

// The bucket grid of the contact faces; the element occupancy of its cells.
void build_grid(Setting& s, const DomainBox& domain) {
  const int32_t first_face = db_at(slot::ip_pdomain_ptr_face, 1);
  s.nf = db_at(slot::ip_pdomain_ptr_face, 2) - first_face;
  FaceGrid& g = s.grid;
  // Without contact faces the grid is one empty cell over the whole domain, and nf = 0 makes the
  // caller skip the particle tests.
  if (s.nf <= 0) {
    s.nf = 0;
    for (int a = 0; a < 3; ++a) {
      g.lo[a] = domain.lo[a];
      g.hi[a] = domain.hi[a];
      g.h[a] = domain.hi[a] - domain.lo[a];
    }
    s.occupied.assign(1, 0);
    return;
  }
  const int64_t nn = ig(kNodeCount);
  const std::span<const double> coordinates(&db_at(slot::ip_node_coord, 1),
                                            static_cast<size_t>(3 * nn));
  const int32_t n0 = db_at(slot::ip_pdomain_ptr_node, 1);
  const int32_t nodes = db_at(slot::ip_pdomain_ptr_node, 2) - n0;
  std::array<double, 6> box{};
  // Every listed node counts at set-up.
  const int32_t every[1] = {-10};
  particle_domain_bucket_boundary_(coordinates.data(),
                                   nodes > 0 ? &db_at(slot::ip_pdomain_node, n0) : nullptr, every,
                                   every, std::max(nodes, 0), box.data());
  // A margin of 0.1 percent of the longest side on every axis keeps nodes on the boundary, and
  // flat structures, inside the box; a longest side of 2000 adds 2 at each end.
  const double widen = 0.001 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2], 0.0});
  for (int a = 0; a < 3; ++a) {
    box[a] = std::max(box[a] - widen, domain.lo[a]);
    box[a + 3] = std::min(box[a + 3] + widen, domain.hi[a]);
    // Clipping can turn the box inside out when the structure lies outside the domain on an axis.
    // A structure from 12 to 15 against a domain from 0 to 10 would end below its start; the axis
    // then gets zero extent and one cell.
    if (box[a + 3] < box[a]) box[a + 3] = box[a];
  }
  // Face boxes over the corners and further nodes.
  std::vector<double> face_boxes(6 * static_cast<size_t>(s.nf));
  for (int32_t k = 0; k < s.nf; ++k) {
    const int32_t f = db_at(slot::ip_pdomain_face, first_face + k);
    std::array<int32_t, 16> fn{};
    get_face_nodes_(f, fn);
    double* fb = &face_boxes[6 * static_cast<size_t>(k)];
    // Starts inside out so that the first valid node sets both ends.
    for (int a = 0; a < 3; ++a) fb[a] = 1e20, fb[a + 3] = -1e20;
    for (int32_t node : fn) {
      // Skips entries of the 16 that name no node, and keeps the coordinate index in range.
      if (node < 1 || node > nn) continue;
      for (int a = 0; a < 3; ++a) {
        const double x = coordinates[3 * static_cast<size_t>(node - 1) + a];
        fb[a] = std::min(fb[a], x);
        fb[a + 3] = std::max(fb[a + 3], x);
      }
    }
  }
  const int32_t faces = s.nf;
  int32_t target = 0;
  // ptr_fbuk has room for faces + 1 entries, so the grid must not have more cells than there are
  // faces. The occupancy below has to wait for this call, because an overflow changes the cell
  // counts.
  g = contact_face_grid(
      box, face_boxes, faces,
      std::span<int32_t>(&db_at(slot::ip_pdomain_ptr_fbuk, 1), static_cast<size_t>(faces) + 1),
      std::span<int32_t>(&db_at(slot::ip_pdomain_fbuk, 1),
                         static_cast<size_t>(kEntriesPerFace) * faces),
      std::span<int32_t>(&db_at(slot::ip_pdomain_facebuk, 1), 6 * static_cast<size_t>(faces)),
      target);
  // Occupancy by the boxes of every solid element of the model.
  s.occupied.assign(static_cast<size_t>(g.cells()), 0);
  for (int32_t cls = 1; cls <= kSolidClasses; ++cls) {
    for (int32_t e = 1; e <= solid_element_count(cls); ++e) {
      std::array<double, 6> eb{};
      element_bounding_box_(e, cls, eb);
      std::array<int32_t, 6> r{};
      for (int a = 0; a < 3; ++a) {
        // Elements reaching past the grid are held to its border cells. This can mark a cell too
        // many, which only costs a search, but never leaves out a cell the element covers.
        r[a] = clamped_cell(eb[a], g.lo[a], g.h[a], g.n[a]);
        r[a + 3] = clamped_cell(eb[a + 3], g.lo[a], g.h[a], g.n[a]);
      }
      for (int32_t iz = r[2]; iz <= r[5]; ++iz)
        for (int32_t iy = r[1]; iy <= r[4]; ++iy)
          for (int32_t ix = r[0]; ix <= r[3]; ++ix)
            s.occupied[static_cast<size_t>(g.cell(ix, iy, iz) - 1)] = 1;
    }
  }
}

}  // namespace

bool inside_solid_element(const double* xi, int32_t cls) {
  if (is_tetrahedron(cls)) {
    // The volume coordinates sum to one, so none of them can exceed one
    // inside; a degenerate tetrahedron is located at 1e6 in all four.
    return std::min({xi[0], xi[1], xi[2], xi[3]}) >= 0.0 &&
           std::max({xi[0], xi[1], xi[2], xi[3]}) <= kTetUpperBound;
  }
  // The hexahedron limit accepts points slightly outside the faces, while the prism test below
  // rejects points exactly on its side faces.
  if (is_hexahedron(cls))
    return std::max({std::fabs(xi[0]), std::fabs(xi[1]), std::fabs(xi[2])}) <= kHexTolerance;
  return xi[0] > 0.0 && xi[1] > 0.0 && xi[2] > 0.0 && std::fabs(xi[3]) <= 1.0;
}

bool init_particle_domain_bucket_sort_faces_(std::span<const double> face_boxes, int32_t nf,
                                             const FaceGrid& grid, int32_t first,
                                             std::span<int32_t> ptr_fbuk, std::span<int32_t> fbuk,
                                             std::span<int32_t> facebuk, float& ratio) {
  const int64_t cells = grid.cells();
  // Counted in 64 bits and apart from ptr_fbuk, so that a huge total can be compared with the
  // limit before anything is stored in 32 bits.
  std::vector<int64_t> count(static_cast<size_t>(cells), 0);
  for (int32_t i = 0; i < nf; ++i) {
    const double* b = &face_boxes[6 * static_cast<size_t>(i)];
    std::array<int32_t, 6> r{};
    for (int a = 0; a < 3; ++a) {
      // Each end is limited on one side only. A box wholly beyond the grid therefore still shows
      // as a start above n or an end below 1, which the test below detects.
      r[a] = std::max(1, bucket_axis_index_(b[a], grid.lo[a], grid.h[a]));
      r[a + 3] = std::min(grid.n[a], bucket_axis_index_(b[a + 3], grid.lo[a], grid.h[a]));
    }
    int32_t* out = &facebuk[6 * static_cast<size_t>(i)];
    const bool on = r[0] <= grid.n[0] && r[1] <= grid.n[1] && r[2] <= grid.n[2] && r[3] >= 1 &&
                    r[4] >= 1 && r[5] >= 1 && r[0] <= r[3] && r[1] <= r[4] && r[2] <= r[5];
    // The range 1..0 makes the loops here and in the filling pass run zero times for this face.
    if (!on) r = {1, 1, 1, 0, 0, 0};
    std::copy(r.begin(), r.end(), out);
    for (int32_t iz = r[2]; iz <= r[5]; ++iz)
      for (int32_t iy = r[1]; iy <= r[4]; ++iy)
        for (int32_t ix = r[0]; ix <= r[3]; ++ix)
          ++count[static_cast<size_t>(grid.cell(ix, iy, iz) - 1)];
  }
  // Running sums turn the counts into the last position of each cell: counts 2, 0, 3 become 2, 2,
  // 5.
  for (int64_t c = 1; c < cells; ++c) count[c] += count[c - 1];
  const int64_t total = cells > 0 ? count[static_cast<size_t>(cells - 1)] : 0;
  if (total > int64_t{kEntriesPerFace} * nf) {
    // 100 faces with 8000 entries give 4000 / 8000 = 0.5. facebuk is already filled for the
    // rejected grid by now, and the next attempt overwrites it.
    ratio =
        static_cast<float>(kEntriesPerFace) * static_cast<float>(nf) / static_cast<float>(total);
    return true;
  }
  for (int64_t c = 0; c < cells; ++c)
    ptr_fbuk[static_cast<size_t>(c)] = static_cast<int32_t>(count[c]);
  for (int32_t i = 0; i < nf; ++i) {
    const int32_t* r = &facebuk[6 * static_cast<size_t>(i)];
    for (int32_t iz = r[2]; iz <= r[5]; ++iz)
      for (int32_t iy = r[1]; iy <= r[4]; ++iy)
        for (int32_t ix = r[0]; ix <= r[3]; ++ix) {
          // Each cell is filled from its last position downwards while the faces come in rising
          // order, hence the decreasing face numbers within a cell.
          int32_t& end = ptr_fbuk[static_cast<size_t>(grid.cell(ix, iy, iz) - 1)];
          fbuk[static_cast<size_t>(end - 1)] = i + first;
          --end;
        }
  }
  // After filling, each pointer stands one before its cell's first entry. Ends 2, 2, 5 have become
  // 0, 2, 2 and now 1, 3, 3; the closing entry is 6, and the empty second cell reads as 3 up to
  // but not including 3.
  for (int64_t c = 0; c < cells; ++c) ++ptr_fbuk[static_cast<size_t>(c)];
  ptr_fbuk[static_cast<size_t>(cells)] = static_cast<int32_t>(total + 1);
  return false;
}

FaceGrid contact_face_grid(std::span<const double, 6> box, std::span<const double> face_boxes,
                           int32_t nf, std::span<int32_t> ptr_fbuk, std::span<int32_t> fbuk,
                           std::span<int32_t> facebuk, int32_t& target) {
  target = std::max(1, nf);
  while (true) {
    std::array<double, 3> size{};
    std::array<int32_t, 3> counts{};
    bucket_size_(target, box, size, counts);
    FaceGrid g;
    for (int a = 0; a < 3; ++a) {
      // Coincident structure nodes give no extent: one cell on that axis.
      g.n[a] = std::max(1, counts[a]);
      g.lo[a] = box[a];
      g.hi[a] = box[a + 3];
      // Divides by the corrected count, never by zero, so the cells fill the box exactly and an
      // axis without extent gets h = 0.
      g.h[a] = (box[a + 3] - box[a]) / g.n[a];
    }
    float ratio = 1.0f;
    if (!init_particle_domain_bucket_sort_faces_(face_boxes, nf, g, 1, ptr_fbuk, fbuk, facebuk,
                                                 ratio))
      return g;
    // Fewer and larger cells mean fewer entries per face: a target of 100 with ratio 0.5 is tried
    // again with 50. In a single cell a face makes at most one entry, far below the limit.
    target = std::max(1, static_cast<int32_t>(static_cast<double>(target) * ratio));
  }
}

}  // namespace pdomain

// Sets up the grid, tests the particles against it, then removes those found inside and checks
// what is left of each kind. The block sizes must be read first, since the entry limits and the
// restored ranges are built on them.
void init_particle_domain_3_() {
  using namespace pdomain;
  const int64_t np = ig(kParticleCount);
  Kinds k;
  k.air = db_at(slot::ip_pdomain_idata, idata::kAirCount);
  k.he = db_at(slot::ip_pdomain_idata, idata::kHeCount);
  k.soil = db_at(slot::ip_pdomain_idata, idata::kSoilCount);
  k.sph = db_at(slot::ip_pdomain_idata, idata::kSphCount);
  DomainBox domain;
  for (int a = 0; a < 3; ++a) {
    domain.lo[a] = db_at(slot::ip_pdomain_rdata, rdata::kBox + a);
    domain.hi[a] = db_at(slot::ip_pdomain_rdata, rdata::kBox + 3 + a);
  }
  Setting s;
  s.removal = db_at(slot::ip_pdomain_rdata, rdata::kRemovalDistance);
  build_grid(s, domain);
  entry_limits(k);
  // Restored particles were in play in the run that wrote them, whose own
  // start-up had cleared the structure: tested again, those touching a wall
  // within the element tolerance would leave the continued run with their
  // energy.
  const std::array<int64_t, 4> restored = particle_state_files_counted()
                                              ? particle_state_reserved_particles()
                                              : std::array<int64_t, 4>{};
  const std::array<int64_t, 4> sizes = {k.air, k.he, k.soil, k.sph};
  int64_t block_end = 0;
  for (int kind = 0; kind < 4; ++kind) {
    block_end += sizes[kind];
    // Counts back from one past the block: 10 air particles with 3 restored give 8, and none
    // restored gives 11, which no air particle reaches. The clamp keeps the range inside its own
    // block.
    k.restored_from[kind] = block_end + 1 - std::clamp<int64_t>(restored[kind], 0, sizes[kind]);
  }
  // Tested in parallel, each thread with its element marks; removed in
  // particle order so that the energy total does not depend on the threads.
  std::vector<uint8_t> removed(static_cast<size_t>(std::max<int64_t>(np, 0)), 0);
  if (s.nf > 0) {
    // Room for the IDs 0 up to the largest, so that an element's user ID serves directly as the
    // index.
    const size_t ids = static_cast<size_t>(std::max(ig(kLargestElementId), 0)) + 1;
#pragma omp parallel
    {
      std::vector<int64_t> marks(ids, 0);
#pragma omp for schedule(dynamic, 256)
      // Most particles drop out after a few comparisons while some search a whole row, so chunks
      // are handed out as threads become free.
      for (int64_t i = 1; i <= np; ++i) {
        if (db_at(slot::ip_pdomain_element, kElementWords * (i - 1) + 1) != 0) continue;
        if (i > k.air && i <= k.air + k.he && i > k.he_limit) continue;
        if (i > k.air + k.he && i <= k.air + k.he + k.soil && i > k.soil_limit) continue;
        if (k.restored(i)) continue;
        // Pool slots and empty reserved slots hold no particle.
        if (db_at(slot::ip_pdomain_leak, i) != kPlaced) continue;
        std::array<double, 3> x{};
        for (int a = 0; a < 3; ++a)
          x[a] = db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a + 1);
        // Each particle has its own byte and is handled by one thread, so the writes need no lock.
        if (found_inside(s, i, x.data(), marks)) removed[static_cast<size_t>(i - 1)] = 1;
      }
    }
  }
  const std::array<float, 3> corner = {static_cast<float>(domain.lo[0]),
                                       static_cast<float>(domain.lo[1]),
                                       static_cast<float>(domain.lo[2])};
  for (int64_t i = 1; i <= np; ++i) {
    if (!removed[static_cast<size_t>(i - 1)]) continue;
    // The energy has to be taken before the removal, which zeroes the velocity and sets eint to
    // -1.
    rg(kTotalParticleEnergy) -= particle_energy(i, k);
    remove_particle(i, corner);
  }
  // A kind with every particle gone stops the run.
  std::array<int64_t, 4> gone{};
  const std::array<int64_t, 5> start = {0, k.air, k.air + k.he, k.air + k.he + k.soil,
                                        k.air + k.he + k.soil + k.sph};
  for (int kind = 0; kind < 4; ++kind)
    for (int64_t i = start[kind] + 1; i <= start[kind + 1] && i <= np; ++i) {
      int32_t& leak = db_at(slot::ip_pdomain_leak, i);
      // Soil pool slots get the mark that soil_radius_adjust skips. They are not counted as gone
      // in this pass.
      if (kind == 2 && leak == kPoolSlot)
        leak = kReserved;
      else if (leak == kReserved)
        ++gone[kind];
    }
  // When several kinds are lost, this order decides which message comes first: air, soil,
  // explosive, then SPH.
  const std::array<std::pair<int, int32_t>, 4> order = {{{0, kMsgAllAirParticlesInsideParts},
                                                         {2, kMsgAllSoilParticlesInsideParts},
                                                         {1, kMsgAllExplosiveParticlesInsideParts},
                                                         {3, kMsgAllSphParticlesInsideParts}}};
  for (const auto& [kind, message] : order)
    if (sizes[kind] > 0 && gone[kind] == sizes[kind]) stop_domain(1, 1, message);
}
