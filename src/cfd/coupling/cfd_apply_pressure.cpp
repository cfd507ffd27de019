// Pressure loads of the gas on the coupled structure faces. After each gas
// step every exterior face of the list is sampled: each sample point marches
// along the face normal to the cell whose pressure acts on it, the face's
// motion returns its work to that cell's energy buffer, and the mean
// overpressure times the orientation factor becomes the face value, smoothed
// over neighbouring faces. In every cycle the face values are applied as
// nodal forces, face pressures, contact pressures and part forces.
//
// Faces are sampled in parallel, each into its own slots; the buffer
// additions then follow list and sample order, nodal forces gather per node
// over its faces in list order and part forces sum in list order, so that
// any thread count gives the same bits.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "cfd/cfd_blocking.h"
#include "cfd/cfd_records.h"
#include "cfd/coupling/cfd_face_loads.h"
#include "cfd/coupling/powder_burn_cfd.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_driver.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "particles/contact/particle_contact.h"

namespace cfd::face_loads {
namespace {

constexpr int64_t kMinParallelEntries = 256;
constexpr int kPartWords = 1000, kPartForce = 331;

// One sample's share of the face work: its cell and the energy per volume.
struct Sample {
  int64_t cell = -1;
  double work = 0.0;
};

// What a face's samples share: the face's normal speed, the sample area
// and the orientation factor.
struct FaceShares {
  double vn = 0.0, sample_area = 0.0, factor = 0.0;
};

// Per list entry its face, nodes and weights, per node its slots in list
// order; built for a face list and rebuilt when the list changes.
struct Plan {
  int32_t entries = -1, nodes = -1, faces = -1;
  std::vector<int32_t> face, corners, part;
  std::vector<int64_t> start;  // per entry + 1: first slot
  std::vector<int32_t> slot_node, slot_entry;
  std::vector<double> slot_weight;
  std::vector<int32_t> used_nodes;  // nodes with slots, ascending
  std::vector<int64_t> used_start;  // per used node + 1: into node_slots
  std::vector<int64_t> node_slots;
  std::vector<double> slot_load;  // 4 per slot: force x, y, z and w F
  std::vector<uint8_t> loaded;
  std::vector<int32_t> per_direction;  // samples per direction of each entry
  std::vector<int64_t> sample_start;
  std::vector<Sample> samples;
  std::vector<Path> paths;              // per sample
  std::vector<int32_t> fetched, flags;  // the cells a fetch brings, the saved shadow flags
  std::vector<FaceShares> shares;       // per entry, with the paths
};

Plan& plan() {
  static Plan p;
  return p;
}

bool plan_current(const Plan& p, int32_t entries, const int32_t* list, const int32_t* face1) {
  if (p.entries != entries || p.nodes != ig(kNodeCount) || p.faces != ig(kFaceCount)) return false;
  for (int32_t e = 0; e < entries; ++e) {
    if (p.face[e] != list[e]) return false;
    for (int k = 0; k < 4; ++k)
      if (p.corners[4 * e + k] != face1[6LL * (list[e] - 1) + k]) return false;
  }
  return true;
}

void build_plan(Plan& p, int32_t entries, const int32_t* list, const int32_t* face1) {
  p.entries = entries;
  p.nodes = ig(kNodeCount);
  p.faces = ig(kFaceCount);
  p.face.assign(list, list + entries);
  p.corners.assign(4LL * entries, 0);
  p.part.assign(entries, 0);
  p.start.assign(static_cast<size_t>(entries) + 1, 0);
  p.slot_node.clear();
  p.slot_entry.clear();
  p.slot_weight.clear();
  for (int32_t e = 0; e < entries; ++e) {
    const int32_t f = list[e];
    for (int k = 0; k < 4; ++k) p.corners[4 * e + k] = face1[6LL * (f - 1) + k];
    get_face_part_(f, p.part[e]);
    std::array<int32_t, 16> nodes{};
    get_face_nodes_(f, nodes);
    double w[16];
    pdomain::get_sf_(face1[6LL * (f - 1) + 4], w);
    for (int k = 0; k < 16; ++k) {
      if (nodes[k] <= 0 || w[k] == 0.0) continue;
      p.slot_node.push_back(nodes[k]);
      p.slot_entry.push_back(e);
      p.slot_weight.push_back(w[k]);
    }
    p.start[e + 1] = static_cast<int64_t>(p.slot_node.size());
  }
  // Counting sort of the slots by node: ascending slots, so list order.
  const int64_t slots = p.start[entries];
  std::vector<int64_t> count(static_cast<size_t>(p.nodes) + 1, 0);
  for (int32_t node : p.slot_node) ++count[node];
  p.used_nodes.clear();
  p.used_start.assign(1, 0);
  std::vector<int64_t> next(count.size(), 0);
  for (int32_t node = 1; node <= p.nodes; ++node) {
    if (count[node] == 0) continue;
    next[node] = p.used_start.back();
    p.used_nodes.push_back(node);
    p.used_start.push_back(p.used_start.back() + count[node]);
  }
  p.node_slots.assign(slots, 0);
  for (int64_t s = 0; s < slots; ++s) p.node_slots[next[p.slot_node[s]]++] = s;
  p.slot_load.assign(4 * slots, 0.0);
  p.loaded.assign(entries, 0);
  p.per_direction.assign(entries, 0);
  p.sample_start.assign(static_cast<size_t>(entries) + 1, 0);
}

// The arrays of one face-pressure pass.
struct PassArrays {
  SearchArrays search;
  const int32_t* list;
  const double* area;
  const double* centre;
  const double* velo;
  float* psmooth;
  float p0 = 0.0f;
  double tau = 0.0, volume = 0.0;
  int32_t samples_per_side = 1;  // 0: by the face's size
  bool rebuild = false;
};

bool triangle(int32_t type) {
  return type == 1 || type == 3 || type == 5;
}

// Samples per direction of list entry e (0 when the entry is not sampled).
int32_t samples_per_direction(const PassArrays& a, int32_t e) {
  const SearchArrays& s = a.search;
  const int32_t f = a.list[e];
  if (s.fblock[e] == 1 || s.ext[f - 1] == 0) return 0;
  const double* n = s.norm + 3LL * (f - 1);
  const double* c = a.centre + 3LL * (f - 1);
  const double x[3] = {c[0] + n[0] * 0.5 * s.hmin, c[1] + n[1] * 0.5 * s.hmin,
                       c[2] + n[2] * 0.5 * s.hmin};
  if (cell_of(s.grid, x) < 0) return 0;
  if (a.samples_per_side != 0) return a.samples_per_side;
  const int32_t* q = s.face1 + 6LL * (f - 1);
  auto length = [&](int32_t m, int32_t k) {
    const double* xm = s.coord + 3LL * (m - 1);
    const double* xk = s.coord + 3LL * (k - 1);
    const double d[3] = {xk[0] - xm[0], xk[1] - xm[1], xk[2] - xm[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  };
  double diagonal = length(q[0], q[2]);
  if (q[3] != 0) diagonal = std::max(diagonal, length(q[1], q[3]));
  return static_cast<int32_t>(std::max(1.0, std::floor(diagonal / double(s.hmin))));
}

int64_t sample_count(int32_t type, int32_t m) {
  return triangle(type) ? int64_t{m} * (m + 1) / 2 : int64_t{m} * m;
}

// The parametric points of m samples per direction, in their order.
template <class Visit>
void for_each_point(int32_t type, int32_t m, Visit visit) {
  if (triangle(type)) {
    for (int32_t r = 0; r < m; ++r) {
      const double eta = (r + 1 - 2.0 / 3.0) / m;
      for (int32_t k = 1; k <= m - r; ++k) {
        const double xi = (k - 2.0 / 3.0) / m;
        visit(std::array<double, 3>{xi, eta, 1.0 - xi - eta});
      }
    }
    return;
  }
  for (int32_t a = 1; a <= m; ++a)
    for (int32_t b = 1; b <= m; ++b)
      visit(std::array<double, 3>{2.0 * (a - 0.5) / m - 1.0, 2.0 * (b - 0.5) / m - 1.0, 0.0});
}

// Mean velocity of the corner nodes of face f.
void face_velocity(const PassArrays& a, int32_t f, double* vf) {
  const int32_t* q = a.search.face1 + 6LL * (f - 1);
  const int corners = q[3] != 0 ? 4 : 3;
  vf[0] = vf[1] = vf[2] = 0.0;
  for (int k = 0; k < corners; ++k)
    for (int d = 0; d < 3; ++d) vf[d] += a.velo[3LL * (q[k] - 1) + d];
  for (int d = 0; d < 3; ++d) vf[d] /= corners;
}

// The marches of the samples of list entry e: the path of sample k into
// where(k), then handed to take(path, k).
template <class Counts, class Where, class Take>
void march_face(const PassArrays& a, const Plan& p, int32_t e, Counts counts, Where where,
                Take take) {
  const int64_t first = p.sample_start[e], count = p.sample_start[e + 1] - first;
  if (count == 0) return;
  const SearchArrays& s = a.search;
  const int32_t f = a.list[e];
  const int32_t type = s.face1[6LL * (f - 1) + 4];
  const double* n = s.norm + 3LL * (f - 1);
  const int32_t element = external_face_id_to_element_id_(f);
  int64_t k = first;
  for_each_point(type, p.per_direction[e], [&](const std::array<double, 3>& xi) {
    std::array<double, 3> x0{};
    face_coord_at_parametric_location_(f, xi, x0);
    double nearest = March{}.nearest;
    Path& path = where(k);
    march_path(s, e, f, element, x0.data(), n, a.rebuild, path, nearest, counts);
    take(path, k++);
  });
}

FaceShares face_shares(const PassArrays& a, const Plan& p, int32_t e) {
  const int64_t count = p.sample_start[e + 1] - p.sample_start[e];
  if (count == 0) return {};
  const int32_t f = a.list[e];
  const double* n = a.search.norm + 3LL * (f - 1);
  double vf[3];
  face_velocity(a, f, vf);
  return {vf[0] * n[0] + vf[1] * n[1] + vf[2] * n[2], a.area[f - 1] / double(count),
          orientation_factor(a.search.face1[6LL * (f - 1) + 4], n)};
}

// The samples of list entry e from their paths and the pressures: each
// sample's cell and work (take), then the face value (finish).
class FaceValue {
 public:
  FaceValue(const PassArrays& a, Plan& p, int32_t e, const FaceShares& shares)
      : a_(a), p_(p), f_(a.list[e]), count_(p.sample_start[e + 1] - p.sample_start[e]),
        shares_(shares) {}
  void take(const Path& path, int64_t k) {
    March march;
    candidates(path, a_.search.pres, a_.search.tunnel, march);
    Sample& sample = p_.samples[k];
    sample = Sample{};
    if (march.count == 0) return;
    const Candidate& c =
        march.count == 2 && march.slot[0].p < march.slot[1].p ? march.slot[1] : march.slot[0];
    sample.cell = c.cell;
    sample.work = shares_.vn * double(c.p) * shares_.sample_area * a_.tau / a_.volume;
    overpressure_ += double(c.p) - double(a_.p0);
  }
  void finish() {
    if (count_ == 0) return;
    const double mean = overpressure_ / double(count_);
    a_.psmooth[2LL * (f_ - 1)] = static_cast<float>(shares_.factor * mean);
  }

 private:
  const PassArrays& a_;
  Plan& p_;
  int32_t f_;
  int64_t count_;
  FaceShares shares_;
  double overpressure_ = 0.0;
};

// List entry e sampled on the host's pressures: each march's path taken at
// once.
void sample_face(const PassArrays& a, Plan& p, int32_t e) {
  FaceValue value(a, p, e, face_shares(a, p, e));
  Path path;
  march_face(
      a, p, e, HostPressureCounts{a.search.pres}, [&](int64_t) -> Path& { return path; },
      [&](const Path& marched, int64_t k) { value.take(marched, k); });
  value.finish();
}

// List entry e valued from the paths its marches stored and the shares
// taken with them.
void value_face(const PassArrays& a, Plan& p, int32_t e) {
  FaceValue value(a, p, e, p.shares[e]);
  for (int64_t k = p.sample_start[e]; k < p.sample_start[e + 1]; ++k) value.take(p.paths[k], k);
  value.finish();
}

// The marches before the pressures: the cells they visited fetched, then
// checked. False when a cell of code 1 holds no number (the marches
// assumed every one a candidate) and the entries' shadow flags are back as
// they were before.
bool march_then_fetch(const PassArrays& a, Plan& p, int32_t entries, const PressureFetch& fetch) {
  int32_t* flags = a.search.fblock;
  p.flags.assign(flags, flags + entries);
  const int64_t samples = p.sample_start[entries];
  if (static_cast<int64_t>(p.paths.size()) < samples) p.paths.resize(static_cast<size_t>(samples));
  p.shares.resize(static_cast<size_t>(entries));
#pragma omp parallel for schedule(dynamic, 64) if (entries > kMinParallelEntries)
  for (int32_t e = 0; e < entries; ++e) {
    get_face_part_(a.list[e], p.part[e]);
    p.shares[e] = face_shares(a, p, e);
    march_face(
        a, p, e, PressureUnknown{}, [&](int64_t k) -> Path& { return p.paths[k]; },
        [](const Path&, int64_t) {});
  }
  p.fetched.clear();
  for (int64_t k = 0; k < samples; ++k)
    for (int32_t q = 0; q < p.paths[k].count; ++q)
      p.fetched.push_back(static_cast<int32_t>(p.paths[k].cell[q]));
  fetch.cells(p.fetched.data(), static_cast<int64_t>(p.fetched.size()));
  const HostPressureCounts counts{a.search.pres};
  for (int64_t k = 0; k < samples; ++k) {
    const Path& path = p.paths[k];
    for (int32_t q = 0; q < (path.open ? path.count - 1 : path.count); ++q)
      if (!counts(path.cell[q])) {
        std::copy(p.flags.begin(), p.flags.end(), flags);
        return false;
      }
  }
  return true;
}

PassArrays pass_arrays(const Grid& g, bool rebuild) {
  PassArrays a;
  SearchArrays& s = a.search;
  s.grid = g;
  s.hmin = std::min({g.size[0], g.size[1], g.size[2]});
  s.block = db_view(slot::ip_cfd_block).data();
  s.pres = db_view(slot::ip_cfd_pres).data();
  if (db_view(slot::ip_cfd_ptr).size() > g.n && db_view(slot::ip_cfd_buk).size() > 0) {
    s.ptr = db_view(slot::ip_cfd_ptr).data();
    s.buk = db_view(slot::ip_cfd_buk).data();
  }
  s.fblock = db_view(slot::ip_cfd_fblock).data();
  s.face1 = db_view(slot::ip_face_1).data();
  s.norm = db_view(slot::ip_face_norm).data();
  s.ext = db_view(slot::ip_face_ext).data();
  s.coord = db_view(slot::ip_node_coord).data();
  s.tunnel = db_at(slot::ip_cfd_idata, idata::kWindTunnelCurve) != 0;
  a.list = db_view(slot::ip_cfd_face).data();
  a.area = db_view(slot::ip_face_area).data();
  a.centre = db_view(slot::ip_face_center).data();
  a.velo = db_view(slot::ip_node_velo).data();
  a.psmooth = db_view(slot::ip_cfd_psmooth).data();
  a.p0 = db_at(slot::ip_cfd_rdata, rdata::kAmbientPressure);
  a.tau = db_at(slot::ip_cfd_rdata, rdata::kGasStepSize);
  a.volume = g.volume();
  // With a powder-burn material every face is sampled once.
  const bool by_size = db_at(slot::ip_cfd_idata, idata::kGeometryUpdateInterval) != 0 &&
                       ig(kPowderBurnPresent) != 1;
  a.samples_per_side = by_size ? 0 : 1;
  a.rebuild = rebuild;
  return a;
}

// The gas cells that take released powder gas.
struct GasCells {
  float* dens;
  float* ohm;
  float* velo;
  float* covolume;
  float* ebuf;
};

// Released gas of density dm_v and energy density de_v mixed into cell c:
// gamma - 1, velocity and covolume by the shares of the old and the new
// density. Returns the new density.
float mix_released_gas(const GasCells& q, int64_t c, double dm_v, double de_v, bool released,
                       float gm1, float b) {
  const float rho_old = q.dens[c];
  const float rho_new = static_cast<float>(rho_old + dm_v);
  const double share = released ? double(rho_old) / double(rho_new) : 1.0;
  q.dens[c] = rho_new;
  q.ebuf[c] += static_cast<float>(de_v);
  q.ohm[c] = static_cast<float>(share * q.ohm[c] + (1.0 - share) * gm1);
  for (int d = 0; d < 3; ++d) q.velo[4 * c + d] = static_cast<float>(share * q.velo[4 * c + d]);
  q.covolume[c] = static_cast<float>(share * q.covolume[c] + (1.0 - share) * b);
  return rho_new;
}

// The cell that takes the gas waiting at point x: the cell holding it, or
// else the nearest of its neighbours the structure does not block (code
// below 2); -1 when there is none.
int64_t release_cell(const SearchArrays& s, const double* x) {
  const Grid& g = s.grid;
  int64_t index[3];
  for (int a = 0; a < 3; ++a) {
    const double i = std::floor((x[a] - double(g.lower[a])) / double(g.size[a])) + 1.0;
    index[a] = static_cast<int64_t>(std::clamp(i, 1.0, double(g.count(a))));
  }
  int64_t best = -1;
  double nearest = 0.0;
  for (int64_t k = index[2] - 1; k <= index[2] + 1; ++k)
    for (int64_t j = index[1] - 1; j <= index[1] + 1; ++j)
      for (int64_t i = index[0] - 1; i <= index[0] + 1; ++i) {
        if (i < 1 || j < 1 || k < 1 || i > g.nx || j > g.ny || k > g.nz) continue;
        const int64_t c = g.at(i, j, k);
        if (s.block[c] >= kCodeBlocked) continue;
        const double d[3] = {g.centre(0, i) - x[0], g.centre(1, j) - x[1], g.centre(2, k) - x[2]};
        const double r = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (best < 0 || r < nearest) best = c, nearest = r;
      }
  const int64_t own = g.at(index[0], index[1], index[2]);
  return s.block[own] < kCodeBlocked ? own : best;
}

// Gas waiting on a face that no standing element holds any more (the last
// elements of a grain that burnt out): it enters the cell holding the face
// centre whole, or the nearest open cell around it.
void release_burnt_face(const PassArrays& a, const GasCells& q, int32_t f) {
  float dm = 0.0f, de = 0.0f, gm1 = 0.0f, b = 0.0f;
  slowburn_mass_and_energy_increment_cfd_(f, dm, de, gm1, b, a.tau);
  if (dm == 0.0f || !slowburn_face_burnt_out_cfd_(f)) return;
  const int32_t* corners = a.search.face1 + 6LL * (f - 1);
  const int count = corners[3] != 0 ? 4 : 3;
  double x[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) x[d] += a.search.coord[3LL * (corners[k] - 1) + d] / count;
  const int64_t c = release_cell(a.search, x);
  if (c < 0) return;
  mix_released_gas(q, c, double(dm) / a.volume, double(de) / a.volume, dm > 0.0f, gm1, b);
  slowburn_reduce_rface_(f, 1.0);
}

// The face work of the samples into the energy buffer, and with powder
// grains the gas they released mixed into the sampled cells, face after face
// in list order: the cell's density, gamma - 1, velocity and covolume take
// the released gas; the face learns the gas state in front of it and keeps
// what could not be placed. A face no standing element holds releases into
// the cell holding it.
void buffer_work_and_powder_gas(const PassArrays& a, const Plan& p, int32_t entries) {
  float* ebuf = db_view(slot::ip_cfd_ebuf).data();
  if (ig(kPowderBurnPresent) != 1) {
    for (int64_t k = 0; k < p.sample_start[entries]; ++k)
      if (const Sample& s = p.samples[k]; s.cell >= 0) ebuf[s.cell] += static_cast<float>(s.work);
    return;
  }
  const int64_t cells = a.search.grid.n;
  const GasCells q{db_view(slot::ip_cfd_densg).data(), db_view(slot::ip_cfd_ohm).data(),
                   db_view(slot::ip_cfd_velo).data(),
                   db_view(slot::ip_cfd_prop).data() + cells * (prop::kCovolume - 1), ebuf};
  const float* velo = q.velo;
  const float* enrg = db_view(slot::ip_cfd_enrg).data();
  for (int32_t e = 0; e < entries; ++e) {
    const int64_t first = p.sample_start[e], count = p.sample_start[e + 1] - first;
    const int32_t f = a.list[e];
    if (count == 0) {
      release_burnt_face(a, q, f);
      continue;
    }
    float dm = 0.0f, de = 0.0f, gm1 = 0.0f, b = 0.0f;
    slowburn_mass_and_energy_increment_cfd_(f, dm, de, gm1, b, a.tau);
    const double dm_v = double(dm) / a.volume, de_v = double(de) / a.volume;
    const double w = 1.0 / double(count);  // sample area over face area
    double sum_w = 0.0, sum_rho = 0.0, sum_enrg = 0.0, sum_v[3] = {0.0, 0.0, 0.0};
    for (int64_t k = first; k < first + count; ++k) {
      const Sample& s = p.samples[k];
      if (s.cell < 0) continue;
      const int64_t c = s.cell;
      ebuf[c] += static_cast<float>(s.work);
      const float rho_new = mix_released_gas(q, c, w * dm_v, w * de_v, dm > 0.0f, gm1, b);
      sum_w += w;
      sum_rho += w * rho_new;
      sum_enrg += w * enrg[c];
      for (int d = 0; d < 3; ++d) sum_v[d] += w * velo[4 * c + d];
    }
    if (sum_w <= 0.0) continue;
    const double* n = a.search.norm + 3LL * (f - 1);
    double vf[3], u[3];
    face_velocity(a, f, vf);
    for (int d = 0; d < 3; ++d) u[d] = sum_v[d] / sum_w - vf[d];
    const double un = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
    for (int d = 0; d < 3; ++d) u[d] -= un * n[d];
    slowburn_set_face_temp_and_vtang_cfd_(f, a.psmooth[2LL * (f - 1)],
                                          std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]),
                                          static_cast<float>(sum_enrg), static_cast<float>(sum_rho));
    slowburn_reduce_rface_(f, sum_w);
  }
}

// Steps 2 to 5: the face values of a gas step and the face work.
void face_pressures(Plan& p, int32_t entries, const PressureFetch* fetch) {
  const Grid g = domain_grid();
  // Two values for every face of the model (the face table as the set-up
  // knew it).
  const int64_t faces = std::min<int64_t>(ig(kFaceCount), db_view(slot::ip_cfd_psmooth).size() / 2);
  std::fill_n(db_view(slot::ip_cfd_psmooth).data(), 2 * faces, 0.0f);
  int32_t& countdown = db_at(slot::ip_cfd_idata, idata::kFsiRebuildCountdown);
  const int32_t interval = db_at(slot::ip_cfd_idata, idata::kFsiRebuildInterval);
  bool rebuild = false;
  if (interval != 0 && --countdown == 0) {
    rebuild = db_view(slot::ip_cfd_ptr).size() > g.n;
    if (rebuild) rebuild_buckets(g);
    countdown = interval;
  }
  const PassArrays a = pass_arrays(g, rebuild);
#pragma omp parallel for schedule(static) if (entries > kMinParallelEntries)
  for (int32_t e = 0; e < entries; ++e) p.per_direction[e] = samples_per_direction(a, e);
  for (int32_t e = 0; e < entries; ++e) {
    const int32_t type = a.search.face1[6LL * (a.list[e] - 1) + 4];
    p.sample_start[e + 1] = p.sample_start[e] + sample_count(type, p.per_direction[e]);
  }
  const auto samples = static_cast<size_t>(p.sample_start[entries]);
  if (p.samples.size() < samples) p.samples.resize(samples);
  // Cell numbers the fetch can name.
  const bool fetched = fetch != nullptr && g.n <= std::numeric_limits<int32_t>::max();
  // The marches' paths stand for the pressures they need only when every
  // cell of code 1 among them holds a number; else the whole field comes.
  const bool paths = fetched && march_then_fetch(a, p, entries, *fetch);
  if (fetch != nullptr && !paths) fetch->whole();
  if (paths) {
    // Light work a face: static shares.
#pragma omp parallel for schedule(static) if (entries > kMinParallelEntries)
    for (int32_t e = 0; e < entries; ++e) value_face(a, p, e);
  } else {
#pragma omp parallel for schedule(dynamic, 64) if (entries > kMinParallelEntries)
    for (int32_t e = 0; e < entries; ++e) {
      get_face_part_(a.list[e], p.part[e]);
      sample_face(a, p, e);
    }
  }
  buffer_work_and_powder_gas(a, p, entries);
  smooth_face_pressures(a.psmooth, static_cast<int32_t>(faces),
                        db_at(slot::ip_cfd_idata, idata::kSmoothingPasses),
                        db_view(slot::ip_face_neigh).data(), a.search.ext, a.search.norm);
}

// The external-load slice of the contact pressures, or null.
float* load_pressure_slice() {
  const int64_t n = ig(kNodeCount), first = int64_t{ig(kContactCount)} * n;
  auto view = db_view(slot::ip_cont_pressure);
  return view.size() >= first + n ? view.data() + first : nullptr;
}

// Step 6: the face values as loads, in every call.
void apply_loads(Plan& p, int32_t entries) {
  const int32_t parts = ig(kPartCount);
  double* part_rdata = db_view(slot::ip_part_rdata).data();
  for (int32_t q = 0; q < parts; ++q)
    std::fill_n(part_rdata + int64_t{kPartWords} * q + kPartForce - 1, 3, 0.0);
  const float* psmooth = db_view(slot::ip_cfd_psmooth).data();
  const double* area = db_view(slot::ip_face_area).data();
  const double* norm = db_view(slot::ip_face_norm).data();
  float* face_pressure = db_view(slot::ip_face_pressure).data();
#pragma omp parallel for schedule(static) if (entries > kMinParallelEntries)
  for (int32_t e = 0; e < entries; ++e) {
    const int32_t f = p.face[e];
    const float value = psmooth[2LL * (f - 1)];
    p.loaded[e] = value != 0.0f;
    if (!p.loaded[e]) continue;
    face_pressure[f - 1] += value;
    const double force = -double(value) * area[f - 1];
    const double* n = norm + 3LL * (f - 1);
    for (int64_t s = p.start[e]; s < p.start[e + 1]; ++s) {
      const double w = p.slot_weight[s] * force;
      for (int d = 0; d < 3; ++d) p.slot_load[4 * s + d] = w * n[d];
      p.slot_load[4 * s + 3] = w;
    }
  }
  double* nodal = db_view(slot::ip_node_cfd_force).data();
  float* slice = load_pressure_slice();
  const int64_t used = static_cast<int64_t>(p.used_nodes.size());
#pragma omp parallel for schedule(static) if (used > kMinParallelEntries)
  for (int64_t u = 0; u < used; ++u) {
    const int64_t node = p.used_nodes[u] - 1;
    for (int64_t k = p.used_start[u]; k < p.used_start[u + 1]; ++k) {
      const int64_t s = p.node_slots[k];
      if (!p.loaded[p.slot_entry[s]]) continue;
      for (int d = 0; d < 3; ++d) nodal[3 * node + d] += p.slot_load[4 * s + d];
      if (slice != nullptr) slice[node] = static_cast<float>(slice[node] - p.slot_load[4 * s + 3]);
    }
  }
  for (int32_t e = 0; e < entries; ++e) {
    if (!p.loaded[e] || p.part[e] < 1) continue;
    const int32_t f = p.face[e];
    const double force = -double(psmooth[2LL * (f - 1)]) * area[f - 1];
    double* target = part_rdata + int64_t{kPartWords} * (p.part[e] - 1) + kPartForce - 1;
    for (int d = 0; d < 3; ++d) target[d] += force * norm[3LL * (f - 1) + d];
  }
}

}  // namespace
}  // namespace cfd::face_loads

int64_t cfd::face_loads::fetched_cells() {
  return static_cast<int64_t>(plan().fetched.size());
}

void cfd_apply_pressure_() {
  cfd::face_loads::apply_pressure(nullptr);
}

void cfd::face_loads::apply_pressure(const PressureFetch* fetch) {
  auto force = db_view(slot::ip_node_cfd_force);
  const int64_t n = force.size();
#pragma omp parallel for schedule(static) if (n > 65536)
  for (int64_t k = 0; k < n; ++k) force[k] = 0.0;
  const auto count = static_cast<int32_t>(std::min<int64_t>(
      db_at(slot::ip_cfd_idata, idata::kCoupledFaceCount), db_view(slot::ip_cfd_face).size()));
  const int32_t entries = std::max(count, 0);
  if (entries == 0) return;
  Plan& p = plan();
  const int32_t* list = db_view(slot::ip_cfd_face).data();
  const int32_t* face1 = db_view(slot::ip_face_1).data();
  if (!plan_current(p, entries, list, face1)) build_plan(p, entries, list, face1);
  if (db_at(slot::ip_cfd_idata, idata::kGasStepped) == 1) face_pressures(p, entries, fetch);
  apply_loads(p, entries);
}
