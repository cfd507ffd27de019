// Cohesive softening: while a split-face pair of a cohesive material is partly
// open, a traction across the gap pulls its faces together. The law rises
// stiffly to 0.9 of the strength at a tenth of the critical opening, softens
// linearly to zero at the critical opening and unloads and reloads along the
// line through the origin. The area under the curve is 0.45 sigma_c delta_c,
// so the critical opening is G / (0.45 sigma_c): a pair opened fully has
// taken the card's fracture energy G per unit area, all of it booked into the
// fracture-energy total.
//
// That total counts a pair only as its largest opening grows. The energy
// balance needs the work the pair forces actually did: each pair keeps its
// opening and force of the last cycle in the free fields 4 and 5 of its
// cohesive record and books the work over the opening increment by the
// trapezoidal rule of the central-difference step. Its excess over the
// fracture total is kept in a global word; the energy still stored in pairs
// that hold a force (half force times opening) is read back by the balance.
//
// A pair seen apart beyond the critical opening has parted: the law may act
// on it again if it closes, but its faces no longer hold its two sides in one
// fragment. The force word (field 5) is never negative, so its sign bit keeps
// that mark, saved with the record in every restart dump.
#include "mesh/splitting/csoft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "database.h"
#include "globals.h"
#include "gpu_element_entry.h"
#include "mesh_access.h"
#include "mesh_entry.h"

namespace {

constexpr int kCsoft = 5;
constexpr int kFaceRecord = 6;
constexpr double kStiffEnd = 0.1;  // end of the stiff branch over the critical opening
constexpr double kStiffWork = 0.5 * kStiffEnd * (1.0 - kStiffEnd);  // area of the stiff branch

// Outcome of one pair: the face force vector of the lower face (along its
// normal), the partner face and the work taken in this cycle.
struct PairForce {
  double force[3] = {};
  double work = 0.0;
  double done = 0.0;  // work of the pair force over this cycle's opening increment
  int32_t partner = 0;
  bool active = false;
  bool parted = false;  // seen apart beyond the critical opening in this cycle
};

// The pairs of the cycle, kept between cycles (every slot is rewritten).
std::vector<PairForce> pairs;
// Set while the forces of the evaluated pairs still wait for the node force
// sums (element stages on the device).
bool forces_pending = false;

// Adds the forces of the evaluated pairs to the nodes, in face order, so the
// sums do not depend on the thread count.
void add_pair_forces(int32_t faces, const int32_t* face1, double* force) {
  std::array<int32_t, 16> nodes{};
  for (int32_t k = 1; k <= faces; ++k) {
    const PairForce& p = pairs[static_cast<size_t>(k)];
    if (!p.active) continue;
    for (const auto& [face, sign] : {std::pair{k, 1.0}, std::pair{p.partner, -1.0}}) {
      const int32_t type = face1[int64_t{kFaceRecord} * (face - 1) + 4];
      get_face_nodes_(face, std::span<int32_t, 16>(nodes));
      const int32_t count = csoft::face_node_count(type);
      for (int32_t i = 1; i <= count; ++i) {
        const int32_t node = nodes[static_cast<size_t>(i - 1)];
        if (node < 1) continue;
        const double w = sign * csoft::node_weight(type, i);
        double* f = force + 3LL * (node - 1);
        for (int c = 0; c < 3; ++c) f[c] += w * p.force[c];
      }
    }
  }
}

// The law on the pair of lower face k at opening u: its largest opening
// updated, its force vector and the fracture work into the slot; returns the
// force along the normal n of face k (0 for none). `open` tells whether both
// faces are exterior.
double pair_force(double* record, bool open, double u, double a, const double* n, PairForce& p) {
  if (!open) return 0.0;
  const double energy = record[0], sc = record[1];
  if (energy == 0.0 || !(sc > 0.0)) return 0.0;
  const double dc = csoft::critical_opening(record);
  if (!(dc > 0.0) || !std::isfinite(dc)) return 0.0;
  // A largest opening below the stiff branch, or not a number, is taken
  // as its end.
  const bool floored = !(record[2] > kStiffEnd * dc);
  const double dm = floored ? kStiffEnd * dc : record[2];
  if (!(dm < dc) || u > dc) {
    p.parted = true;
    return 0.0;
  }
  if (!(u >= 0.0 && u <= dc)) return 0.0;
  const double t = csoft::traction(u, dc, sc, dm);
  const double dm_new = u > dm ? u : dm;
  record[2] = dm_new;
  p.active = true;
  for (int c = 0; c < 3; ++c) p.force[c] = a * t * n[c];
  const double before = 1.0 - dm / dc, after = 1.0 - dm_new / dc;
  p.work = 0.5 * sc * a * dc * (before * before - after * after);
  // The stiff branch is passed once: its area is counted when the opening
  // first leaves it.
  if (floored && u > dm) p.work += kStiffWork * sc * dc * a;
  return a * t;
}

// One cycle of the law on every pair: the records, the forces into the
// buffer and the work, summed in face order, into the fracture total.
void evaluate_pairs(const int32_t* neigh, const int32_t* ext, const double* center,
                    const double* norm, const double* area, double* csoft) {
  const int32_t faces = ig(kFaceCount);
  // Each pair writes only its own slot of the buffer and the record of its
  // lower face, so the pairs run in any order.
  if (pairs.size() < static_cast<size_t>(faces) + 1) pairs.resize(static_cast<size_t>(faces) + 1);
#pragma omp parallel for schedule(static)
  for (int32_t k = 1; k <= faces; ++k) {
    PairForce& p = pairs[static_cast<size_t>(k)];
    p = PairForce{};
    const int32_t b = neigh[k - 1];
    if (b < k) continue;
    double* record = csoft + int64_t{kCsoft} * (k - 1);
    const double* n = norm + 3LL * (k - 1);
    const double* ck = center + 3LL * (k - 1);
    const double* cb = center + 3LL * (b - 1);
    const double u = (cb[0] - ck[0]) * n[0] + (cb[1] - ck[1]) * n[1] + (cb[2] - ck[2]) * n[2];
    // The work over the opening increment since the last cycle, by the
    // trapezoidal rule between the force then (0 when the pair held none)
    // and the force now.
    const double last_force = std::fabs(record[4]), last_u = record[3];
    const bool parted = csoft::parted(record);
    const double new_force =
        pair_force(record, ext[k - 1] == 1 && ext[b - 1] == 1, u, area[k - 1], n, p);
    if (p.active) p.partner = b;
    if (last_force != 0.0 || new_force != 0.0)
      p.done = 0.5 * (last_force + new_force) * (u - last_u);
    record[3] = std::isfinite(u) ? u : 0.0;
    // The sign bit is the parted mark alone. Faces that still coincide, the
    // normal into the negative octant, are open by -0 and get a force of -0,
    // which must neither part a fresh pair nor clear the mark of a parted one.
    const double magnitude = std::fabs(new_force);
    record[4] = parted || p.parted ? -magnitude : magnitude;
  }
  double work = 0.0, done = 0.0;
  for (int32_t k = 1; k <= faces; ++k) {
    const PairForce& p = pairs[static_cast<size_t>(k)];
    if (p.active) work += p.work;
    done += p.done;
  }
  rg(kFractureEnergyTotal) += work;
  rg(kCohesiveWorkExcess) += done - work;
}

}  // namespace

namespace csoft {

double stored_energy() {
  if (ig(kCohesiveSoftening) != 1 || ig(kFaceCount) < 1) return 0.0;
  const DbView<double> records = db_view(slot::ip_split_csoft);
  const int64_t faces = std::min<int64_t>(ig(kFaceCount), records.size() / kCsoft);
  double stored = 0.0;
  for (int64_t k = 0; k < faces; ++k) {
    const double* record = records.data() + kCsoft * k;
    if (record[4] != 0.0) stored += 0.5 * std::fabs(record[4]) * record[3];
  }
  return stored;
}

bool parted(const double* record) { return std::signbit(record[4]); }

double critical_opening(const double* record) {
  return record[0] / ((1.0 - kStiffEnd) * 0.5 * record[1]);
}

double traction(double u, double dc, double sc, double dm) {
  if (u > dm) return (1.0 - u / dc) * sc;
  return (1.0 - dm / dc) * sc * u / dm;
}

int32_t face_node_count(int32_t type) {
  static constexpr int32_t kNodes[] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? kNodes[type] : 0;
}

double node_weight(int32_t type, int32_t k) {
  switch (type) {
    case 1:
      return 1.0 / 3.0;
    case 2:
      return 0.25;
    case 3:
      return k <= 3 ? 1.0 / 3.0 : 0.0;
    case 4:
      return k <= 4 ? 0.027778 : k <= 8 ? 0.111111 : 0.444444;
    case 5:
      return k <= 3 ? 0.032 : k <= 9 ? 0.07533 : 0.452;
    case 6:
      return k <= 4 ? 1.0 / 64.0 : k <= 12 ? 3.0 / 64.0 : 9.0 / 64.0;
    default:
      return 0.0;
  }
}

}  // namespace csoft

void node_splitting_csoft_1_(const int32_t* neigh, const int32_t* ext, const double* center,
                             const double* norm, const double* area, const int32_t* face1,
                             double* csoft, double* force) {
  evaluate_pairs(neigh, ext, center, norm, area, csoft);
  add_pair_forces(ig(kFaceCount), face1, force);
}

void node_splitting_csoft_() {
  forces_pending = false;
  if (ig(kCohesiveSoftening) != 1 || ig(kFaceCount) < 1) return;
  if (ig(kGpuElementProcessing) > 0 && gpu_element_module_exists()) {
    // The device's element forces are being copied into the node force sums
    // until the force gathering: the pairs are evaluated now and their
    // forces added once the copy has landed.
    evaluate_pairs(&db_at(slot::ip_split_face_neigh, 1), &db_at(slot::ip_face_ext, 1),
                   &db_at(slot::ip_face_center, 1), &db_at(slot::ip_face_norm, 1),
                   &db_at(slot::ip_face_area, 1), &db_at(slot::ip_split_csoft, 1));
    forces_pending = true;
    return;
  }
  node_splitting_csoft_1_(&db_at(slot::ip_split_face_neigh, 1), &db_at(slot::ip_face_ext, 1),
                          &db_at(slot::ip_face_center, 1), &db_at(slot::ip_face_norm, 1),
                          &db_at(slot::ip_face_area, 1), &db_at(slot::ip_face_1, 1),
                          &db_at(slot::ip_split_csoft, 1), &db_at(slot::ip_node_force, 1));
}

void node_splitting_csoft_gathered_() {
  if (!forces_pending) return;
  forces_pending = false;
  add_pair_forces(ig(kFaceCount), &db_at(slot::ip_face_1, 1), &db_at(slot::ip_node_force, 1));
}
