// Radiation between the exterior faces of an entity and to the environment
// (LOAD_THERMAL_RADIATION): the face lists and the pairs of faces that see
// each other, set up at the model build and renewed at the update interval,
// and the exchange of every heat step.
//
// Each face emits sigma eps A ((T + T0)^4 - (Tenv + T0)^4) over the step;
// its partners take shares f_sk = cos_s cos_k A_k / max(pi r^2, A_s, A_k),
// normalised when they sum above 1, absorb eps_k of their share and reflect
// the rest, which their own face emits again; the remainder leaves to the
// environment. The heat of a face warms or cools its whole element.
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "shadow_test.h"
#include "text.h"
#include "thermal/heat_loads.h"
#include "thermal/thermal_internal.h"
#include "units_system.h"

namespace {

// Face loops below this many faces (or pairs) run on the calling thread: a
// parallel region costs more than such a loop, most of all on a busy machine.
constexpr int32_t kParallelFaces = 1024;

constexpr int32_t kKeyword = kKeywordLoadThermalRadiation;
constexpr int64_t kRecordWords = 100;
constexpr int64_t kEntryWords = 10;
// Stands for "no limit" in both the cut-off distance and the update interval. Set-up stores it
// when the card holds 0, and partners_in_grid compares against it to decide whether a
// neighbourhood query is worthwhile.
constexpr double kNoLimit = 1e20;
constexpr int32_t kDefaultMaximumPairs = 1000000;
constexpr int kEmissivity = 75;  // material word 76

// Commands count from 1 and words from 0, while the table position counts from 1: command 2, word
// 3 lies at 100 * 1 + 3 + 1 = 104. The reference returned is writable, and set-up fills the
// records through it.
int32_t& iword(int32_t k, int w) {
  return db_at(slot::ip_radiation_idata, kRecordWords * (k - 1) + w + 1);
}
double& rword(int32_t k, int w) {
  return db_at(slot::ip_radiation_rdata, kRecordWords * (k - 1) + w + 1);
}
// Position s runs through the stacked lists of all commands, not from 1 within each command.
// entry1 addresses the emitters and entry2 the receivers, with the same ten-word layout.
int32_t& entry1(int32_t s, int w) {
  return db_at(slot::ip_radiation_list1, kEntryWords * (s - 1) + w + 1);
}
int32_t& entry2(int32_t s, int w) {
  return db_at(slot::ip_radiation_list2, kEntryWords * (s - 1) + w + 1);
}

// Points at three consecutive coordinates; face 3 starts at position 7.
const double* centre(int32_t f) {
  return &db_at(slot::ip_face_center, 3LL * (f - 1) + 1);
}
const double* normal(int32_t f) {
  return &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1);
}
double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Whether face f (its first three corners, and corners 1, 3, 4 of a
// quadrilateral) crosses the line through `origin` along `direction`.
bool face_blocks(int32_t f, const double* origin, const double* direction) {
  // A face occupies six integers, of which the first four are its corners.
  const int32_t* corner = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
  auto x = [](int32_t node) { return &db_at(slot::ip_node_coord, 3LL * (node - 1) + 1); };
  int32_t hit = 0;
  double unused = 0.0;
  // The distance limits are left to the caller: this only answers whether the line meets the
  // triangle, and hides restricts which faces are put to it.
  shadow_parloc_tri_(x(corner[0]), x(corner[1]), x(corner[2]), origin, direction, hit, 0, unused);
  // The second triangle is tried only when the first was missed and the face really has four
  // corners. A fourth corner of 0, or one that repeats the third, marks a triangle.
  if (hit == 0 && corner[3] != 0 && corner[3] != corner[2])
    shadow_parloc_tri_(x(corner[0]), x(corner[2]), x(corner[3]), origin, direction, hit, 0, unused);
  return hit != 0;
}

// Largest distance from the centre of face f to its corners.
double face_reach(int32_t f) {
  const int32_t* corner = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
  const double* c = centre(f);
  double r = 0.0;
  for (int j = 0; j < 4; ++j) {
    // An absent corner is stored as 0 and has no coordinates to read.
    if (corner[j] == 0) continue;
    const double* x = &db_at(slot::ip_node_coord, 3LL * (corner[j] - 1) + 1);
    r = std::max(r, std::hypot(x[0] - c[0], x[1] - c[1], x[2] - c[2]));
  }
  return r;
}

// Candidate partner k of emitter face fs: opposed normals, ahead of the
// emitter, within the cut-off. Returns the distance (negative when not).
double candidate(int32_t fs, int32_t fk, double cut_off, std::array<double, 3>& d) {
  // On success d holds the unit vector from emitter to partner. On rejection d may already have
  // been overwritten, so callers must look at the sign of the result before using it.
  if (fk == fs) return -1.0;
  const double *ns = normal(fs), *nk = normal(fk);
  // Written as a negated comparison so that a NaN from a degenerate normal is rejected as well;
  // the tests below follow the same form.
  if (!(dot(ns, nk) < 0.0)) return -1.0;
  const double *cs = centre(fs), *ck = centre(fk);
  const double dx[3] = {ck[0] - cs[0], ck[1] - cs[1], ck[2] - cs[2]};
  const double r = std::sqrt(dot(dx, dx));
  // Coincident centres give no direction, and the division below would produce NaN.
  if (r == 0.0) return -1.0;
  for (int i = 0; i < 3; ++i) d[i] = dx[i] / r;
  // A partner exactly in the emitter's plane still passes here. Whether the partner faces back
  // towards the emitter is not tested; radiation_ clamps both cosines at 0, so such a pair merely
  // carries a zero share.
  if (!(dot(ns, d.data()) >= 0.0) || !(r <= cut_off)) return -1.0;
  return r;
}

// Whether blocker face ff hides the line from emitter face fs along d of
// length r (ff is neither the emitter nor the partner).
bool hides(int32_t fs, int32_t ff, double r, const double* d) {
  // Both limits are judged by the blocker's centre, not by the point where the line crosses it:
  // the centre must be no farther than r from the emitter's centre and not behind its plane.
  // hidden_in_grid derives its search range from exactly these two conditions, so a change here
  // must be carried over there.
  const double *cs = centre(fs), *cf = centre(ff);
  const double dx[3] = {cf[0] - cs[0], cf[1] - cs[1], cf[2] - cs[2]};
  if (!(std::sqrt(dot(dx, dx)) <= r) || !(dot(normal(fs), dx) >= 0.0)) return false;
  return face_blocks(ff, cs, d);
}

// Bucket grid of the receiver faces of one command by centre.
struct FaceGrid {
  // Lower corner, edge length of the cubic cells and number of cells per axis.
  double lo[3]{}, h = 1.0;
  int32_t n[3]{1, 1, 1};
  // Cell c owns items[start[c]] up to, but not including, items[start[c + 1]], so start has one
  // element more than there are cells. The items are positions in the whole receiver list, not
  // offsets within the command.
  std::vector<int32_t> start, items;  // receiver positions per cell
  double reach = 0.0;                 // largest face reach, widened for the tolerances

  // Clamped before the conversion: points far outside the grid (a large
  // cut-off) would overflow the integer.
  int32_t cell(int d, double x) const {
    // With four cells on an axis, a raw index of -7 becomes 0 and 9 becomes 3. A query box
    // reaching past the grid therefore still covers the border cells and loses no face.
    const double at = std::floor((x - lo[d]) / h);
    return static_cast<int32_t>(std::clamp(at, 0.0, static_cast<double>(n[d] - 1)));
  }
  // The first axis varies fastest: with 4 x 3 x 2 cells, cell (1, 2, 1) has index (1 * 3 + 2) * 4
  // + 1 = 21.
  int64_t index(int32_t i, int32_t j, int32_t k) const {
    return (int64_t{k} * n[1] + j) * n[0] + i;
  }
};

// Sizes the cells from the bounding box of the centres and the largest reach, then sorts the
// receivers into them by counting. The inner loops of the pair search depend on two results: cells
// at least twice the reach wide, and a cell count bounded by the face count.
FaceGrid build_grid(int32_t first, int32_t last) {
  FaceGrid g;
  const int32_t count = last - first + 1;
  // The grid of an empty range has no start array, so it must not be handed to visit_cells.
  if (count < 1) return g;
  double hi[3] = {-1e300, -1e300, -1e300};
  for (int d = 0; d < 3; ++d) g.lo[d] = 1e300;
  for (int32_t k = first; k <= last; ++k) {
    const int32_t f = entry2(k, radiation_entry::kFace);
    const double* c = centre(f);
    for (int d = 0; d < 3; ++d) {
      g.lo[d] = std::min(g.lo[d], c[d]);
      hi[d] = std::max(hi[d], c[d]);
    }
    g.reach = std::max(g.reach, face_reach(f));
  }
  g.reach = 1.01 * g.reach + 1e-12 * (1.0 + std::fabs(hi[0] - g.lo[0]) +
                                      std::fabs(hi[1] - g.lo[1]) + std::fabs(hi[2] - g.lo[2]));
  // Cells of about the face size, at most a few per face.
  double extent[3], volume = 1.0;
  // Serves as the smallest cell edge and also as the smallest box extent. Faces that all lie in
  // one plane have zero extent across it, which would otherwise make the volume, and the cell size
  // derived from it, zero.
  const double floor_size = std::max(2.0 * g.reach, 1e-30);
  for (int d = 0; d < 3; ++d) {
    extent[d] = std::max(hi[d] - g.lo[d], floor_size);
    volume *= extent[d];
  }
  // Aims at one face per cell: 1000 faces in a 10 x 10 x 10 box give an edge of 1, unless the
  // faces are so large that twice the reach exceeds it.
  g.h = std::max(floor_size, std::cbrt(volume / count));
  // Rounding up per axis can yield far more cells than faces in a long or flat box. Each turn
  // enlarges the edge by about the cube root of 2, roughly doubling the cell volume, until the
  // count fits; a single cell always fits, so the loop ends.
  for (;;) {
    int64_t cells = 1;
    for (int d = 0; d < 3; ++d) {
      g.n[d] = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(extent[d] / g.h)));
      cells *= g.n[d];
    }
    if (cells <= 4LL * count + 8) break;
    g.h *= 1.26;
  }
  const int64_t cells = int64_t{g.n[0]} * g.n[1] * g.n[2];
  // The extra element in front lets the counts be turned into start offsets in place.
  g.start.assign(static_cast<size_t>(cells) + 1, 0);
  std::vector<int64_t> at(static_cast<size_t>(count));
  for (int32_t k = first; k <= last; ++k) {
    const double* c = centre(entry2(k, radiation_entry::kFace));
    const int64_t i = g.index(g.cell(0, c[0]), g.cell(1, c[1]), g.cell(2, c[2]));
    at[static_cast<size_t>(k - first)] = i;
    // Counted one place to the right of the cell, so that the running sum below leaves the first
    // offset at 0.
    ++g.start[static_cast<size_t>(i) + 1];
  }
  // Cells holding 2, 0 and 1 faces become offsets 0, 2, 2, 3; the empty middle cell has equal
  // start and end.
  for (size_t i = 1; i < g.start.size(); ++i) g.start[i] += g.start[i - 1];
  g.items.resize(static_cast<size_t>(count));
  // A moving copy of the offsets gives the next free place in each cell, leaving start itself
  // intact. Since the receivers are placed in list order, they stay ascending within a cell.
  std::vector<int32_t> fill(g.start.begin(), g.start.end() - 1);
  for (int32_t k = first; k <= last; ++k)
    g.items[static_cast<size_t>(fill[static_cast<size_t>(at[static_cast<size_t>(k - first)])]++)] =
        k;
  return g;
}

// Receivers whose centres lie in the cells within `radius` of point p.
template <class Visit>
void visit_cells(const FaceGrid& g, const double* p, double radius, Visit visit) {
  // Covers the cells touched by a cube of half-width radius, so visitors also receive faces
  // farther away than radius and must apply their own exact test. A visitor that returns false
  // ends the whole visit, not just the current cell.
  int32_t a[3], b[3];
  for (int d = 0; d < 3; ++d) {
    a[d] = g.cell(d, p[d] - radius);
    b[d] = g.cell(d, p[d] + radius);
  }
  for (int32_t k = a[2]; k <= b[2]; ++k)
    for (int32_t j = a[1]; j <= b[1]; ++j)
      for (int32_t i = a[0]; i <= b[0]; ++i) {
        const int64_t c = g.index(i, j, k);
        for (int32_t q = g.start[static_cast<size_t>(c)]; q < g.start[static_cast<size_t>(c) + 1];
             ++q)
          if (!visit(g.items[static_cast<size_t>(q)])) return;
      }
}

struct Command {
  // Inclusive ranges of positions in the emitter and receiver lists; a last position below the
  // first means an empty range.
  int32_t e1, e2, r1, r2;
  double cut_off;
};
Command command_of(int32_t k) {
  return {iword(k, radiation_word::kEmitFirst), iword(k, radiation_word::kEmitLast),
          iword(k, radiation_word::kRecvFirst), iword(k, radiation_word::kRecvLast),
          rword(k, radiation_word::kCutOff)};
}

// Whether a blocker among the receivers hides the pair (emitter face fs,
// partner face fk at distance r along d), the blockers from the grid cells
// along the line.
bool hidden_in_grid(const FaceGrid& g, int32_t fs, int32_t fk, double r, const double* d,
                    std::vector<int32_t>& stamp, int32_t mark) {
  const double* cs = centre(fs);
  // A blocker's line crossing x = cs + lambda d lies within its reach of
  // its centre, which is within r of the emitter and ahead of its plane:
  // |lambda| <= r + reach, and lambda (n_s . d) >= -reach. Its centre lies
  // in the cells around the samples of that stretch of the line.
  const double length = r + g.reach;
  // Not negative for a pair that passed candidate.
  const double facing = dot(normal(fs), d);
  // With facing 0.5, reach 1 and r = 10, the stretch runs from max(-11, -2) = -2 to 11. When the
  // line lies in the emitter's plane, the plane gives no bound and the whole backward length has
  // to be searched.
  const double from = facing > 0.0 ? std::max(-length, -g.reach / facing) : -length;
  const double step = std::max(0.5 * g.h, 1e-300);
  // One sample more than the division needs, so the far end is reached despite rounding; the min
  // below holds surplus samples at that end.
  const int64_t samples = static_cast<int64_t>(std::ceil((length - from) / step)) + 1;
  bool blocked = false;
  for (int64_t i = 0; i <= samples && !blocked; ++i) {
    const double lambda = std::min(from + static_cast<double>(i) * step, length);
    const double p[3] = {cs[0] + lambda * d[0], cs[1] + lambda * d[1], cs[2] + lambda * d[2]};
    // Any crossing point is at most half a step from a sample, and the blocker's centre at most
    // one reach from the crossing. The sum of both is therefore the smallest radius that misses no
    // blocker.
    visit_cells(g, p, g.reach + 0.5 * step, [&](int32_t q) {
      // Neighbouring samples visit overlapping boxes. The stamp ensures that a receiver is put to
      // the costly triangle test no more than once per pair.
      if (stamp[static_cast<size_t>(q)] == mark) return true;
      stamp[static_cast<size_t>(q)] = mark;
      const int32_t ff = entry2(q, radiation_entry::kFace);
      // Neither end of the pair can block it; returning true moves on to the next receiver.
      if (ff == fs || ff == fk) return true;
      if (hides(fs, ff, r, d)) {
        blocked = true;
        return false;
      }
      return true;
    });
  }
  return blocked;
}

// The partners of emitter position s in receiver order, through the grid.
void partners_in_grid(const Command& c, const FaceGrid& g, int32_t s, std::vector<int32_t>& out,
                      std::vector<int32_t>& stamp, int32_t& mark) {
  // The result must equal that of radiation_partners_plain_ in both content and order, since the
  // grid only narrows down which receivers and blockers are tested.
  out.clear();
  const int32_t fs = entry1(s, radiation_entry::kFace);
  std::vector<int32_t> near;
  if (c.cut_off < kNoLimit) {
    // Yields a superset of the receivers within the cut-off; candidate below applies the exact
    // distance.
    visit_cells(g, centre(fs), c.cut_off, [&](int32_t q) {
      near.push_back(q);
      return true;
    });
    // The grid delivers receivers cell by cell. Sorting restores list order, which fixes the order
    // of the stored pairs and also which of them are dropped when the region is full.
    std::sort(near.begin(), near.end());
  } else {
    for (int32_t q = c.r1; q <= c.r2; ++q) near.push_back(q);
  }
  std::array<double, 3> d{};
  for (int32_t k : near) {
    const int32_t fk = entry2(k, radiation_entry::kFace);
    const double r = candidate(fs, fk, c.cut_off, d);
    if (r < 0.0) continue;
    // A new mark for every pair makes all earlier stamps stale at once, without refilling the
    // array for each pair.
    if (++mark == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      mark = 1;
    }
    if (!hidden_in_grid(g, fs, fk, r, d.data(), stamp, mark)) out.push_back(k);
  }
}

void note_dropped(int32_t k) {
  // The flag lives in the command record, so the warning appears once for the command however many
  // pairs are dropped, and is not repeated when a later update drops pairs again.
  int32_t& noted = iword(k, radiation_word::kDropNoted);
  if (noted != 0) return;
  noted = 1;
  write_tattention_(
      "Radiation pairs beyond the maximum coupling pair count are dropped in "
      "*LOAD_THERMAL_RADIATION",
      93);
  write_iattention_("  Command ID = ", iword(k, radiation_word::kId), 15, 10);
  write_iattention_("  Maximum coupling pair count = ", iword(k, radiation_word::kRegionLength), 32,
                    10);
  write_battention_();
}

double face_temperature(int32_t e, int32_t c, int32_t slot_t, int32_t local) {
  // An element whose material carries no temperature has none to read.
  if (slot_t == 0) return 0.0;
  std::array<int32_t, 16> points{};
  int32_t count = 0;
  // The mean runs over the integration points belonging to the local face, weighted by their
  // volume fractions, rather than over all points of the element.
  element_face_ip_list_(c, local, points, count);
  double s = 0.0, w = 0.0;
  for (int32_t j = 0; j < count; ++j) {
    double t;
    get_history_variable_(e, c, points[j], slot_t, t);
    const double v = element_ip_vfrac_(points[j], c);
    s += v * t;
    w += v;
  }
  // A face without listed points, or with zero total weight, reads as 0 instead of dividing by
  // zero.
  return w != 0.0 ? s / w : 0.0;
}

const double* material_row(int32_t e, int32_t c) {
  // Materials are numbered from 1. The pointer returned is to the start of the row, so its words
  // are indexed from 0.
  return db_view(slot::ip_mat_parm).data() + kMaterialWords * (element_mat_id_(e, c) - 1);
}

// Emissivity of the element's material: a card value of 0 stands for 1.
double emissivity(int32_t e, int32_t c) {
  // Without a solid element there is no material row to read. As a receiver such a face absorbs
  // its whole share and reflects nothing, and the heat is later discarded because there is no
  // element to take it.
  if (e < 1 || !is_solid_class(c)) return 1.0;
  const double eps = material_row(e, c)[kEmissivity];
  return eps == 0.0 ? 1.0 : eps;
}

// The cards of a command the set-up refuses: a negative pair count (card 1
// field 2), card 2 left out, an entity type that names no faces (card 2
// field 1) and a negative cut-off distance (card 2 field 4).
void check_radiation_command(int32_t k, int32_t titled, int32_t card_pairs, int32_t type,
                             int32_t entity) {
  // A title line moves every card down by one, so the reported card numbers must shift with it.
  const int32_t card1 = 1 + titled, card2 = 2 + titled;
  if (card_pairs < 0) error0_(kKeyword, k, card1, 2, kMsgInvalidValue, 1);
  // The card counts as present if any of its fields is nonzero; a card filled entirely with zeros
  // is treated like one left out.
  bool given = type != 0 || entity != 0;
  for (int32_t j = 1; j <= 4; ++j) given = given || command_record_real(kKeyword, k, j) != 0.0;
  if (!given) error0_(kKeyword, k, card2, 1, kMsgNoInputDefined, 1);
  static constexpr int32_t kFaceEntities[] = {kEntityNodeSet, kEntityFaceSet, kEntityPart,
                                              kEntityPartSet, kEntityGeometrySet, kEntityGeometry,
                                              kEntityAll};
  if (std::find(std::begin(kFaceEntities), std::end(kFaceEntities), type) == std::end(kFaceEntities))
    error0_(kKeyword, k, card2, 1, kMsgInvalidEntityType, 1);
  if (command_record_real(kKeyword, k, 2) < 0.0) error0_(kKeyword, k, card2, 4, kMsgInvalidValue, 1);
}

}  // namespace

// Added to both face and environment temperatures before the fourth power is taken. Any scale
// setting other than 1 or 2 adds nothing, so the temperatures are then used as absolute. The
// constants keep their single-precision values, which differ slightly from the decimal ones in
// double.
double temperature_offset() {
  if (ig(kTemperatureScale) == 1) return static_cast<double>(273.16f);
  if (ig(kTemperatureScale) == 2) return static_cast<double>(459.69f);
  return 0.0;
}

// ---- Pair search ------------------------------------------------------------------------

std::vector<int32_t> radiation_partners_plain_(int32_t command, int32_t s) {
  // Each candidate is checked against all receivers of the command, so the work for one emitter
  // grows with the square of the receiver count; 1000 receivers can mean about a million blocker
  // tests.
  const Command c = command_of(command);
  std::vector<int32_t> out;
  const int32_t fs = entry1(s, radiation_entry::kFace);
  std::array<double, 3> d{};
  for (int32_t k = c.r1; k <= c.r2; ++k) {
    const int32_t fk = entry2(k, radiation_entry::kFace);
    const double r = candidate(fs, fk, c.cut_off, d);
    if (r < 0.0) continue;
    bool blocked = false;
    for (int32_t q = c.r1; q <= c.r2 && !blocked; ++q) {
      const int32_t ff = entry2(q, radiation_entry::kFace);
      if (q != k && ff != fs && ff != fk) blocked = hides(fs, ff, r, d.data());
    }
    if (!blocked) out.push_back(k);
  }
  return out;
}

std::vector<int32_t> radiation_partners_(int32_t command, int32_t s) {
  const Command c = command_of(command);
  const FaceGrid g = build_grid(c.r1, c.r2);
  // Stamps are indexed by position in the whole receiver list, hence the size r2 + 1 even when the
  // command's own range starts late.
  std::vector<int32_t> stamp(static_cast<size_t>(std::max(c.r2 + 1, 1)), 0), out;
  int32_t mark = 0;
  partners_in_grid(c, g, s, out, stamp, mark);
  return out;
}

void radiation_block_(int32_t command, int32_t& counter, int32_t mode) {
  const Command c = command_of(command);
  // The counter is left as it came in, so an empty command uses no pair positions.
  if (c.e2 < c.e1) return;
  const FaceGrid g = build_grid(c.r1, c.r2);
  const int32_t emitters = c.e2 - c.e1 + 1;
  // The partners of every emitter, found in parallel, then numbered in
  // emitter order.
  std::vector<std::vector<int32_t>> found(static_cast<size_t>(emitters));
#pragma omp parallel if (emitters > kParallelFaces / 16)
  {
    // Stamps and mark are scratch data that every call of partners_in_grid modifies, so each
    // thread needs its own pair of them.
    std::vector<int32_t> stamp(static_cast<size_t>(std::max(c.r2 + 1, 1)), 0);
    int32_t mark = 0;
#pragma omp for schedule(dynamic, 16)
    // The cost per emitter varies widely with the number of partners and blockers, which is why
    // the chunks are handed out dynamically. Each iteration writes only its own element of found,
    // so the result does not depend on the thread count.
    for (int32_t s = c.e1; s <= c.e2; ++s)
      partners_in_grid(c, g, s, found[static_cast<size_t>(s - c.e1)], stamp, mark);
  }
  const int32_t limit = mode == 3 ? iword(command, radiation_word::kRegionLength) : 0;
  const int32_t region = iword(command, radiation_word::kRegion);
  for (int32_t s = c.e1; s <= c.e2; ++s) {
    // An emitter without partners gets a last position one below its first, which makes the loops
    // over its pairs run zero times.
    entry1(s, radiation_entry::kPairFirst) = counter + 1;
    for (int32_t k : found[static_cast<size_t>(s - c.e1)]) {
      if (mode == 3) {
        // counter - (region - 1) is the number of pairs already stored. With region 101 and limit
        // 50, pairs go to positions 101 to 150; at counter 150 the region is full. The outer loop
        // still continues, so that later emitters receive valid, empty ranges.
        if (counter - (region - 1) >= limit) {
          note_dropped(command);
          continue;
        }
        // Stores the receiver's position in list 2, not its face number; radiation_ reaches the
        // face through entry2.
        db_at(slot::ip_radiation_pair, counter + 1) = k;
      }
      ++counter;
    }
    entry1(s, radiation_entry::kPairLast) = counter;
  }
}

// ---- Set-up -----------------------------------------------------------------------------

void init_radiation_(int32_t pass, int32_t& list1, int32_t& list2, int32_t& pairs) {
  // The passes must run in order. Pass 1 checks the cards and counts the list entries, pass 2
  // fills lists and records and counts the pairs, and pass 3 stores the pairs. The lists need
  // storage before pass 2 and the pair table before pass 3, using the sizes returned by the pass
  // before.
  const int32_t n = command_count(kKeyword);
  if (pass == 1) {
    ig(kRadiationCount) = n;
    list1 = list2 = 0;
  }
  if (n < 1) return;
  if (pass == 1) {
    write_iinfo_("[ THERMAL RADIATION ]", 0, 21, 0);
    write_blank_();
  }
  // These run on across the commands, so the lists and pair regions of successive commands lie one
  // behind the other.
  int32_t emitters = 0, receivers = 0, counter = 0;
  const int32_t faces = ig(kFaceCount);
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kKeyword, k, 0, 0);
    const int32_t id = command_record_integer(kKeyword, k, 1);
    const int32_t card_pairs = command_record_integer(kKeyword, k, 2);
    int32_t type = command_record_integer(kKeyword, k, 3);
    int32_t entity = command_record_integer(kKeyword, k, 4);
    const int32_t titled = trim_blanks(command_text(
                               kKeyword,
                               (kLongTitleWidth + keyword_record_length(kPoolC, kKeyword)) * (k - 1) + 1,
                               kLongTitleWidth))
                                   .empty()
                               ? 0
                               : 1;
    if (pass == 1) check_radiation_command(k, titled, card_pairs, type, entity);
    // The echo shows what the card said, so it is taken before "all" is replaced by the part set
    // with which the faces are marked.
    const int32_t shown_entity = type == kEntityAll ? 0 : entity;
    const int32_t shown_type = type;
    if (type == kEntityAll) {
      type = kEntityPartSet;
      entity = kPartSetAllWithMaterial;
    }
    if (pass == 3) {
      // Restarts at the command's own region: the regions contain spare room, so the last position
      // used by the previous command says nothing about where this one begins.
      counter = iword(k, radiation_word::kRegion) - 1;
      radiation_block_(k, counter, 3);
      iword(k, radiation_word::kPairsUsed) = counter;
      continue;
    }
    std::vector<int32_t> mask(static_cast<size_t>(faces), 0);
    int32_t marked = entity;
    mark_faces_in_entity_(mask, type, marked, 0);
    // The marking call reports an unknown entity by setting its argument to -1, which is why it
    // was given a copy and the original number is still available for the message.
    if (marked == -1) {
      const int32_t msg = type == kEntityPart          ? kMsgInvalidPartId
                          : type == kEntityPartSet     ? kMsgInvalidPartSetId
                          : type == kEntityFaceSet     ? kMsgInvalidFaceSetId
                          : type == kEntityGeometrySet ? kMsgInvalidGeometrySetId
                                                       : kMsgInvalidGeometryId;
      error1_(kKeyword, k, 2 + titled, 2, msg, 1, entity, 0, 0);
    }
    const int32_t first = emitters + 1;
    for (int32_t f = 1; f <= faces; ++f) {
      // Must select the same faces in pass 1 and pass 2, because the list sizes come from the
      // first and the entries from the second.
      if (mask[static_cast<size_t>(f - 1)] == 0 || db_at(slot::ip_face_ext, f) == 0) continue;
      ++emitters;
      ++receivers;
      if (pass == 1) continue;
      // Chooses which of the face's element rows supplies the element: the one ip_face_2 points
      // to, or the next one when the exterior mark is -1.
      const int32_t row = db_at(slot::ip_face_2, f) + (db_at(slot::ip_face_ext, f) == -1 ? 1 : 0);
      const int32_t e = db_at(slot::ip_face_3, 2LL * row - 1),
                    c = db_at(slot::ip_face_3, 2LL * row);
      // Slot 0 marks a face whose element has no temperature; it then emits nothing and no heat is
      // booked to it.
      const int32_t slot_t =
          is_solid_class(c) && e >= 1
              ? material_type_entry(location_of_temperature_, element_mat_type_(e, c))
              : 0;
      const int32_t local = is_solid_class(c) && e >= 1 ? local_face_of(e, c, f) : 0;
      // Both lists receive identical entries, so a face holds the same position in each and acts
      // both as emitter and as receiver.
      for (auto entry : {&entry1, &entry2}) {
        const int32_t at = entry == &entry1 ? emitters : receivers;
        (*entry)(at, radiation_entry::kFace) = f;
        (*entry)(at, radiation_entry::kElement) = e;
        (*entry)(at, radiation_entry::kClass) = c;
        (*entry)(at, radiation_entry::kSlot) = slot_t;
        (*entry)(at, radiation_entry::kLocal) = local;
      }
      // Lets radiation_ find the emitter position to which a receiving face's reflection is
      // credited.
      db_at(slot::ip_radiation_face, f) = emitters;
    }
    if (pass == 1) continue;
    const double environment = command_record_real(kKeyword, k, 1);
    double cut_off = command_record_real(kKeyword, k, 2);
    double interval = command_record_real(kKeyword, k, 3);
    // A zero cut-off or interval means the option is not used. An interval of 1e20 puts the next
    // update beyond any practical end time, so the pairs from the build stay in force.
    if (cut_off == 0.0) cut_off = kNoLimit;
    if (interval == 0.0) interval = kNoLimit;
    iword(k, radiation_word::kId) = id;
    iword(k, radiation_word::kEmitFirst) = first;
    iword(k, radiation_word::kEmitLast) = emitters;
    iword(k, radiation_word::kRecvFirst) = first;
    iword(k, radiation_word::kRecvLast) = receivers;
    rword(k, radiation_word::kEnvironment) = environment;
    rword(k, radiation_word::kInterval) = interval;
    // The pairs stored at the build serve until then, so the first renewal is due after one full
    // interval.
    rword(k, radiation_word::kNextUpdate) = interval;
    rword(k, radiation_word::kCutOff) = cut_off;
    iword(k, radiation_word::kRegion) = counter + 1;
    // Mode 2 only advances the counter and sets the emitters' provisional pair ranges; pass 3
    // writes them again along with the pairs.
    radiation_block_(k, counter, 2);
    const int32_t initial = counter - (iword(k, radiation_word::kRegion) - 1);
    // The card value is a lower bound on the region, not a cap. With 300 initial pairs, 5000 faces
    // and a card value of 1000, the region gets max(600, 5000, 1000) = 5000 places. The room
    // beyond the initial pairs is for updates, which may find more.
    const int64_t maximum =
        std::max<int64_t>({2LL * initial, int64_t{faces},
                           card_pairs == 0 ? int64_t{kDefaultMaximumPairs} : int64_t{card_pairs}});
    iword(k, radiation_word::kRegionLength) = checked_count(maximum);
    iword(k, radiation_word::kPairsUsed) = counter;
    // Jumps to the end of the region, spare room included: a region starting at 1 with a length of
    // 1000000 makes the next command start at 1000001. kPairsUsed has to be saved before this.
    counter = checked_count(int64_t{iword(k, radiation_word::kRegion)} + maximum - 1);
    // The echo.
    const std::string_view title = trim_blanks(command_text(
        kKeyword, (kLongTitleWidth + keyword_record_length(kPoolC, kKeyword)) * (k - 1) + 1,
        kLongTitleWidth));
    write_iinfo_(info_label("  COMMAND ID"), id, kInfoLabelWidth, 1);
    write_cinfo_(info_label("  TITLE"), title.empty() ? "not defined" : title, kInfoLabelWidth,
                 title.empty() ? 11 : static_cast<int32_t>(title.size()));
    write_entity_type_info_(shown_type == kEntityAll ? kEntityPartSet : shown_type);
    write_iinfo_(info_label("  Entity ID"), shown_entity, kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Number of faces"), emitters - first + 1, kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Initial coupling pair count"), initial, kInfoLabelWidth, 1);
    write_iinfo_(info_label("  Maximum coupling pair count"),
                 iword(k, radiation_word::kRegionLength), kInfoLabelWidth, 1);
    write_rinfo_(info_label("  Cut-off distance"), cut_off, kInfoLabelWidth);
    write_rinfo_(info_label("  Coupling update interval"), interval, kInfoLabelWidth);
    write_blank_();
  }
  if (pass == 1) {
    list1 = emitters;
    list2 = receivers;
  }
  // The total length of all regions, and thus the size the pair table needs.
  if (pass == 2) pairs = counter;
}

// ---- Exchange ---------------------------------------------------------------------------

void radiation_() {
  const int32_t commands = ig(kRadiationCount);
  if (commands < 1) return;
  const double t = rg(kCurrentTime), dt = rg(kHeatFluxAccumulator);
  const double time_factor = model_scale_factor(kQuantityTime);
  const double temperature_factor = model_scale_factor(kQuantityTemperature);
  // The constant has the dimension mass / (time^3 temperature^4); length cancels out, so no length
  // factor appears. With a mass factor of 1e-3 and the others 1, sigma becomes 5.67e-11.
  const double sigma = 5.67e-8 * model_scale_factor(kQuantityMass) /
                       (time_factor * time_factor * time_factor) / std::pow(temperature_factor, 4);
  const double t0 = temperature_offset();
  // These pointers index from 0 while list positions count from 1, hence the - 1 in each access
  // below.
  double* q1 = db_view(slot::ip_radiation_q1).data();
  double* q2 = db_view(slot::ip_radiation_q2).data();
  double* t1 = db_view(slot::ip_radiation_t1).data();
  double* t2 = db_view(slot::ip_radiation_t2).data();
  double* r1 = db_view(slot::ip_radiation_r1).data();
  const int32_t* pair = db_view(slot::ip_radiation_pair).data();
  const int32_t* face_map = db_view(slot::ip_radiation_face).data();
  for (int32_t k = 1; k <= commands; ++k) {
    // The renewal must come before the pair ranges are read. The due time advances by one interval
    // rather than restarting from t, which keeps the schedule on multiples of the interval; a step
    // that passes several due times renews once per call until it has caught up.
    if (t >= rword(k, radiation_word::kNextUpdate)) {
      rword(k, radiation_word::kNextUpdate) += rword(k, radiation_word::kInterval);
      int32_t counter = iword(k, radiation_word::kRegion) - 1;
      radiation_block_(k, counter, 3);
      iword(k, radiation_word::kPairsUsed) = counter;
    }
    const Command c = command_of(k);
    if (c.e2 < c.e1) continue;
    const double environment = rword(k, radiation_word::kEnvironment) + t0;
    const double env4 = environment * environment * environment * environment;
    const bool many_emitters = c.e2 - c.e1 >= kParallelFaces;
    const bool many_receivers = c.r2 - c.r1 >= kParallelFaces;
#pragma omp parallel for schedule(static) if (many_emitters)
    // All face temperatures of the command are read before any heat is booked, so its emissions do
    // not depend on the order of the faces. Elements warmed by an earlier command are already seen
    // with their new temperature.
    for (int32_t s = c.e1; s <= c.e2; ++s) {
      q1[s - 1] = 0.0;
      t1[s - 1] =
          face_temperature(entry1(s, radiation_entry::kElement), entry1(s, radiation_entry::kClass),
                           entry1(s, radiation_entry::kSlot), entry1(s, radiation_entry::kLocal));
    }
#pragma omp parallel for schedule(static) if (many_receivers)
    for (int32_t r = c.r1; r <= c.r2; ++r) {
      q2[r - 1] = 0.0;
      t2[r - 1] =
          face_temperature(entry2(r, radiation_entry::kElement), entry2(r, radiation_entry::kClass),
                           entry2(r, radiation_entry::kSlot), entry2(r, radiation_entry::kLocal));
    }
    // The shares of every pair and the emissions, in parallel; the
    // emissions then travel in emitter order (a reflection is emitted
    // again by its face later in the step, or in the next one).
    const int32_t first_pair = entry1(c.e1, radiation_entry::kPairFirst);
    // The pair ranges of the emitters follow each other without gaps, so this one span covers the
    // whole command and p - first_pair indexes share. Without any pairs the last position is one
    // below the first and the size becomes 0.
    const int32_t last_pair = entry1(c.e2, radiation_entry::kPairLast);
    std::vector<double> share(static_cast<size_t>(std::max(last_pair - first_pair + 1, 0)));
    std::vector<double> scale(static_cast<size_t>(c.e2 - c.e1 + 1));
    std::vector<double> emitted(static_cast<size_t>(c.e2 - c.e1 + 1));
    // Per receiver: its emissivity and the emitter position its reflection
    // goes to (0 for none).
    std::vector<double> absorbs(static_cast<size_t>(c.r2 - c.r1 + 1));
    std::vector<int32_t> back(static_cast<size_t>(c.r2 - c.r1 + 1));
#pragma omp parallel for schedule(static) if (many_receivers)
    for (int32_t r = c.r1; r <= c.r2; ++r) {
      absorbs[static_cast<size_t>(r - c.r1)] =
          emissivity(entry2(r, radiation_entry::kElement), entry2(r, radiation_entry::kClass));
      // The map is indexed by face number, so the receiver's list position must first be turned
      // into its face.
      back[static_cast<size_t>(r - c.r1)] = face_map[entry2(r, radiation_entry::kFace) - 1];
    }
#pragma omp parallel for schedule(static) \
    if (many_emitters || last_pair - first_pair >= kParallelFaces)
    for (int32_t s = c.e1; s <= c.e2; ++s) {
      const int32_t fs = entry1(s, radiation_entry::kFace);
      const double eps =
          emissivity(entry1(s, radiation_entry::kElement), entry1(s, radiation_entry::kClass));
      const double as = db_at(slot::ip_face_area, fs);
      const double ts = t1[s - 1] + t0;
      // A face of an element without temperature takes no part in the
      // emission (its heat could not be booked either).
      emitted[static_cast<size_t>(s - c.e1)] =
          entry1(s, radiation_entry::kSlot) == 0
              ? 0.0
              : sigma * eps * as * (ts * ts * ts * ts - env4) * dt;
      const double* ns = normal(fs);
      const double* xs = centre(fs);
      double sum = 0.0;
      for (int32_t p = entry1(s, radiation_entry::kPairFirst);
           p <= entry1(s, radiation_entry::kPairLast); ++p) {
        const int32_t fk = entry2(pair[p - 1], radiation_entry::kFace);
        const double* xk = centre(fk);
        // Points from the partner to the emitter, opposite to the direction used in the search,
        // hence the minus sign on the emitter's cosine below.
        double d[3] = {xs[0] - xk[0], xs[1] - xk[1], xs[2] - xk[2]};
        const double r2 = dot(d, d);
        const double r = std::sqrt(r2);
        for (double& v : d) v /= r;
        const double ak = db_at(slot::ip_face_area, fk);
        // The areas in the denominator keep close faces from receiving excessive shares. Two unit
        // faces squarely opposite at distance 1 give 1 / 3.14 = 0.318; at distance 0.1, pi r^2 is
        // only 0.031 and the share is held at 1.
        const double f = std::max(0.0, -dot(ns, d)) * std::max(0.0, dot(normal(fk), d)) * ak /
                         std::max({std::numbers::pi * r2, as, ak});
        share[static_cast<size_t>(p - first_pair)] = f;
        sum += f;
      }
      // Shares summing to 0.8 stay as they are and the other 0.2 leaves; a sum of 1.6 is scaled by
      // 0.625. A scale of 0 tells the loop below that the emitter has no effective partner.
      scale[static_cast<size_t>(s - c.e1)] = sum > 0.0 ? std::min(1.0, 1.0 / sum) : 0.0;
    }
    const int32_t* list1 = &entry1(c.e1, 0);
    // Must stay serial and in emitter order: several emitters add to the same q2 and r1 entries,
    // and a reflection credited to a later emitter is still sent on in this loop.
    for (int32_t s = c.e1; s <= c.e2; ++s) {
      const size_t at = static_cast<size_t>(s - c.e1);
      const double q = emitted[at];
      // Only the face's own emission is charged to its element. The reflected part in r1 was never
      // absorbed, so it is passed on without being booked. For a face colder than the environment
      // q is negative and the element gains heat.
      q1[s - 1] = -q;
      const double energy = q + r1[s - 1];
      // Cleared before the partners are served, so that what they reflect to this position
      // afterwards is kept for the next step.
      r1[s - 1] = 0.0;
      const double g = scale[at];
      // Without partners the whole energy, including any waiting reflection, leaves to the
      // environment.
      if (g == 0.0 || energy == 0.0) continue;
      const int32_t* row = list1 + kEntryWords * static_cast<int64_t>(at);
      for (int32_t p = row[radiation_entry::kPairFirst]; p <= row[radiation_entry::kPairLast];
           ++p) {
        const int32_t k2 = pair[p - 1];
        const size_t kr = static_cast<size_t>(k2 - c.r1);
        // With energy 100, scale 1, share 0.3 and receiver emissivity 0.8, the part arriving is
        // 30, of which 24 is absorbed and 6 is reflected.
        const double x = energy * g * share[static_cast<size_t>(p - first_pair)];
        q2[k2 - 1] += absorbs[kr] * x;
        // A receiver without an emitter position cannot emit again, so its reflected part goes to
        // the environment.
        if (back[kr] != 0) r1[back[kr] - 1] += (1.0 - absorbs[kr]) * x;
      }
    }
    // The heat of every face to its whole element, emitters then receivers.
    auto give = [&](int32_t e, int32_t cls, int32_t slot_t, double q, double face_t) {
      if (q == 0.0 || e < 1 || !is_solid_class(cls) || slot_t == 0) return;
      const double* r = material_row(e, cls);
      // Checked before the division below; heat for such a material is dropped and does not enter
      // the work sum either.
      if (booked_heat_capacity(r[thermal_word::kHeatCapacity]) == 0.0) return;
      double cap = r[thermal_word::kHeatCapacity];
      const int32_t curve = static_cast<int32_t>(std::lround(r[thermal_word::kCapacityCurve]));
      // A capacity curve replaces the constant value, evaluated at the face temperature read at
      // the start of the exchange rather than at the one changed by heat booked since.
      if (curve != 0) load_curve_(curve, face_t, cap);
      // Heat 500 into an element of mass 2 and capacity 250 raises it by 1 degree; negative heat
      // cools it.
      const double rise = q / (element_mass_(e, cls) * cap);
      int32_t stride = 0;
      double* temperature = point_temperatures(e, cls, slot_t, stride);
      // Every integration point rises by the same amount, so temperature differences within the
      // element are preserved. Consecutive points lie stride values apart.
      for (int32_t p = 0; p < kClassPoints[cls]; ++p) temperature[int64_t{stride} * p] += rise;
      // Summed only for heat that actually changed a temperature, which keeps the work in step
      // with the elements.
      rg(kExternalThermalWork) += q;
    };
    // Serial because several faces can belong to one element and all of them add to the same work
    // sum. A face in both lists contributes twice: its emission loss here and its absorbed heat in
    // the next loop.
    for (int32_t s = c.e1; s <= c.e2; ++s)
      give(entry1(s, radiation_entry::kElement), entry1(s, radiation_entry::kClass),
           entry1(s, radiation_entry::kSlot), q1[s - 1], t1[s - 1]);
    for (int32_t r = c.r1; r <= c.r2; ++r)
      give(entry2(r, radiation_entry::kElement), entry2(r, radiation_entry::kClass),
           entry2(r, radiation_entry::kSlot), q2[r - 1], t2[r - 1]);
  }
}
