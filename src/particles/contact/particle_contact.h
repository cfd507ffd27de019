// The particle contacts with the structure: what the gas, soil and SPH-particle
// contacts share. The contact face list and its face bucket grid of the cycle,
// the face node lists, the face parametric location (as host-and-device
// bodies), the per-part sums of "particle_contact.out", the blast-export
// booking, the ordered booking of per-particle results and the impulse release
// that turns the face impulses into nodal forces.
//
// Numbers are 1-based as in the model arrays: face f has its ip_face_1 row at
// 6 (f - 1), node k its coordinates at 3 (k - 1); the pointers passed point at
// the first value of each array.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "contact/contact_pair_body.h"
#include "device/qualifiers.h"
#include "particles/particle_domain.h"

namespace pdomain {

// ---- Domain words of the contacts ---------------------------------------------------
namespace dint {
inline constexpr int32_t kFaceGridX = 13, kFaceGridY = 14, kFaceGridZ = 15;  // face buckets
inline constexpr int32_t kReleaseCalls = 31;  // raised by every impulse release
}  // namespace dint
namespace dreal {
inline constexpr int32_t kFriction = 18, kPenaltyStiffness = 19;
inline constexpr int32_t kSpatialSmoothing = 28;  // S: nearest integer = smoothing passes
inline constexpr int32_t kFaceGridBox = 51;       // 51..56: X0, Y0, Z0, X1, Y1, Z1
}  // namespace dreal

// ---- Face types ---------------------------------------------------------------------
// Face type codes 1..6: odd triangles, even quadrilaterals, order 1..3.
KESTROM_HD inline int32_t face_node_count(int32_t type) {
  return csup_pair::face_node_count(type);
}
KESTROM_HD inline int32_t face_extra_count(int32_t type) {
  constexpr int32_t kExtra[7] = {0, 0, 0, 3, 5, 7, 12};
  return type >= 1 && type <= 6 ? kExtra[type] : 0;
}
KESTROM_HD inline bool face_is_triangle(int32_t type) {
  return type == 1 || type == 3 || type == 5;
}
KESTROM_HD inline int32_t face_corner_count(int32_t type) {
  return face_is_triangle(type) ? 3 : 4;
}
inline constexpr int32_t kShellClass = 100;

// The model's face tables as the contacts read them (bound at each call).
struct FaceTables {
  const int32_t* face_1 = nullptr;  // 6 per face
  const int32_t* face_2 = nullptr;  // row of the face in face_3
  const int32_t* face_3 = nullptr;  // 2 per row: element index, class
  const int32_t* face_4 = nullptr;  // first higher-order node in face_5
  const int32_t* face_5 = nullptr;
  const int32_t* face_ext = nullptr;
  const int32_t* face_neigh = nullptr;  // 4 per face
  const double* face_norm = nullptr;
  const double* face_center = nullptr;
  const double* face_area = nullptr;
  const double* face_padding = nullptr;
  const double* face_vmax = nullptr;
  int32_t n_faces = 0;
};
struct NodeTables {
  const double* coord = nullptr;
  const double* velo = nullptr;
  const double* norm = nullptr;
  const int32_t* ext = nullptr;
  const int32_t* free = nullptr;
  const int32_t* icon1 = nullptr;
  const int32_t* icon2 = nullptr;
  const double* rcon2 = nullptr;
  int32_t n_nodes = 0;
};
FaceTables bind_face_tables();
NodeTables bind_node_tables();

// The arrays of the soil and SPH-particle contacts (penalty and sphere laws)
// that the particle step does not bind.
struct SoilContactArrays {
  float* old_coord = nullptr;  // 4 per particle: x, y, z, the contact springs' energy
  float* tsearch = nullptr;
  int32_t* cflg2 = nullptr;
  float* eta = nullptr;
  float* fdisp = nullptr;
  float* cont_fdp = nullptr;
  float* cont_fdn = nullptr;
  double* face_imp = nullptr;
  const int32_t* ptr_face = nullptr;
  const int32_t* face = nullptr;
  const int32_t* ptr_node = nullptr;
  const int32_t* node = nullptr;
  const float* csup_npene = nullptr;
  int64_t csup_npene_size = 0;
};
SoilContactArrays bind_soil_contact_arrays();
// The damping forces of the soil and SPH-particle contacts on the structure:
// add_node_damping spreads the force a contact's face takes over its nodes
// (the fixed face weights) into cont_fdn; in the next cycle
// book_node_damping_work takes the work the nodes did against them over
// the step dt from the contact losses ("Wcont") and clears them.
void add_node_damping(const SoilContactArrays& s, const int32_t* nodes, int32_t type,
                      const double* damping);
void book_node_damping_work(const SoilContactArrays& s, const NodeTables& nodes, double dt);
// The fourth word of a particle's old coordinates (0-based) keeps the energy
// its contact springs held in the last cycle.
inline constexpr int kHeldWord = 3;

// Face node list of face f in shape-function order: the corners (3 or 4),
// then the higher-order nodes in their ip_face_5 order, zeros after.
KESTROM_HD inline void contact_face_nodes(const FaceTables& t, int32_t f, int32_t* nodes) {
  const int32_t* row = t.face_1 + 6 * static_cast<int64_t>(f - 1);
  const int32_t type = row[4];
  for (int k = 0; k < 16; ++k) nodes[k] = 0;
  const int32_t corners = face_corner_count(type);
  for (int k = 0; k < corners; ++k) nodes[k] = row[k];
  const int32_t extra = face_extra_count(type);
  if (extra > 0 && t.face_4 != nullptr && t.face_5 != nullptr) {
    const int32_t first = t.face_4[f - 1];
    for (int k = 0; k < extra; ++k) nodes[corners + k] = t.face_5[first - 1 + k];
  }
}
// The same list, reversed (flip_face_) when ip_face_ext(f) is -1.
void contact_face_nodes_oriented(const FaceTables& t, int32_t f, int32_t* nodes);
// Internal part index of the element that owns face f.
int32_t contact_face_part(const FaceTables& t, int32_t f);
// Element class of the owner of face f (100 for a shell).
KESTROM_HD inline int32_t contact_face_class(const FaceTables& t, int32_t f) {
  const int32_t r = t.face_2[f - 1];
  return t.face_3[2 * static_cast<int64_t>(r - 1) + 1];
}
// Velocity of node k seen by the contacts: the weighted sum of the velocities
// of its connected nodes (none: zero).
KESTROM_HD inline void contact_node_velocity(const NodeTables& t, int32_t k, double* v) {
  v[0] = v[1] = v[2] = 0.0;
  if (t.icon1 == nullptr) return;
  for (int32_t e = t.icon1[k - 1]; e < t.icon1[k]; ++e) {
    const double w = t.rcon2[e - 1];
    const double* u = t.velo + 3 * static_cast<int64_t>(t.icon2[e - 1] - 1);
    for (int a = 0; a < 3; ++a) v[a] += w * u[a];
  }
}

// ---- Face bucket grid ---------------------------------------------------------------
// Bounding box of n listed nodes: every node counts when ext[0] is -10,
// otherwise only nodes with ext 1 and free 0. None: (1e20, .., -1e20, ..).
void particle_domain_bucket_boundary_(const double* coord, const int32_t* nodes, const int32_t* ext,
                                      const int32_t* free, int32_t n, double* box);

// Sorts the n_f faces of the contact list (list = ip_pdomain_face from
// position first) into the grid of counts, box and sizes by their boxes swept
// over t_sweep: facebuk six per entry (bucket range, i_min -1 off the grid),
// ptr_fbuk and fbuk the bucket lists (positions in the contact face list).
// overflow 1 and ratio 0.99 C / T when the T entries exceed C = 40 n_f
// (fbuk not written); otherwise overflow 0 and ratio C / T.
void particle_domain_bucket_sort_faces_(
    const int32_t* face_1, const int32_t* face_4, const int32_t* face_5, const int32_t* face_ext,
    const double* coord, const double* velo, const int32_t* list, int32_t n_f, int32_t* ptr_fbuk,
    int32_t* fbuk, int32_t* facebuk, const int32_t* counts, const double* box, const double* sizes,
    int32_t first, double t_sweep, int32_t& overflow, double& ratio, double grow);

// The face grid of one cycle: box (lo, hi), bucket sizes and counts; bucket
// (i, j, k) is i + (j - 1) n_x + (k - 1) n_x n_y; its entries are
// fbuk(ptr_fbuk(b) .. ptr_fbuk(b + 1) - 1), positions in the face list.
struct ContactFaceGrid {
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, d[3] = {0, 0, 0};
  int32_t n[3] = {1, 1, 1};
  int32_t target = 0;  // bucket count handed to the last bucket_size_
  const int32_t* ptr_fbuk = nullptr;
  const int32_t* fbuk = nullptr;
  int64_t bucket(int32_t i, int32_t j, int32_t k) const {
    return i + int64_t{n[0]} * (j - 1) + int64_t{n[0]} * n[1] * (k - 1);
  }
};
// Which contact builds the grid: the soil contact counts nodes with ext not
// 0, the SPH-particle contact nodes with ext 1.
enum class FaceGridVariant { kSoil, kSph };
// Builds the face grid of the cycle (node box, clip to the domain box, margin
// from the particle speed v_particles and the nodal speeds, sort until no
// overflow) and stores counts and box in the domain record. Returns false,
// building nothing, when the contact-node box is empty (both contacts) or
// flat (the soil contact).
bool particle_contact_build_face_grid_(FaceGridVariant variant, double v_particles,
                                       ContactFaceGrid& grid);
// The grid stored in the domain record this cycle, with the bucket arrays.
ContactFaceGrid particle_contact_stored_face_grid_(const int32_t* idata, const float* rdata);

// ---- Face parametric location ---------------------------------------------------------
// Locates the point p on face fnodes of type ftype (1..6): local coordinates
// xi (3, in/out), signed normal distance q (in/out, 1e10 on failure), unit
// normal n, shape functions shp (16) at the projection; touch set to 1 when
// the point touches the face (left otherwise); d_out the distance of the
// projection outside the face, m_out the outside measure, c the normal-cosine
// factor, size the face size. t_below, t_above bound the gap below and above
// the face; pref is the reference point of the edge test; edge 1 (gas
// contact) keeps points off clamped edge points and widens the touch window.
KESTROM_HD inline void particle_domain_face_parloc_(const double* coord, const double* p,
                                                    const double* nnorm, const int32_t* fnodes,
                                                    int32_t ftype, double* xi, double& q, double* n,
                                                    double* shp, int32_t& touch, int32_t sgn,
                                                    double& d_out, double t_below, double t_above,
                                                    double& m_out, double& c, double& size,
                                                    const double* pref, int32_t edge);
// Triangle worker (types 1, 3, 5): heights h (3) and size out.
KESTROM_HD inline void particle_domain_face_parloc_tri_(const double* coord, const double* p,
                                                        const double* nnorm, const int32_t* fnodes,
                                                        int32_t ftype, double* xi, double& q,
                                                        double* shp, double* n, double t_below,
                                                        double& c, int32_t sgn, double* h,
                                                        double& size);
// Quadrilateral worker (types 2, 4, 6): half mid-line lengths L (2) and size out.
KESTROM_HD inline void particle_domain_face_parloc_quad_(const double* coord, const double* p,
                                                         const double* nnorm, const int32_t* fnodes,
                                                         int32_t ftype, double* xi, double& q,
                                                         double* shp, double* n, const double* pref,
                                                         int32_t edge, double* L, double& size);
// The SPH-particle contact's location: one threshold t for both gap tests,
// no nodal normals, touch flag, outside measure, cosine or edge rule. A
// location that fails (or a quadrilateral whose iterates never came under a
// squared residual of 1) returns q = 1e10.
KESTROM_HD inline void particle_sph_face_parloc_(const double* coord, const double* p,
                                                 const int32_t* fnodes, int32_t ftype, double* xi,
                                                 double& q, double* n, double& d_out, double t,
                                                 double& size, double* shp);
KESTROM_HD inline void particle_sph_face_parloc_tri_(const double* coord, const double* p,
                                                     const int32_t* fnodes, int32_t ftype,
                                                     double* xi, double& q, double* shp, double* n,
                                                     double t, double* h, double& size);
KESTROM_HD inline void particle_sph_face_parloc_quad_(const double* coord, const double* p,
                                                      const int32_t* fnodes, int32_t ftype,
                                                      double* xi, double& q, double* shp, double* n,
                                                      double* L, double& size);

// ---- Per-part sums of "particle_contact.out" ----------------------------------------------
// Words of the 20 per part of ip_pdomain_ascii (1-based): impulses x, y, z
// by source, the impact count, the largest penetration and the contact forces.
namespace contact_word {
inline constexpr int32_t kAirImpulse = 1, kHeImpulse = 4, kSoilImpulse = 7, kSphImpulse = 10;
inline constexpr int32_t kImpacts = 13, kPenetration = 14;
inline constexpr int32_t kSoilForce = 15, kSphForce = 18;
inline constexpr int32_t kWords = 20;
}  // namespace contact_word

// Adds impulse (3) to the words source..source + 2 of part `part` and counts one impact.
inline void book_part_impulse(double* ascii, int32_t part, int32_t source, const double* impulse) {
  double* row = ascii + contact_word::kWords * static_cast<int64_t>(part - 1);
  for (int a = 0; a < 3; ++a) row[source - 1 + a] += impulse[a];
  row[contact_word::kImpacts - 1] += 1.0;
}
// Adds force (3) to words word..word + 2 (soil or SPH force) of the part.
inline void book_part_force(double* ascii, int32_t part, int32_t word, const double* force) {
  double* row = ascii + contact_word::kWords * static_cast<int64_t>(part - 1);
  for (int a = 0; a < 3; ++a) row[word - 1 + a] += force[a];
}
// Raises the part's largest penetration to depth (a magnitude).
inline void book_part_penetration(double* ascii, int32_t part, double depth) {
  double& w =
      ascii[contact_word::kWords * static_cast<int64_t>(part - 1) + contact_word::kPenetration - 1];
  if (depth > w) w = depth;
}
// The blast export of face f collects the normal impulse magnitude
// `normal_impulse` (entry 2 of its ip_blastexp_rface row) when the export is
// on and the face is exported.
void book_blast_export(int32_t f, double normal_impulse);

// ---- Ordered booking of per-particle results ------------------------------------------------
// What one particle's contact books: the face impulse, the part sums and the
// blast export. Particles are handled in parallel; their bookings are applied
// afterwards in particle order, so any thread count gives the same bits.
struct ContactBooking {
  int32_t particle = 0;  // 0: nothing booked
  int32_t face = 0, part = 0;
  int32_t source = 0;  // contact_word::k*Impulse
  double impulse[3] = {0, 0, 0};
  int32_t force_word = 0;  // contact_word::kSoilForce or kSphForce; 0: none
  double force[3] = {0, 0, 0};
  double penetration = 0.0;    // magnitude; 0: none
  double blast_impulse = 0.0;  // normal impulse magnitude for the blast export
};
// Applies one booking: impulse into entries 1, 3, 5 of the face's
// ip_pdomain_face_imp row, the part sums, the blast export.
void apply_contact_booking(const ContactBooking& b, double* face_imp, double* ascii);

// ---- Impulse release -------------------------------------------------------------------------
// Nodal weights of a uniform load on a face of type ftype (16, zeros beyond
// the face's nodes; all zero for a type outside 1..6).
KESTROM_HD inline void get_sf_(int32_t ftype, double* w) {
  for (int k = 0; k < 16; ++k) w[k] = 0.0;
  auto fill = [w](int from, int to, double v) {
    for (int k = from; k < to; ++k) w[k] = v;
  };
  switch (ftype) {
    case 1:
      fill(0, 3, 0.333333);
      break;
    case 2:
      fill(0, 4, 0.25);
      break;
    case 3:
      fill(3, 6, 1.0 / 3.0);
      break;
    case 4:
      fill(0, 4, 0.027778), fill(4, 8, 0.111111), fill(8, 9, 0.444444);
      break;
    case 5:
      fill(0, 3, 0.03333333), fill(3, 9, 0.075), fill(9, 10, 0.45);
      break;
    case 6:
      fill(0, 4, 0.015625), fill(4, 12, 0.046875), fill(12, 16, 0.140625);
      break;
    default:
      break;
  }
}
// Shifts the weights w of the n face nodes toward the nodes that move along
// normal (into the gas), with the reference speed v_ref; the shares sum to 1.
// When the whole face recedes at v_ref or faster the fixed weights are used,
// renormalised.
KESTROM_HD inline void adjust_sf2_ref_(double* w, const int32_t* nodes, int32_t n,
                                       const double* normal, const double* node_velo,
                                       double v_ref) {
  if (n < 1) return;
  double d[16];
  double d_min = 1e300;
  for (int k = 0; k < n && k < 16; ++k) {
    const double* v = node_velo + 3 * static_cast<int64_t>(nodes[k] - 1);
    d[k] = v[0] * normal[0] + v[1] * normal[1] + v[2] * normal[2];
    if (d[k] < d_min) d_min = d[k];
  }
  const double beta = -d_min > v_ref ? -d_min : v_ref;
  double sum = 0.0;
  for (int k = 0; k < n && k < 16; ++k) sum += (d[k] + beta) * w[k];
  if (sum > 0.0) {
    for (int k = 0; k < n && k < 16; ++k) w[k] = (d[k] + beta) * w[k] / sum;
    return;
  }
  double fixed = 0.0;
  for (int k = 0; k < n && k < 16; ++k) fixed += w[k];
  if (fixed != 0.0)
    for (int k = 0; k < n && k < 16; ++k) w[k] /= fixed;
}
// adjust_sf2_ref_ with v_ref = 1000 m/s in the model's units.
void adjust_sf2_(double* w, const int32_t* nodes, int32_t n, const double* normal,
                 const double* node_velo);

// The release stage (tail of particle_domain_gs_): spatial smoothing of the
// face impulses, spreading over the face nodes, temporal smoothing into
// ip_node_force over the mid-step time step, the powder-burn and nodal
// particle-load bookings and the blast export.
void particle_domain_release_();

// The contact-face positions one sweep of the face buckets has met, so that
// a face listed in several buckets is tested once per sweep, in the order it
// is first met. Sized by the sweep, not by the model's faces: each thread
// keeps one while it searches its particles.
class SweepMarks {
 public:
  // Starts a new sweep: no position met yet.
  void start() {
    if (++sweep_ == 0) {  // the stamps wrapped: clear them
      std::fill(stamp_.begin(), stamp_.end(), 0u);
      sweep_ = 1;
    }
    met_ = 0;
  }
  // True the first time `position` is met in this sweep.
  bool first_visit(int32_t position) {
    if (2 * (met_ + 1) > stamp_.size()) grow();
    const size_t mask = stamp_.size() - 1;
    for (size_t h = hash(position) & mask;; h = (h + 1) & mask) {
      if (stamp_[h] != sweep_) {
        stamp_[h] = sweep_, key_[h] = position, ++met_;
        return true;
      }
      if (key_[h] == position) return false;
    }
  }

 private:
  static size_t hash(int32_t position) {
    return static_cast<size_t>(static_cast<uint32_t>(position) * 2654435761u);
  }
  // Doubles the table, keeping the positions of this sweep.
  void grow() {
    std::vector<int32_t> keys;
    for (size_t h = 0; h < stamp_.size(); ++h)
      if (stamp_[h] == sweep_) keys.push_back(key_[h]);
    const size_t size = std::max<size_t>(64, 2 * stamp_.size());
    stamp_.assign(size, 0u);
    key_.assign(size, 0);
    sweep_ = 1, met_ = 0;
    for (const int32_t k : keys) first_visit(k);
  }
  std::vector<uint32_t> stamp_;
  std::vector<int32_t> key_;
  uint32_t sweep_ = 0;
  size_t met_ = 0;
};

}  // namespace pdomain

// The bodies of the face location.
#include "particles/contact/particle_face_parloc.h"
