// PARTICLE_SPH_JET_LSC: an SPH sub-domain tracked as a sheet, the
// parallelogram from x_1 towards x_2 and x_3 with half thickness w. Every
// cycle its particles are binned bilinearly onto a grid of nodes in the
// plane; where the particles of a node drift away from the mid-plane, their
// velocity along the unit normal is damped. The accumulated correction goes
// to "particle_sph_jet_lsc.out".
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ascii_headers.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "numerics.h"
#include "particles/output/particle_sph_jet.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"
#include "particles_entry.h"
#include "units.h"
#include "units_system.h"

namespace pdomain {
namespace {

// init_particle_sph_jet_lsc_ opens this unit and particle_sph_jet_lsc_step_ appends its rows to
// it, so both have to use the same number.
constexpr int kUnitSheet = 157;
constexpr int32_t kCommandTitleChars = 80;
// Grid nodes per edge at most: keeps the grid of a very fine sheet in
// memory (4 values per node).
constexpr double kMaxNodesPerEdge = 10000.0;

// Geometry rebuilt from the record in every cycle: a and b are the edge directions with lengths la
// and lb, c is the normal, and dx and dy are the node spacings along a and b.
struct Sheet {
  double x1[3], a[3], b[3], c[3], la, lb, w, dx, dy;
};

// Needs nx and ny of at least 2, since the spacings divide by nx - 1 and ny - 1;
// particle_sph_jet_lsc_1_ tests this before the call.
Sheet sheet_of(const float* rjet, int32_t nx, int32_t ny) {
  Sheet s{};
  for (int k = 0; k < 3; ++k) {
    s.x1[k] = rjet[jet::kX1 - 1 + k];
    s.a[k] = double{rjet[jet::kX2 - 1 + k]} - s.x1[k];
    s.b[k] = double{rjet[jet::kX3 - 1 + k]} - s.x1[k];
  }
  normalize_(s.a, s.la);
  normalize_(s.b, s.lb);
  // Swapping x_2 and x_3 turns c round, which flips the sign of both offset and normal velocity,
  // so the drift test on their common sign is unaffected.
  s.c[0] = s.a[1] * s.b[2] - s.a[2] * s.b[1];
  s.c[1] = s.a[2] * s.b[0] - s.a[0] * s.b[2];
  s.c[2] = s.a[0] * s.b[1] - s.a[1] * s.b[0];
  // The unit normal: with edges at an angle other than 90 degrees a × b is
  // shorter than 1 and would scale every offset and correction.
  double lc = 0.0;
  normalize_(s.c, lc);
  s.w = rjet[jet::kHalfThickness - 1];
  // Nodes lie on both ends of an edge, so nx nodes span nx - 1 cells: an edge of 10 with 11 nodes
  // has a spacing of 1.
  s.dx = s.la / (nx - 1);
  s.dy = s.lb / (ny - 1);
  return s;
}

// Bilinear nodes and weights of a particle inside the sheet; false outside.
struct Cell {
  int64_t node[4];
  double weight[4], sc;
};

bool cell_of(const Sheet& s, const float* x, int32_t nx, int32_t ny, Cell& cell) {
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = double{x[k]} - s.x1[k];
  const double sa = d[0] * s.a[0] + d[1] * s.a[1] + d[2] * s.a[2];
  const double sb = d[0] * s.b[0] + d[1] * s.b[1] + d[2] * s.b[2];
  const double sc = d[0] * s.c[0] + d[1] * s.c[1] + d[2] * s.c[2];
  // Written as a negated condition so that a NaN coordinate also counts as outside. Particles
  // exactly on an edge are excluded, those exactly at the half thickness are included.
  if (!(sa > 0.0 && sa < s.la && sb > 0.0 && sb < s.lb && std::fabs(sc) <= s.w)) return false;
  // Fractional 1-based node positions: sa = 2.5 with dx = 1 gives fi = 3.5, hence i = 3 and fx =
  // 0.5.
  const double fi = sa / s.dx + 1.0, fj = sb / s.dy + 1.0;
  // Rounding in the division can lift fi to nx although sa is below la. The clamp keeps i + 1 a
  // valid node; fx is then 1 and the whole weight falls on the last one.
  const int32_t i = std::clamp(static_cast<int32_t>(std::floor(fi)), 1, nx - 1);
  const int32_t j = std::clamp(static_cast<int32_t>(std::floor(fj)), 1, ny - 1);
  const double fx = fi - i, fy = fj - j;
  // Turns 1-based node numbers into a 0-based index with i running fastest: with nx = 11, node (3,
  // 2) is 2 + 11 = 13.
  auto node = [&](int32_t ii, int32_t jj) { return (ii - 1) + int64_t{nx} * (jj - 1); };
  cell.node[0] = node(i, j);
  cell.node[1] = node(i + 1, j);
  cell.node[2] = node(i, j + 1);
  cell.node[3] = node(i + 1, j + 1);
  // The four weights add up to 1, so a particle counts once in total: fx = 0.25 and fy = 0.5 give
  // 0.375, 0.125, 0.375 and 0.125.
  cell.weight[0] = (1.0 - fx) * (1.0 - fy);
  cell.weight[1] = fx * (1.0 - fy);
  cell.weight[2] = (1.0 - fx) * fy;
  cell.weight[3] = fx * fy;
  cell.sc = sc;
  return true;
}

}  // namespace

int32_t jet_sheet_nodes(double length, double volume) {
  const double q = length / std::cbrt(volume);
  // A zero volume makes q infinite, or NaN for a zero length. Both must be caught here, because
  // clamp would let a NaN through to the integer conversion.
  if (!std::isfinite(q)) return 2;
  // The clamp precedes the conversion so that a huge quotient stays in integer range. Length 11
  // and volume 8 give 5.5 and therefore 5 nodes.
  return static_cast<int32_t>(std::clamp(std::floor(q), 2.0, kMaxNodesPerEdge));
}

// Works in three passes: particles are summed onto the nodes, the sums become means and a velocity
// correction, and the correction is interpolated back to the particles. Velocities change only in
// the last pass, so the result at the nodes does not depend on particles already corrected. The
// grid must hold 4 nx ny values: weight, offset, normal velocity, correction.
void particle_sph_jet_lsc_1_(const int32_t* ijet, float* rjet, const float* coord, float* velo,
                             const int32_t* leak, float* grid, int32_t nx, int32_t ny, double dt) {
  if (ijet[jet::kEntry - 1] == 0 || grid == nullptr || nx < 2 || ny < 2) return;
  const Sheet s = sheet_of(rjet, nx, ny);
  // A zero damping time stands for 100 steps, which makes the factor 0.01. With dt = 2e-7 and tau
  // = 1e-6 it is 0.2.
  const double tau = rjet[jet::kDampingTime - 1] != 0.0f ? rjet[jet::kDampingTime - 1] : 100.0 * dt;
  // At most the whole normal velocity: a step longer than the damping time
  // must not reverse it.
  const double factor = tau > 0.0 ? std::min(dt / tau, 1.0) : 1.0;
  const int64_t nodes = int64_t{nx} * ny;
  std::fill(grid, grid + 4 * nodes, 0.0f);
  const int32_t first = ijet[jet::kFirst - 1], last = ijet[jet::kLast - 1];
  auto normal_velocity = [&](int32_t i) {
    const float* v = velo + 4 * int64_t{i - 1};
    return v[0] * s.c[0] + v[1] * s.c[1] + v[2] * s.c[2];
  };
  Cell cell{};
  for (int32_t i = first; i <= last; ++i) {
    // The last pass repeats this test on unchanged coordinates, so exactly the particles that fed
    // the nodes are corrected.
    if (leak[i - 1] == 1 || !cell_of(s, coord + 4 * int64_t{i - 1}, nx, ny, cell)) continue;
    const double vn = normal_velocity(i);
    for (int q = 0; q < 4; ++q) {
      float* g = grid + 4 * cell.node[q];
      g[0] = static_cast<float>(g[0] + cell.weight[q]);
      g[1] = static_cast<float>(g[1] + cell.weight[q] * cell.sc);
      g[2] = static_cast<float>(g[2] + cell.weight[q] * vn);
    }
  }
  for (int64_t k = 0; k < nodes; ++k) {
    float* g = grid + 4 * k;
    // The floor avoids 0/0 at a node without particles; its sums are zero, so its correction is
    // zero too.
    const double w = std::max(double{g[0]}, 1e-20);
    g[1] = static_cast<float>(g[1] / w);
    g[2] = static_cast<float>(g[2] / w);
    // Only motion away from the mid-plane is damped. Offset 0.2 and velocity 3 with factor 0.1
    // give a correction of -0.3; velocity -3 leads back to the plane and gives 0.
    const bool drifting = (g[1] > 0.0f && g[2] > 0.0f) || (g[1] < 0.0f && g[2] < 0.0f);
    g[3] = drifting ? static_cast<float>(-double{g[2]} * factor) : 0.0f;
  }
  double correction = rjet[jet::kCorrection - 1];
  for (int32_t i = first; i <= last; ++i) {
    if (leak[i - 1] == 1 || !cell_of(s, coord + 4 * int64_t{i - 1}, nx, ny, cell)) continue;
    double dv = 0.0;
    for (int q = 0; q < 4; ++q) dv += cell.weight[q] * grid[4 * cell.node[q] + 3];
    float* v = velo + 4 * int64_t{i - 1};
    // The magnitude is summed, so corrections on opposite sides of the sheet add up instead of
    // cancelling.
    correction += std::fabs(dv) * v[3];
    for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(v[k] + dv * s.c[k]);
  }
  rjet[jet::kCorrection - 1] = static_cast<float>(correction);
}

// The damping runs before the row is written, so the row already contains this cycle's share of
// the correction.
void particle_sph_jet_lsc_step_() {
  const int32_t* ijet = db_view(slot::ip_pdomain_ijet).data();
  float* rjet = db_view(slot::ip_pdomain_rjet).data();
  if (ijet == nullptr || rjet == nullptr) return;
  particle_sph_jet_lsc_1_(
      ijet, rjet, db_view(slot::ip_pdomain_coord).data(), db_view(slot::ip_pdomain_velo).data(),
      db_view(slot::ip_pdomain_leak).data(), db_view(slot::ip_pdomain_gjet).data(),
      ijet[jet::kNx - 1], ijet[jet::kNy - 1], rg(kTimeStep));
  const double t = rg(kCurrentTime);
  const bool due = output_files_on() && rg(kAsciiAccumulator) >= rg(kAsciiInterval);
  if (due || t == rg(kStartTime))
    unit_write_line(kUnitSheet,
                    fortran_format("(2e13.3)", {t, double{rjet[jet::kCorrection - 1]}}));
}

}  // namespace pdomain

// Fills the record the cycles read, so both record arrays must exist beforehand. grid_count
// returns the number of nodes, not of values; the cycle uses four values per node.
void init_particle_sph_jet_lsc_(int32_t& grid_count) {
  using namespace pdomain;
  constexpr int32_t kw = kKeywordParticleSphJetLsc;
  int32_t* ijet = db_view(slot::ip_pdomain_ijet).data();
  float* rjet = db_view(slot::ip_pdomain_rjet).data();
  auto real = [&](int32_t j) { return command_record_real(kw, 1, j); };
  for (int32_t k = 0; k < 3; ++k) {
    rjet[jet::kX1 - 1 + k] = static_cast<float>(real(1 + k));
    rjet[jet::kX2 - 1 + k] = static_cast<float>(real(9 + k));
    rjet[jet::kX3 - 1 + k] = static_cast<float>(real(12 + k));
  }
  rjet[jet::kHalfThickness - 1] = static_cast<float>(real(4));
  // A zero xi becomes 1, which also keeps the division below defined. A larger xi shortens the
  // damping time: 2 halves it.
  const double xi = real(5) == 0.0 ? 1.0 : real(5);
  rjet[jet::kSheetGain - 1] = static_cast<float>(xi);
  rjet[jet::kDampingTime - 1] =
      static_cast<float>(1e-6 * rg(kModelScaleFactorFirst + kQuantityTime - 1) / xi);
  const std::string title = command_title_(kw, 1, kCommandTitleChars);
  const int32_t id = command_record_integer(kw, 1, 1);
  const auto ipart = db_view(slot::ip_pdomain_ipart);
  // Limits the search to the whole ten-word entries present: an array of 35 words allows at most
  // 3.
  const int32_t entries =
      std::min<int32_t>(ig(kParticleSubdomainCount), static_cast<int32_t>(ipart.size() / 10));
  const JetSubdomain s =
      id != 0 && ipart.size() > 0 ? jet_find_subdomain(ipart.data(), entries, id) : JetSubdomain{};
  ijet[jet::kEntry - 1] = s.entry;
  ijet[jet::kFirst - 1] = s.first;
  ijet[jet::kLast - 1] = s.last;
  // Without a sub-domain there is no first particle to look up; the zero volume then yields 2
  // nodes per edge.
  const double volume = s.entry == 0
                            ? 0.0
                            : jet_particle_volume(db_view(slot::ip_pdomain_idata).data(),
                                                  db_view(slot::ip_pdomain_isph).data(),
                                                  db_view(slot::ip_pdomain_velo).data(),
                                                  db_view(slot::ip_mat_parm).data(), s.first);
  rjet[jet::kSheetVolume - 1] = static_cast<float>(volume);
  double la = 0.0, lb = 0.0;
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    // The edges are taken from the stored 32-bit words, so the node counts rest on the same
    // rounded points as the geometry of each cycle.
    a[k] = double{rjet[jet::kX2 - 1 + k]} - rjet[jet::kX1 - 1 + k];
    b[k] = double{rjet[jet::kX3 - 1 + k]} - rjet[jet::kX1 - 1 + k];
  }
  normalize_(a, la);
  normalize_(b, lb);
  const double v = rjet[jet::kSheetVolume - 1];
  const int32_t nx = jet_sheet_nodes(la, v), ny = jet_sheet_nodes(lb, v);
  ijet[jet::kNx - 1] = nx;
  ijet[jet::kNy - 1] = ny;
  // With at most 10000 nodes per edge the product reaches 1e8, which fits in 32 bits.
  grid_count = nx * ny;
  // The entry word is already 0 at this point, which makes particle_sph_jet_lsc_1_ return without
  // touching a velocity.
  if (s.entry == 0) {
    const bool titled = title != "-no title-";
    error1_(kw, 1, titled ? 2 : 1, 1, kMsgInvalidSubDomainId, 1, id, 0, 0);
  }
  if (output_files_on()) {
    const std::string name = file_name_slot(kSlotParticleSphJetLsc);
    if (!unit_open(kUnitSheet, name, UnitMode::kWrite)) {
      list_write(kUnitScreen, "ASCII result file:", name);
      ig(kMessageKeywordId) = 0;
      error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
    }
    write_unit_system_out_(kUnitSheet);
  }
  write_iinfo_("[ PARTICLE SPH JET LSC ]", 0, kInfoLabelWidth, 0);
  write_blank_();
  label_c("TITLE", title);
  label_i("Sub-domain ID", id);
  for (auto [label, word] :
       {std::pair{"x_1", jet::kX1}, std::pair{"x_2", jet::kX2}, std::pair{"x_3", jet::kX3}}) {
    // word is 1-based, so the point starts at index word - 1: x_3 at word 7 occupies indices 6 to
    // 8.
    const std::array<double, 3> x = {rjet[word - 1], rjet[word], rjet[word + 1]};
    write_rlist_(info_label(std::string("  ") + label), x, kInfoLabelWidth, 3);
  }
  label_r("w", rjet[jet::kHalfThickness - 1]);
  label_r("xi", rjet[jet::kSheetGain - 1]);
  label_i("nx", nx);
  label_i("ny", ny);
  write_blank_();
}
