// LOAD_FORCE_INTERACT in a cycle: for every pair the force a x e along the
// line from the side-2 point to the side-1 point, shared out to the nodes of
// both elements through their shape functions; the rows of
// "force_interact.out".
//
// The pair forces are computed first (on the main thread, in pair order, for
// a function curve, since the expression evaluator's state is global; else in
// parallel) and then added to the nodes in pair order, so that the nodal
// forces are the same for any number of threads.
#include "loads/force_interact.h"

#include <array>
#include <cmath>
#include <vector>

#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "expressions.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads.h"
#include "loads_internal.h"
#include "mesh_access.h"
#include "shape_functions.h"

namespace {

constexpr int64_t kMinParallelPairs = 64;

// One pair of a cycle: its two elements, their shape-function points, the
// force on side 1 and its unit direction.
struct PairForce {
  int32_t a, a_class, b, b_class;
  std::array<double, 4> xi_a, xi_b;
  std::array<double, 3> force, e;
};

// Elements and points of pair k (1-based) of a command; the distance r and
// the unit direction from point 2 to point 1.
void pair_geometry(int32_t mode, int64_t k, PairForce& p, double& r) {
  std::array<double, 3> x1{}, x2{};
  if (mode == kFiNearestCentre) {
    p.a = db_at(slot::ip_forcint_element_1, 2 * k - 1);
    p.a_class = db_at(slot::ip_forcint_element_1, 2 * k);
    p.b = db_at(slot::ip_forcint_enear_1, 2 * k - 1);
    p.b_class = db_at(slot::ip_forcint_enear_1, 2 * k);
    p.xi_a = element_centre_point(p.a_class);
    p.xi_b = element_centre_point(p.b_class);
    element_center_(p.a, p.a_class, x1);
    element_center_(p.b, p.b_class, x2);
  } else {
    p.a = db_at(slot::ip_forcint_enear_1, 2 * k - 1);
    p.a_class = db_at(slot::ip_forcint_enear_1, 2 * k);
    p.b = db_at(slot::ip_forcint_enear_2, 2 * k - 1);
    p.b_class = db_at(slot::ip_forcint_enear_2, 2 * k);
    for (int w = 0; w < 4; ++w) {
      p.xi_a[w] = db_at(slot::ip_forcint_xi_1, 4 * k - 3 + w);
      p.xi_b[w] = db_at(slot::ip_forcint_xi_2, 4 * k - 3 + w);
    }
    coordinate_at_parametric_location_(p.a, p.a_class, p.xi_a, x1);
    coordinate_at_parametric_location_(p.b, p.b_class, p.xi_b, x2);
  }
  double r2 = 0.0;
  for (int d = 0; d < 3; ++d) {
    p.e[d] = x1[d] - x2[d];
    r2 += p.e[d] * p.e[d];
  }
  r = std::sqrt(r2);
  // Coinciding points have no direction: no force.
  for (double& v : p.e) v = r > 0.0 ? v / r : 0.0;
}

void finish_pair(PairForce& p, double f, int32_t volume_switch, int64_t k) {
  double a = f;
  if (volume_switch == 0)
    a *= element_volume_(db_at(slot::ip_forcint_element_1, 2 * k - 1),
                         db_at(slot::ip_forcint_element_1, 2 * k));
  for (int d = 0; d < 3; ++d) p.force[d] = a * p.e[d];
}

void spread(double* eforce, int32_t element, int32_t cls, const std::array<double, 4>& xi,
            const std::array<double, 3>& force, double sign) {
  std::array<int32_t, kMaxElementNodes> nodes{};
  std::array<double, kMaxElementNodes> n{};
  const int32_t count = element_nodes_(element, cls, nodes);
  iso_parametric_shapefun_solid_(cls, xi.data(), n.data());
  for (int32_t j = 0; j < count; ++j)
    for (int d = 0; d < 3; ++d) eforce[3LL * (nodes[j] - 1) + d] += sign * n[j] * force[d];
}

// The forces of one command's pairs, each into its own slot.
void command_forces(int64_t base, std::vector<PairForce>& pairs) {
  const int32_t curve = db_at(slot::ip_forcint_idata, base + kFiCurve);
  const int32_t mode = db_at(slot::ip_forcint_idata, base + kFiMode);
  const int32_t volume_switch = db_at(slot::ip_forcint_idata, base + kFiVolumeSwitch);
  const int64_t first = db_at(slot::ip_forcint_idata, base + kFiElement1First);
  const int64_t last = db_at(slot::ip_forcint_idata, base + kFiElement1First + 1);
  pairs.clear();
  if (mode != kFiNearestCentre && mode != kFiCentreLine) return;
  if (last < first) return;
  pairs.resize(static_cast<size_t>(last - first + 1));
  const double t = rg(kCurrentTime);
  if (function_type_(curve) != kCurveTabulated) {
    for (int64_t k = first; k <= last; ++k) {
      PairForce& p = pairs[static_cast<size_t>(k - first)];
      double r = 0.0;
      pair_geometry(mode, k, p, r);
      expression_variable(kVarDistance) = r;
      finish_pair(p, curve_at_local_time(curve, t), volume_switch, k);
    }
    return;
  }
  const double f = curve_at(curve, t);
  const int64_t count = last - first + 1;
#pragma omp parallel for schedule(static) if (count > kMinParallelPairs)
  for (int64_t k = first; k <= last; ++k) {
    PairForce& p = pairs[static_cast<size_t>(k - first)];
    double r = 0.0;
    pair_geometry(mode, k, p, r);
    finish_pair(p, f, volume_switch, k);
  }
}

}  // namespace

void force_interact_() {
  const int32_t commands = keyword_command_count(kKeywordLoadForceInteract);
  if (commands < 1) return;
  double* eforce = db_view(slot::ip_node_eforce).data();
  const bool row = load_history_row_due();
  std::vector<PairForce> pairs;
  for (int32_t i = 1; i <= commands; ++i) {
    const int64_t base = int64_t{kForceInteractWords} * (i - 1);
    command_forces(base, pairs);
    double sum[3] = {0.0, 0.0, 0.0}, radial = 0.0;
    for (const PairForce& p : pairs) {
      spread(eforce, p.a, p.a_class, p.xi_a, p.force, 1.0);
      spread(eforce, p.b, p.b_class, p.xi_b, p.force, -1.0);
      for (int d = 0; d < 3; ++d) {
        sum[d] += p.force[d];
        radial += p.force[d] * p.e[d];
      }
    }
    if (!row) continue;
    const double total = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    fwrite_unit(kUnitForceInteract, "(e13.6,i10,5e13.5)",
                {rg(kCurrentTime), db_at(slot::ip_forcint_idata, base + kFiId), sum[0], sum[1],
                 sum[2], total, radial});
  }
}
