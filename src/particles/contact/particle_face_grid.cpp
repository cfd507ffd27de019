// The face bucket grid of the particle contacts, rebuilt every cycle by the
// soil or the SPH-particle contact and read by the gas contact; the face
// tables as the contacts read them, and the ordered bookings of their results.
#include <algorithm>
#include <cmath>
#include <span>

#include "contact/contact_buckets.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "particles/contact/particle_contact.h"

namespace pdomain {
namespace {

// An empty view becomes a null pointer, so code that reads an optional table has one thing to
// test, as box_nodes and contact_face_nodes_oriented do.
template <class T>
const T* view_or_null(const DbView<T>& v) {
  return v.size() > 0 ? v.data() : nullptr;
}

// Nodes of the bounding-box list of face f: the corner slots (a triangle's
// third corner repeated in slot 4), then the higher-order nodes.
int32_t box_nodes(const int32_t* face_1, const int32_t* face_4, const int32_t* face_5, int32_t f,
                  int32_t* nodes) {
  // face_1 holds six integers per face, with the type in the fifth. Face numbers are 1-based, and
  // the offset is formed in 64 bits so that a large face number cannot overflow it.
  const int32_t* row = face_1 + 6 * static_cast<int64_t>(f - 1);
  const int32_t type = row[4];
  for (int k = 0; k < 4; ++k) nodes[k] = row[k];
  // The repeated corner adds nothing to a minimum or maximum, so every face can be treated as
  // having four corner slots.
  if (face_is_triangle(type)) nodes[3] = row[2];
  const int32_t extra = face_extra_count(type);
  if (extra > 0 && face_4 != nullptr && face_5 != nullptr) {
    // face_4 gives the 1-based position in face_5 where the extra nodes of the face start. A value
    // of 11 makes the loop read from face_5[10].
    const int32_t first = face_4[f - 1];
    for (int k = 0; k < extra; ++k) nodes[4 + k] = face_5[first - 1 + k];
  }
  return 4 + extra;
}

// Bucket index of value v along an axis (trunc toward zero, plus one).
int32_t bucket_index(double v, double origin, double size) {
  if (!(size > 0.0)) return 1;
  // The clamp to plus or minus 2^30 keeps the cast below inside the 32-bit range for a value far
  // off the grid. An offset of 2.5 sizes gives bucket 3, one of -0.4 truncates to 0 and gives
  // bucket 1, and one of -1.7 gives 0, so the caller still has to limit the index.
  const double t = std::clamp((v - origin) / size, -1073741824.0, 1073741824.0);
  return static_cast<int32_t>(t) + 1;
}

}  // namespace

FaceTables bind_face_tables() {
  FaceTables t;
  t.face_1 = view_or_null(db_view(slot::ip_face_1));
  t.face_2 = view_or_null(db_view(slot::ip_face_2));
  t.face_3 = view_or_null(db_view(slot::ip_face_3));
  t.face_4 = view_or_null(db_view(slot::ip_face_4));
  t.face_5 = view_or_null(db_view(slot::ip_face_5));
  t.face_ext = view_or_null(db_view(slot::ip_face_ext));
  t.face_neigh = view_or_null(db_view(slot::ip_face_neigh));
  t.face_norm = view_or_null(db_view(slot::ip_face_norm));
  t.face_center = view_or_null(db_view(slot::ip_face_center));
  t.face_area = view_or_null(db_view(slot::ip_face_area));
  t.face_padding = view_or_null(db_view(slot::ip_face_padding));
  t.face_vmax = view_or_null(db_view(slot::ip_face_vmax));
  t.n_faces = ig(kFaceCount);
  return t;
}

NodeTables bind_node_tables() {
  NodeTables t;
  t.coord = view_or_null(db_view(slot::ip_node_coord));
  t.velo = view_or_null(db_view(slot::ip_node_velo));
  t.norm = view_or_null(db_view(slot::ip_node_norm));
  t.ext = view_or_null(db_view(slot::ip_node_ext));
  t.free = view_or_null(db_view(slot::ip_node_free));
  t.icon1 = view_or_null(db_view(slot::ip_icon1));
  t.icon2 = view_or_null(db_view(slot::ip_icon2));
  t.rcon2 = view_or_null(db_view(slot::ip_rcon2));
  t.n_nodes = ig(kNodeCount);
  return t;
}

// nodes needs room for 16 entries whatever the face type, because the flip takes a span of that
// length. A face whose face_ext is -1 has its node order reversed, which turns its normal round.
void contact_face_nodes_oriented(const FaceTables& t, int32_t f, int32_t* nodes) {
  contact_face_nodes(t, f, nodes);
  if (t.face_ext != nullptr && t.face_ext[f - 1] == -1)
    flip_face_(std::span<int32_t, 16>(nodes, 16), t.face_1[6 * static_cast<int64_t>(f - 1) + 4]);
}

int32_t contact_face_part(const FaceTables& t, int32_t f) {
  // face_2 leads from the face to a 1-based row of face_3, and the two integers of that row are
  // what identifies the element whose part is looked up.
  const int32_t r = t.face_2[f - 1];
  return element_pid_(t.face_3[2 * static_cast<int64_t>(r - 1)],
                      t.face_3[2 * static_cast<int64_t>(r - 1) + 1]);
}

void particle_domain_bucket_boundary_(const double* coord, const int32_t* nodes, const int32_t* ext,
                                      const int32_t* free, int32_t n, double* box) {
  // The box starts inside out. If no node passes the filter it stays that way, and the grid build
  // recognises the empty case by box[0] still being 1e20.
  for (int a = 0; a < 3; ++a) box[a] = 1e20, box[a + 3] = -1e20;
  // A first ext entry of -10 switches the filter off, so every listed node counts. Otherwise a
  // node needs ext 1 and free 0.
  const bool every = ext != nullptr && ext[0] == -10;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t node = nodes[j];
    if (!every && (ext[node - 1] != 1 || free[node - 1] != 0)) continue;
    const double* x = coord + 3 * static_cast<int64_t>(node - 1);
    for (int a = 0; a < 3; ++a) {
      box[a] = std::min(box[a], x[a]);
      box[a + 3] = std::max(box[a + 3], x[a]);
    }
  }
}

// Counting sort of the faces into buckets, in two passes over the same list: count the entries per
// bucket, sum the counts to end positions, then fill each bucket from its end backwards. ptr_fbuk
// needs one entry more than there are buckets, and fbuk room for 40 entries per listed face. On
// success bucket b owns the 1-based positions ptr_fbuk[b - 1] to ptr_fbuk[b] - 1 of fbuk.
void particle_domain_bucket_sort_faces_(
    const int32_t* face_1, const int32_t* face_4, const int32_t* face_5, const int32_t* face_ext,
    const double* coord, const double* velo, const int32_t* list, int32_t n_f, int32_t* ptr_fbuk,
    int32_t* fbuk, int32_t* facebuk, const int32_t* counts, const double* box, const double* sizes,
    int32_t first, double t_sweep, int32_t& overflow, double& ratio, double grow) {
  const int64_t nx = counts[0], ny = counts[1], nz = counts[2];
  const int64_t buckets = nx * ny * nz;
  std::fill(ptr_fbuk, ptr_fbuk + buckets + 1, 0);
  for (int32_t k = 1; k <= n_f; ++k) {
    const int32_t f = list[k - 1];
    // The facebuk row of a skipped face is not written and may hold old values, so the filling
    // pass has to repeat this same test.
    if (face_ext[f - 1] == 0) continue;
    int32_t nodes[16];
    const int32_t m = box_nodes(face_1, face_4, face_5, f, nodes);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int j = 0; j < m; ++j) {
      const double* x = coord + 3 * static_cast<int64_t>(nodes[j] - 1);
      const double* v = velo + 3 * static_cast<int64_t>(nodes[j] - 1);
      for (int a = 0; a < 3; ++a) {
        // The box covers each node both where it is and where it would be after t_sweep. With x =
        // 1 and s = -0.2 the low side moves to 0.8 and the high side stays at 1.
        const double s = v[a] * t_sweep;
        lo[a] = std::min(lo[a], x[a] + std::min(0.0, s));
        hi[a] = std::max(hi[a], x[a] + std::max(0.0, s));
      }
    }
    int32_t* r = facebuk + 6 * static_cast<int64_t>(k - 1);
    bool outside = false;
    for (int a = 0; a < 3; ++a) outside = outside || lo[a] > box[a + 3] || hi[a] < box[a];
    if (outside) {
      // The -1 tells the filling pass to leave this face out. It cannot be mistaken for a range,
      // since a real one starts at 1 or higher.
      r[0] = -1;
      continue;
    }
    // One pad for all three axes, taken from the longest extent, so a face lying flat in a
    // coordinate plane still gets some thickness.
    const double e = grow * 0.3 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    for (int a = 0; a < 3; ++a) {
      // Limiting the range to the grid puts a face that sticks out of the box into the border
      // buckets on that side.
      r[a] = std::max(1, bucket_index(lo[a] - e, box[a], sizes[a]));
      r[a + 3] = std::min(counts[a], bucket_index(hi[a] + e, box[a], sizes[a]));
    }
    for (int32_t c = r[2]; c <= r[5]; ++c)
      for (int32_t b = r[1]; b <= r[4]; ++b)
        for (int32_t a = r[0]; a <= r[3]; ++a) ++ptr_fbuk[a + nx * (b - 1) + nx * ny * (c - 1) - 1];
  }
  // Counts of 2, 0 and 1 become the end positions 2, 2, 3, with the total 3 in the extra last
  // entry.
  for (int64_t b = 1; b <= buckets; ++b) ptr_fbuk[b] += ptr_fbuk[b - 1];
  const int64_t total = ptr_fbuk[buckets];
  const int64_t capacity = 40LL * n_f;
  if (total > capacity) {
    // fbuk is left unfilled here and ptr_fbuk holds sums, so neither may be read before a new sort
    // succeeds. The 0.99 keeps ratio below 1: with 10 faces the capacity is 400, and a total of
    // 800 gives 0.495.
    overflow = 1;
    ratio = 0.99 * static_cast<double>(capacity) / static_cast<double>(total);
    return;
  }
  overflow = 0;
  ratio = total == 0
              ? 1.0
              : static_cast<double>(static_cast<float>(capacity) / static_cast<float>(total));
  for (int32_t k = 1; k <= n_f; ++k) {
    const int32_t f = list[k - 1];
    if (face_ext[f - 1] == 0) continue;
    const int32_t* r = facebuk + 6 * static_cast<int64_t>(k - 1);
    if (r[0] == -1) continue;
    for (int32_t c = r[2]; c <= r[5]; ++c)
      for (int32_t b = r[1]; b <= r[4]; ++b)
        for (int32_t a = r[0]; a <= r[3]; ++a) {
          int32_t& at = ptr_fbuk[a + nx * (b - 1) + nx * ny * (c - 1) - 1];
          // The entry is a position in the domain's face list, not a face number, so a reader has
          // to go through that list to reach the face.
          fbuk[at - 1] = k + first - 1;
          --at;
        }
  }
  // Filling has moved each entry to one before the start of its bucket. Adding one turns 0, 2, 2,
  // 3 of the example above into the 1-based starts 1, 3, 3, 4, where equal neighbours mean an
  // empty bucket.
  for (int64_t b = 0; b <= buckets; ++b) ptr_fbuk[b] += 1;
}

// Builds the grid of the first particle domain and stores its counts and box for later readers. A
// false return comes before anything is stored in idata and rdata and leaves the caller's grid as
// it was.
bool particle_contact_build_face_grid_(FaceGridVariant variant, double v_particles,
                                       ContactFaceGrid& grid) {
  const NodeTables nt = bind_node_tables();
  const FaceTables ft = bind_face_tables();
  int32_t* idata = db_view(slot::ip_pdomain_idata).data();
  float* rdata = db_view(slot::ip_pdomain_rdata).data();
  const int32_t n0 = db_at(slot::ip_pdomain_ptr_node, 1);
  const int32_t nn = db_at(slot::ip_pdomain_ptr_node, 2) - n0;
  const int32_t f0 = db_at(slot::ip_pdomain_ptr_face, 1);
  const int32_t n_f = db_at(slot::ip_pdomain_ptr_face, 2) - f0;
  const int32_t* nodes = nn > 0 ? &db_at(slot::ip_pdomain_node, n0) : nullptr;
  // 1-2. Node box clipped to the particle domain.
  double box[6];
  particle_domain_bucket_boundary_(nt.coord, nodes, nt.ext, nt.free, std::max(nn, 0), box);
  // Both variants stop on an empty node box (every contact node gone).
  if (box[0] == 1e20) return false;
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::max(box[a], double{rdata[dreal::kBox - 1 + a]});
    hi[a] = std::min(box[a + 3], double{rdata[dreal::kBox + 2 + a]});
  }
  // 3. Nodal speed bound over the exterior contact nodes.
  double v2 = 0.0;
  for (int32_t j = 0; j < nn; ++j) {
    const int32_t k = nodes[j];
    const int32_t e = nt.ext[k - 1];
    // The soil variant takes every node with a nonzero ext, the other one just those with ext 1.
    if (variant == FaceGridVariant::kSoil ? e == 0 : e != 1) continue;
    const double* v = nt.velo + 3 * static_cast<int64_t>(k - 1);
    v2 = std::max(v2, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  const double dt_old = rg(kPreviousTimeStep);
  // 4-5. Margin and grid box.
  double m = 1.5 * dt_old * (v_particles + std::sqrt(v2));
  for (int a = 0; a < 3; ++a) m = std::max(m, 0.001 * (hi[a] - lo[a]));
  double gbox[6];
  for (int a = 0; a < 3; ++a) {
    if (variant == FaceGridVariant::kSoil) {
      // Clipping can leave lo above hi when the nodes lie outside the particle domain. The box
      // then shrinks to the point hi plus the margin: lo = 5, hi = 3 and m = 1 give 2 to 4.
      const double l = std::min(lo[a], hi[a]);
      gbox[a] = l - m;
      gbox[a + 3] = std::max(l, hi[a]) + m;
    } else {
      gbox[a] = lo[a] - m;
      gbox[a + 3] = hi[a] + m;
    }
  }
  // 6-7. Sort until the faces fit.
  const double t_sweep = 20.0 * dt_old;
  // The search starts from a target of one bucket per listed face. An overflow returns a ratio
  // below 0.99, so the target falls: 1000 faces with 80000 entries against 40000 go on with 495.
  int32_t n = std::max(1, n_f);
  double ratio = 1.0;
  double sizes[3] = {0, 0, 0};
  int32_t counts[3] = {1, 1, 1};
  int32_t* ptr_fbuk = db_view(slot::ip_pdomain_ptr_fbuk).data();
  int32_t* fbuk = db_view(slot::ip_pdomain_fbuk).data();
  int32_t* facebuk = db_view(slot::ip_pdomain_facebuk).data();
  const int32_t* list = n_f > 0 ? &db_at(slot::ip_pdomain_face, f0) : nullptr;
  for (;;) {
    // At least one bucket: a ratio below 1 / n must not leave none.
    n = std::max(1, static_cast<int32_t>(n * ratio));
    const double h = bucket_size_(n, std::span<const double, 6>(gbox, 6),
                                  std::span<double, 3>(sizes, 3), std::span<int32_t, 3>(counts, 3));
    // The soil contact stops on a flat box; the SPH-particle contact sorts
    // into the one bucket it gets.
    if (variant == FaceGridVariant::kSoil && (!(h > 0.0) || counts[0] == 0)) return false;
    int32_t overflow = 0;
    particle_domain_bucket_sort_faces_(ft.face_1, ft.face_4, ft.face_5, ft.face_ext, nt.coord,
                                       nt.velo, list, n_f, ptr_fbuk, fbuk, facebuk, counts, gbox,
                                       sizes, f0, t_sweep, overflow, ratio, 1.0);
    if (overflow != 1) break;
  }
  // 8. Store counts and box.
  for (int a = 0; a < 3; ++a) {
    idata[dint::kFaceGridX - 1 + a] = counts[a];
    rdata[dreal::kFaceGridBox - 1 + a] = static_cast<float>(gbox[a]);
    rdata[dreal::kFaceGridBox + 2 + a] = static_cast<float>(gbox[a + 3]);
  }
  // Reading the grid back from the stored 32-bit box gives the builder the same numbers that later
  // readers get.
  grid = particle_contact_stored_face_grid_(idata, rdata);
  grid.target = n;
  return true;
}

ContactFaceGrid particle_contact_stored_face_grid_(const int32_t* idata, const float* rdata) {
  ContactFaceGrid g;
  for (int a = 0; a < 3; ++a) {
    // A stored count of zero is read as one bucket, which keeps the division for the bucket size
    // defined.
    g.n[a] = std::max(1, idata[dint::kFaceGridX - 1 + a]);
    g.lo[a] = rdata[dreal::kFaceGridBox - 1 + a];
    g.hi[a] = rdata[dreal::kFaceGridBox + 2 + a];
    g.d[a] = (g.hi[a] - g.lo[a]) / g.n[a];
  }
  g.ptr_fbuk = db_view(slot::ip_pdomain_ptr_fbuk).data();
  g.fbuk = db_view(slot::ip_pdomain_fbuk).data();
  return g;
}

void book_blast_export(int32_t f, double normal_impulse) {
  if (ig(kBlastExport) != 1) return;
  const auto iface = db_view(slot::ip_blastexp_iface);
  if (iface.size() < f || iface.data()[f - 1] != 1) return;
  // Each face has a row of ten values and the impulse is added to the second, so face 3 uses entry
  // 22.
  db_at(slot::ip_blastexp_rface, 10LL * (f - 1) + 2) += normal_impulse;
}

// Adds one contact's results to the shared arrays. A particle number of 0 marks an empty booking.
// The sums are floating point, so their last bits depend on the order in which bookings are
// applied.
void apply_contact_booking(const ContactBooking& b, double* face_imp, double* ascii) {
  if (b.particle == 0) return;
  if (b.face > 0) {
    // A face has six words, and the three impulse components go to the first, third and fifth. The
    // words between them are left alone.
    double* fi = face_imp + 6 * static_cast<int64_t>(b.face - 1);
    fi[0] += b.impulse[0];
    fi[2] += b.impulse[1];
    fi[4] += b.impulse[2];
  }
  if (b.part > 0 && ascii != nullptr) {
    if (b.source > 0) book_part_impulse(ascii, b.part, b.source, b.impulse);
    if (b.force_word > 0) book_part_force(ascii, b.part, b.force_word, b.force);
    if (b.penetration > 0.0) book_part_penetration(ascii, b.part, b.penetration);
  }
  if (b.face > 0 && b.blast_impulse != 0.0) book_blast_export(b.face, b.blast_impulse);
}

}  // namespace pdomain
