// Pressure smoothing for damage: point tables, shape functions, averaging
// and the stage routines on the model database.
#include "materials/damage/smooth_pressure.h"

#include <algorithm>
#include <array>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "gpu_memory.h"
#include "material_layout.h"
#include "materials/material_record.h"
#include "materials/material_services.h"
#include "mesh_access.h"

namespace {

constexpr int32_t kMetal = 3;
constexpr int32_t kHss = 50;
constexpr int32_t kMetalTarget = 31;  // history variables, counted from 1
constexpr int32_t kHssTarget = 25;
// Record slot of the material's smoothing interval (a switch here).
constexpr int kSmoothingSlot = 104;
// The tetrahedron classes are left out; all the loops over classes below run on this list, so it
// must agree with the non-empty entries of point_tables.
constexpr int32_t kSmoothedClasses[] = {kHexl, kHexq, kHexc, kPril, kPriq, kPric};

// Hexahedron points: three coordinates each.
using HexPoints = std::vector<double>;

HexPoints hexl_points() {
  // At xi = eta = zeta = 0 the eight shape functions are 1/8 apiece, so the points receive the
  // plain mean of the corner pressures.
  return HexPoints(3 * 8, 0.0);  // every point takes the value at the centre
}

HexPoints hexq_points() {
  // The single-precision literal is widened to double and keeps its float rounding; writing 0.7746
  // as a double would shift the results slightly.
  const double a = static_cast<double>(0.7746f);
  // The first eight rows carry the signs of n[0] to n[7] in smoothing_pressure_at;
  // smoothing_accumulate relies on this when it adds the stress of point k at corner node k. The
  // cubic table starts the same way.
  const double p[27][3] = {{-a, -a, -a}, {+a, -a, -a}, {+a, +a, -a}, {-a, +a, -a}, {-a, -a, +a},
                           {+a, -a, +a}, {+a, +a, +a}, {-a, +a, +a}, {0, -a, -a},  {+a, 0, -a},
                           {0, +a, -a},  {-a, 0, -a},  {0, -a, +a},  {+a, 0, +a},  {0, +a, +a},
                           {-a, 0, +a},  {-a, -a, 0},  {+a, -a, 0},  {+a, +a, 0},  {-a, +a, 0},
                           {-a, 0, 0},   {+a, 0, 0},   {0, -a, 0},   {0, +a, 0},   {0, 0, -a},
                           {0, 0, +a},   {0, 0, 0}};
  return HexPoints(&p[0][0], &p[0][0] + 81);
}

HexPoints hexc_points() {
  const double A = static_cast<double>(0.8611f), B = static_cast<double>(0.34f);
  const double p[64][3] = {
      {-A, -A, -A}, {+A, -A, -A}, {+A, +A, -A}, {-A, +A, -A}, {-A, -A, +A}, {+A, -A, +A},
      {+A, +A, +A}, {-A, +A, +A}, {-B, -A, -A}, {+B, -A, -A}, {+A, -B, -A}, {+A, +B, -A},
      {+B, +A, -A}, {-B, +A, -A}, {-A, +B, -A}, {-A, -B, -A}, {-B, -A, +A}, {+B, -A, +A},
      {+A, -B, +A}, {+A, +B, +A}, {+B, +A, +A}, {-B, +A, +A}, {-A, +B, +A}, {-A, -B, +A},
      {-A, -A, -B}, {-A, -A, +B}, {+A, -A, -B}, {+A, -A, +B}, {+A, +A, -B}, {+A, +A, +B},
      {-A, +A, -B}, {-A, +A, +B}, {-A, -B, -B}, {-A, -B, +B}, {-A, +B, +B}, {-A, +B, -B},
      {+A, -B, -B}, {+A, +B, -B}, {+A, +B, +B}, {+A, -B, +B}, {-B, -A, -B}, {+B, -A, -B},
      {+B, -A, +B}, {-B, -A, +B}, {-B, +A, -B}, {-B, +A, +B}, {+B, +A, +B}, {+B, +A, -B},
      {-B, -B, -A}, {-B, +B, -A}, {+B, +B, -A}, {+B, -B, -A}, {-B, -B, +A}, {+B, -B, +A},
      {+B, +B, +A}, {-B, +B, +A}, {-B, -B, -B}, {+B, -B, -B}, {+B, +B, -B}, {-B, +B, -B},
      {-B, -B, +B}, {+B, -B, +B}, {+B, +B, +B}, {-B, +B, +B}};
  return HexPoints(&p[0][0], &p[0][0] + 192);
}

// Prism points: L1, L2, L3 and zeta.
using Triple = std::array<double, 3>;
// Four values go in per point, matching the stride of 4 that smoothing_point_pressure and
// smoothing_distribute use for prisms.
void add_prism_point(std::vector<double>& t, const Triple& l, double zeta) {
  t.insert(t.end(), {l[0], l[1], l[2], zeta});
}

std::vector<double> pril_points() {
  const double z = 0.57735;
  const Triple p[3] = {{0.2, 0.2, 0.6}, {0.6, 0.2, 0.2}, {0.2, 0.6, 0.2}};
  std::vector<double> t;
  for (double zeta : {-z, z})
    for (const Triple& l : p) add_prism_point(t, l, zeta);
  return t;
}

std::vector<double> priq_points() {
  const Triple p = {0.6666, 0.1667, 0.1667}, q = {0.1667, 0.6666, 0.1667},
               r = {0.1667, 0.1667, 0.6666};
  const double c = 0.7746;
  std::vector<double> t;
  for (const auto& [l, zeta] :
       {std::pair{p, -c}, {q, -c}, {q, c}, {p, c}, {r, -c}, {r, c}, {p, 0.0}, {q, 0.0}, {r, 0.0}})
    add_prism_point(t, l, zeta);
  return t;
}

std::vector<double> pric_points() {
  const Triple P = {0.7974269, 0.1012865, 0.1012865}, Q = {0.1012865, 0.7974269, 0.1012865},
               R = {0.1012865, 0.1012865, 0.7974269}, U = {0.470142, 0.470142, 0.0597159},
               V = {0.470142, 0.0597159, 0.470142}, W = {0.0597159, 0.470142, 0.470142},
               M = {0.3333333, 0.3333333, 0.3333333};
  const double A = 0.8611, B = 0.34;
  std::vector<double> t;
  for (const auto& [l, zeta] :
       {std::pair{P, -A}, {Q, -A}, {Q, A}, {P, A},  {R, -A}, {R, A},  {U, -A},
        {Q, -B},          {Q, B},  {U, A}, {P, B},  {P, -B}, {R, -B}, {R, B},
        {V, -A},          {W, -A}, {W, A}, {V, A},  {U, -B}, {U, B},  {W, -B},
        {W, B},           {V, -B}, {V, B}, {M, -A}, {M, A},  {M, -B}, {M, B}})
    add_prism_point(t, l, zeta);
  return t;
}

const std::array<std::vector<double>, 10>& point_tables() {
  // Built once on the first call and kept until the program ends, so the pointers handed out by
  // smoothing_point_coordinates stay valid. An empty vector marks a class without smoothing
  // points.
  static const std::array<std::vector<double>, 10> tables = {
      std::vector<double>{}, hexl_points(),        std::vector<double>{}, hexq_points(),
      std::vector<double>{}, hexc_points(),        pril_points(),         priq_points(),
      pric_points(),         std::vector<double>{}};
  return tables;
}

// Class table index: tables are stored by class code - 1.
const std::vector<double>& table_of(int32_t cls) {
  // The index is not checked here; smoothing_point_coordinates tests is_solid_class before it
  // calls this.
  return point_tables()[static_cast<size_t>(cls - 1)];
}

SmoothingClass smoothing_class(int32_t cls) {
  const ClassArrays& a = class_arrays(cls);
  SmoothingClass c;
  c.cls = cls;
  c.count = solid_element_count(cls);
  c.nodes = db_view(a.node).data();
  c.stress = db_view(a.stress).data();
  c.fail = db_view(a.fail).data();
  return c;
}

// Two values per node, with two meanings over time: trace sum and count while accumulating, then
// pressure and count once smooth_pressure_b_ has run.
std::span<double> node_sums() {
  return db_view(slot::ip_node_psmooth).span();
}

bool smoothed_class_present() {
  for (int32_t c : kSmoothedClasses)
    if (solid_element_count(c) > 0) return true;
  return false;
}

// Device copies of one array kind of every smoothed class with elements.
void device_copies(int32_t kind, bool to_host) {
  if (ig(kGpuElementProcessing) <= 0) return;
  for (int32_t c : kSmoothedClasses) {
    if (solid_element_count(c) <= 0) continue;
    const ClassArrays& a = class_arrays(c);
    // Any kind other than the stress selects the history array.
    double* host = db_view(kind == kGpuArrayStress ? a.stress : a.history).data();
    if (to_host)
      gpu_get_memory_double_(c, kind, host);
    else
      gpu_set_memory_double_(c, kind, host);
  }
}

}  // namespace

const double* smoothing_point_coordinates(int32_t cls) {
  if (!is_solid_class(cls) || table_of(cls).empty()) return nullptr;
  return table_of(cls).data();
}

double smoothing_point_pressure(int32_t cls, int32_t point, const double* p) {
  const double* t = smoothing_point_coordinates(cls);
  return smoothing_pressure_at(cls, t + (is_hexahedron(cls) ? 3 : 4) * point, p);
}

double smoothing_pressure_at(int32_t cls, const double* t, const double* p) {
  if (is_hexahedron(cls)) {
    const double x = t[0], y = t[1], z = t[2];
    // Trilinear weights, which add up to 1, so a uniform corner pressure comes back unchanged
    // apart from rounding. At the first quadratic point (all coordinates -0.7746) n[0] is 0.8873
    // cubed, about 0.699, and the opposite corner's n[6] about 0.0014.
    const double n[8] = {(1 - x) * (1 - y) * (1 - z) / 8, (1 + x) * (1 - y) * (1 - z) / 8,
                         (1 + x) * (1 + y) * (1 - z) / 8, (1 - x) * (1 + y) * (1 - z) / 8,
                         (1 - x) * (1 - y) * (1 + z) / 8, (1 + x) * (1 - y) * (1 + z) / 8,
                         (1 + x) * (1 + y) * (1 + z) / 8, (1 - x) * (1 + y) * (1 + z) / 8};
    double sum = 0.0;
    for (int k = 0; k < 8; ++k) sum += n[k] * p[k];
    return sum;
  }
  const double l1 = t[0], l2 = t[1], l3 = t[2], z = t[3];
  // Triangle coordinate times a linear factor in zeta. For the first linear prism point (0.2, 0.2,
  // 0.6, -0.57735) n[0] = 0.6 * 1.57735 / 2, about 0.473, and n[3] = 0.6 * 0.42265 / 2, about
  // 0.127.
  const double n[6] = {l3 * (1 - z) / 2, l2 * (1 - z) / 2, l2 * (1 + z) / 2,
                       l3 * (1 + z) / 2, l1 * (1 - z) / 2, l1 * (1 + z) / 2};
  double sum = 0.0;
  for (int k = 0; k < 6; ++k) sum += n[k] * p[k];
  return sum;
}

void smooth_pressure_b_(std::span<double> psmooth, std::span<const int32_t> split_map,
                        bool splitting) {
  const size_t nodes = psmooth.size() / 2;
  // Gives the master's number from 1, or 0 for a node without one. For k = 4 an entry of 2 gives
  // 2, while an entry of 5 (the node itself), a non-positive entry or a map too short gives 0.
  auto master = [&](size_t k) {
    const int32_t m = k < split_map.size() ? split_map[k] : 0;
    return m > 0 && static_cast<size_t>(m) != k + 1 ? static_cast<size_t>(m) : size_t{0};
  };
  // Merging has to precede the division, while the values are still sums and counts. It goes one
  // level deep, so an entry must name the final master, not another copy.
  if (splitting) {
    for (size_t k = 0; k < nodes; ++k) {
      const size_t m = master(k);
      if (m == 0) continue;
      psmooth[2 * (m - 1)] += psmooth[2 * k];
      psmooth[2 * (m - 1) + 1] += psmooth[2 * k + 1];
    }
  }
  for (size_t k = 0; k < nodes; ++k) {
    const double count = psmooth[2 * k + 1];
    // Compression has a negative trace, so the sign change makes its pressure positive: a sum of
    // -600 from 4 contributions gives 600 / 12 = 50. The branch also keeps a node with count 0
    // from dividing by zero.
    psmooth[2 * k] = count > 1.0 ? -psmooth[2 * k] / (3.0 * count) : -psmooth[2 * k] / 3.0;
  }
  if (splitting) {
    // Overwrites what the averaging loop made of the copies' own partial sums, so both sides of a
    // split see one pressure.
    for (size_t k = 0; k < nodes; ++k) {
      const size_t m = master(k);
      if (m == 0) continue;
      psmooth[2 * k] = psmooth[2 * (m - 1)];
      psmooth[2 * k + 1] = psmooth[2 * (m - 1) + 1];
    }
  }
}

bool smoothing_due(int32_t& countdown, int32_t interval) {
  if (countdown != 0) {
    --countdown;
    return false;
  }
  // With interval 3 and countdown 0 the calls return true, false, false, true; with interval 1 the
  // countdown stays 0 and each call distributes.
  countdown = interval - 1;
  return true;
}

void smooth_pressure_a_(int32_t cls) {
  smoothing_accumulate(smoothing_class(cls), node_sums(), [cls](int32_t e) {
    // The type alone decides here, not the smoothing slot: an element whose material has smoothing
    // switched off still contributes to the averages at nodes it shares with others.
    const int32_t type = element_mat_type_(e, cls);
    return type == kMetal || type == kHss;
  });
}

void smooth_pressure_c_(int32_t cls) {
  // Target history variable of each element, 0 for none.
  const int32_t count = solid_element_count(cls);
  // Filled serially beforehand, so that the callbacks which smoothing_distribute runs on several
  // threads merely read this table.
  std::vector<int32_t> targets(static_cast<size_t>(count), 0);
  for (int32_t e = 1; e <= count; ++e) {
    const int32_t mat = element_mat_id_(e, cls);
    // Without a material there is no record to read; the target stays 0 and the element is
    // skipped.
    if (mat <= 0) continue;
    // Material 1 is read at position 1 + 104 = 105, and each further material lies one record
    // width on.
    const double interval =
        db_at(slot::ip_mat_parm,
              static_cast<int64_t>(mat_slot::kRecordWidth) * (mat - 1) + 1 + kSmoothingSlot);
    // Only zero or non-zero matters; the number of cycles between distributions comes from
    // kPressureSmoothingInterval.
    if (interval == 0.0) continue;
    const int32_t type = mat_type_(mat);
    targets[static_cast<size_t>(e - 1)] = type == kMetal ? kMetalTarget
                                          : type == kHss ? kHssTarget
                                                         : 0;
  }
  smoothing_distribute(
      smoothing_class(cls), node_sums(),
      [&](int32_t e) { return targets[static_cast<size_t>(e - 1)] != 0; },
      [&](int32_t e, int32_t point, double p) {
        store_history_variable_(e, cls, point, targets[static_cast<size_t>(e - 1)], p);
      });
}

void smooth_pressure_d_() {
  std::span<double> sums = node_sums();
  std::fill(sums.begin(), sums.end(), 0.0);
}

void smooth_pressure_dmg_() {
  // Leaves before the countdown is touched, so such cycles do not count towards the interval.
  if (!smoothed_class_present() || node_sums().empty()) return;
  // The accumulation reads the host arrays, so the current stresses must come back from the device
  // first.
  device_copies(kGpuArrayStress, true);
  // Runs ahead of the countdown test, so the sums span all cycles since the last clearing. A node
  // with 4 contributions per cycle reaches a count of 12 over 3 cycles, and its pressure is the
  // mean over nodes' points and time.
  for (int32_t c : kSmoothedClasses)
    if (solid_element_count(c) > 0) smooth_pressure_a_(c);
  if (!smoothing_due(ig(kPressureSmoothingCountdown), ig(kPressureSmoothingInterval))) return;
  // The whole history array is sent back at the end; without this fetch, old host values would
  // replace the device's other history variables.
  device_copies(kGpuArrayHistory, true);
  const bool splitting = ig(kNodeSplitting) > 0;
  std::span<const int32_t> split_map;
  if (splitting) split_map = db_view(slot::ip_split_n2m).span();
  // Needs the sums of all classes complete, since elements of different classes may share nodes.
  smooth_pressure_b_(node_sums(), split_map, splitting);
  for (int32_t c : kSmoothedClasses)
    if (solid_element_count(c) > 0) smooth_pressure_c_(c);
  // The array now holds pressures; left in place, they would be added to the next cycle's stress
  // traces.
  smooth_pressure_d_();
  device_copies(kGpuArrayHistory, false);
}
