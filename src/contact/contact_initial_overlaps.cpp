// The initial penetrations of the run, found by a search of their own at the
// start time: every contact point against the facing master triangles whose
// element it lies in, within the depth of that element. The force pass only
// sees the pairs its candidate search brings, and that search looks no
// deeper than a few hundredths of an element, so a point that starts a
// third or a whole element inside its master is never tried there. After
// the first force pass, a point that the contact has taken (a partner) is
// pushed apart; the others get no contact force.
#include "contact/contact_initial_overlaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "contact/contact_pair.h"
#include "contact/contact_pass_body.h"
#include "contact/contact_records.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "mesh_access.h"

namespace {

namespace rr = csup_rdat;

// Bounds of the barycentric coordinates and of the depth, for points on a
// master's edge and at the far side of its element.
constexpr double kEdgeTolerance = 1e-6;
constexpr double kDepthTolerance = 1e-3;
// Grid cells per master triangle, at most.
constexpr int64_t kCellsPerTriangle = 8;

struct Master {
  int32_t u = 0;
  double depth = 0.0;  // depth of the element behind the triangle
  double lo[3] = {}, hi[3] = {};
};

// The masters in a uniform grid of cells about their mean size; each master
// listed in every cell its box (its corners and the depth behind it) meets.
class MasterGrid {
 public:
  explicit MasterGrid(std::vector<Master> masters) : masters_(std::move(masters)) {
    if (masters_.empty()) return;
    double size = 0.0;
    for (int d = 0; d < 3; ++d) lo_[d] = 1e300, hi_[d] = -1e300;
    for (const Master& m : masters_)
      for (int d = 0; d < 3; ++d) {
        lo_[d] = std::min(lo_[d], m.lo[d]);
        hi_[d] = std::max(hi_[d], m.hi[d]);
        size += (m.hi[d] - m.lo[d]) / 3.0;
      }
    size /= static_cast<double>(masters_.size());
    const double limit = kCellsPerTriangle * static_cast<double>(masters_.size());
    for (;;) {
      double cells = 1.0;
      for (int d = 0; d < 3; ++d) {
        const double extent = hi_[d] - lo_[d];
        count_[d] = size > 0.0 ? std::max<int64_t>(1, static_cast<int64_t>(extent / size) + 1) : 1;
        cells *= static_cast<double>(count_[d]);
      }
      if (cells <= limit) break;
      size *= 1.5;
    }
    size_ = size;
    const int64_t cells = count_[0] * count_[1] * count_[2];
    first_.assign(static_cast<size_t>(cells + 1), 0);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<int64_t> fill(first_.begin(), first_.end() - 1);
      for (size_t k = 0; k < masters_.size(); ++k)
        each_cell(masters_[k], [&](int64_t c) {
          if (pass == 0)
            ++first_[static_cast<size_t>(c + 1)];
          else
            entries_[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = static_cast<int32_t>(k);
        });
      if (pass == 0) {
        for (int64_t c = 0; c < cells; ++c) first_[c + 1] += first_[c];
        entries_.resize(static_cast<size_t>(first_.back()));
      }
    }
  }

  // The masters listed in the cell of x.
  template <class F>
  void near(const double* x, F&& f) const {
    if (masters_.empty()) return;
    int64_t at[3];
    for (int d = 0; d < 3; ++d) {
      if (!(x[d] >= lo_[d] && x[d] <= hi_[d])) return;
      at[d] = std::min(axis(x[d], d), count_[d] - 1);
    }
    const int64_t c = at[0] + count_[0] * (at[1] + count_[1] * at[2]);
    for (int64_t e = first_[c]; e < first_[c + 1]; ++e)
      f(masters_[static_cast<size_t>(entries_[static_cast<size_t>(e)])]);
  }

 private:
  int64_t axis(double value, int d) const {
    if (!(size_ > 0.0)) return 0;
    const double t = (value - lo_[d]) / size_;
    return static_cast<int64_t>(std::clamp(t, 0.0, static_cast<double>(count_[d])));
  }
  template <class F>
  void each_cell(const Master& m, F&& f) const {
    int64_t a[3], b[3];
    for (int d = 0; d < 3; ++d) {
      a[d] = std::min(axis(m.lo[d], d), count_[d] - 1);
      b[d] = std::min(axis(m.hi[d], d), count_[d] - 1);
    }
    for (int64_t z = a[2]; z <= b[2]; ++z)
      for (int64_t y = a[1]; y <= b[1]; ++y)
        for (int64_t x = a[0]; x <= b[0]; ++x) f(x + count_[0] * (y + count_[1] * z));
  }

  std::vector<Master> masters_;
  double lo_[3] = {}, hi_[3] = {}, size_ = 0.0;
  int64_t count_[3] = {1, 1, 1};
  std::vector<int64_t> first_;
  std::vector<int32_t> entries_;
};

// The model's contact arrays the search reads (entry j at [j - 1]).
struct Arrays {
  int32_t ntri = 0, nparts = 0, ncontact = 0;
  const int32_t *active, *face, *conn, *part, *ptr_pene, *p2p_cid, *face_ext, *master;
  const float *norm, *h1, *h2, *h3, *dens;
  const double *face_area, *node_coord, *xc, *rdat;
};

Arrays model_arrays() {
  using namespace slot;
  Arrays a;
  a.ntri = ig(kContactTriangleCount);
  a.nparts = ig(kPartCount);
  a.ncontact = ig(kContactCount);
  a.active = db_view(ip_csup_active).data();
  a.face = db_view(ip_csup_face).data();
  a.conn = db_view(ip_csup_conn).data();
  a.part = db_view(ip_csup_part).data();
  a.ptr_pene = db_view(ip_csup_ptr_pene).data();
  a.p2p_cid = db_view(ip_csup_p2p_cid).data();
  a.face_ext = db_view(ip_face_ext).data();
  a.master = db_view(ip_csup_master).data();
  a.norm = db_view(ip_csup_norm).data();
  a.h1 = db_view(ip_csup_h1).data();
  a.h2 = db_view(ip_csup_h2).data();
  a.h3 = db_view(ip_csup_h3).data();
  a.dens = db_view(ip_csup_dens).data();
  a.face_area = db_view(ip_face_area).data();
  a.node_coord = db_view(ip_node_coord).data();
  a.xc = csup_pair_arrays_(ig(kRunCycleCounter)).xc;
  a.rdat = db_view(ip_csup_rdat).data();
  return a;
}

bool takes_part(const Arrays& a, int32_t t) {
  return csup_pass::takes_part(a.active[t - 1]) && a.face_ext[a.face[t - 1] - 1] != 0;
}

const double* corner(const Arrays& a, int32_t t, int c) {
  return a.node_coord + 3 * int64_t{a.conn[3 * int64_t{t - 1} + c] - 1};
}

std::vector<Master> masters(const Arrays& a) {
  std::vector<Master> list;
  for (int32_t u = 1; u <= a.ntri; ++u) {
    if (!takes_part(a, u)) continue;
    const double density = part_density_(std::abs(a.part[u - 1]));
    const double half_area = 0.5 * a.face_area[a.face[u - 1] - 1];
    if (!(density > 0.0 && half_area > 0.0)) continue;
    Master m;
    m.u = u;
    m.depth = csup_pair::element_thickness(a.dens[u - 1], density, half_area);
    for (int d = 0; d < 3; ++d) m.lo[d] = 1e300, m.hi[d] = -1e300;
    for (int c = 0; c < 3; ++c)
      for (int d = 0; d < 3; ++d) {
        m.lo[d] = std::min(m.lo[d], corner(a, u, c)[d] - m.depth);
        m.hi[d] = std::max(m.hi[d], corner(a, u, c)[d] + m.depth);
      }
    list.push_back(m);
  }
  return list;
}

// Faces sharing a corner node: neighbours on one surface.
bool faces_share_corner(int32_t f, int32_t g) {
  std::array<int32_t, 16> a{}, b{};
  get_face_nodes_(f, a);
  get_face_nodes_(g, b);
  for (int i = 0; i < 4 && a[i] != 0; ++i)
    for (int j = 0; j < 4 && b[j] != 0; ++j)
      if (a[i] == b[j]) return true;
  return false;
}

// The depth of point x of triangle i behind master m under command k, or 0
// when it does not lie in m's element facing it.
double depth_behind(const Arrays& a, int32_t i, const double* ni, const double* x, const Master& m,
                    int32_t& k) {
  const int32_t u = m.u;
  if (a.face[u - 1] == a.face[i - 1]) return 0.0;
  const int32_t entry =
      a.p2p_cid[int64_t{a.nparts} * (std::abs(a.part[u - 1]) - 1) + std::abs(a.part[i - 1]) - 1];
  k = std::abs(entry);
  if (k < 1 || k > a.ncontact) return 0.0;
  const float* nu = a.norm + 4 * int64_t{u - 1};
  const double c = ni[0] * nu[0] + ni[1] * nu[1] + ni[2] * nu[2];
  if (!(c < -a.rdat[int64_t{rr::kWords} * (k - 1) + rr::kEdgeAngleSine - 1])) return 0.0;
  const double* X3 = corner(a, u, 2);
  const double r[3] = {x[0] - X3[0], x[1] - X3[1], x[2] - X3[2]};
  double lam[3];
  const float* h[2] = {a.h1 + 4 * int64_t{u - 1}, a.h2 + 4 * int64_t{u - 1}};
  for (int q = 0; q < 2; ++q) lam[q] = (h[q][0] * r[0] + h[q][1] * r[1] + h[q][2] * r[2]) / h[q][3];
  lam[2] = 1.0 - lam[0] - lam[1];
  if (lam[0] < -kEdgeTolerance || lam[1] < -kEdgeTolerance || lam[2] < -kEdgeTolerance) return 0.0;
  const double g = -(nu[0] * r[0] + nu[1] * r[1] + nu[2] * r[2]);
  if (!(g > 0.0 && g <= (1.0 + kDepthTolerance) * m.depth)) return 0.0;
  if (c > -0.5 && faces_share_corner(a.face[i - 1], a.face[u - 1])) return 0.0;
  return g;
}

struct Found {
  int32_t count = 0, ignored = 0;
  double largest = 0.0, largest_ignored = 0.0;
};

}  // namespace

void csup_initial_overlaps_() {
  const Arrays a = model_arrays();
  if (a.ntri < 1 || a.ncontact < 1 || a.xc == nullptr) return;
  const MasterGrid grid(masters(a));
  std::vector<Found> found(static_cast<size_t>(a.ncontact));
  std::vector<double> depth(static_cast<size_t>(a.ncontact));
  for (int32_t i = 1; i <= a.ntri; ++i) {
    if (!takes_part(a, i)) continue;
    double ni[3];
    for (int d = 0; d < 3; ++d) ni[d] = a.norm[4 * int64_t{i - 1} + d];
    for (int32_t j = a.ptr_pene[i - 1]; j < a.ptr_pene[i]; ++j) {
      const double* x = a.xc + 3 * int64_t{j - 1};
      // The shallowest master the point lies behind, per command.
      std::fill(depth.begin(), depth.end(), 0.0);
      grid.near(x, [&](const Master& m) {
        int32_t k = 0;
        const double g = depth_behind(a, i, ni, x, m, k);
        double& shallowest = depth[static_cast<size_t>(k > 0 ? k - 1 : 0)];
        if (g > 0.0 && (shallowest == 0.0 || g < shallowest)) shallowest = g;
      });
      for (int32_t k = 1; k <= a.ncontact; ++k) {
        const double g = depth[static_cast<size_t>(k - 1)];
        if (!(g > 0.0)) continue;
        Found& f = found[static_cast<size_t>(k - 1)];
        ++f.count;
        f.largest = std::max(f.largest, g);
        if (a.master[j - 1] != 0) continue;
        ++f.ignored;
        f.largest_ignored = std::max(f.largest_ignored, g);
      }
    }
  }
  for (int32_t k = 1; k <= a.ncontact; ++k) {
    const Found& f = found[static_cast<size_t>(k - 1)];
    contact_rdat(k, rr::kInitialOverlapCount) = f.count;
    contact_rdat(k, rr::kLargestInitialOverlap) = f.largest;
    contact_rdat(k, rr::kIgnoredOverlapCount) = f.ignored;
    contact_rdat(k, rr::kLargestIgnoredOverlap) = f.largest_ignored;
  }
}
