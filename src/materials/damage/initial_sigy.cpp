// Random initial yield stress ("INITIAL_YIELD_STRESS_RANDOM"): every point
// of the covered parts draws a volume-scaled Weibull yield stress, optionally
// replaced by the smallest one within a radius in the same part. Runs once at
// model build, after the initial damage, into the point's initial yield
// stress slot.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "materials/damage/initial_fields.h"
#include "materials/damage/point_neighbourhood.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "parameters.h"

namespace {

constexpr int32_t kw = kKeywordInitialYieldStressRandom;

// Words and commands both count from 1 and the records lie end to end: with a record length of 8,
// word 2 of command 3 is entry 18. Nothing checks k here, so callers keep it within the command
// count.
int32_t int_field(int32_t k, int64_t w) {
  return db_at(db_sub(slot::ip_ikey, kw), keyword_record_length(kPoolI, kw) * (k - 1) + w);
}
double real_field(int32_t k, int64_t w) {
  return db_at(db_sub(slot::ip_rkey, kw), keyword_record_length(kPoolR, kw) * (k - 1) + w);
}

// Per internal part index, the first command covering it (0: none). Every
// command is checked: a wrong entity type or a missing part or part set
// stops the run.
std::vector<int32_t> covering_commands() {
  const int32_t parts = ig(kPartCount);
  // One entry more than there are parts, so that an internal index, counted from 1, addresses it
  // directly; entry 0 stays unused.
  std::vector<int32_t> cover(static_cast<size_t>(parts) + 1, 0);
  std::vector<int32_t> list;
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    const int32_t type = int_field(k, 1), id = int_field(k, 2);
    list.clear();
    if (type == kEntityPart) {
      const int32_t part = part_u2i_(id, 0);
      if (part == 0) error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, id, 0, 0);
      // The list holds user IDs, as the loop below converts every entry to an internal index.
      list.push_back(id);
    } else if (type == kEntityPartSet) {
      int32_t count = 0, set_id = id;
      // The call gets a copy of the ID, which is then tested for -1, so the message can still
      // report the ID as given.
      mark_parts_in_set_(list, count, set_id, 0);
      if (set_id == -1) error1_(kw, k, 1, 2, kMsgInvalidPartSetId, 1, id, 0, 0);
      list.resize(static_cast<size_t>(std::max(count, 0)));
    } else {
      error1_(kw, k, 1, 1, kMsgInvalidEntityType, 1, type, 0, 0);
    }
    for (int32_t part_id : list) {
      const int32_t part = part_u2i_(part_id, 0);
      // Only an empty entry is filled, so the first of several commands on a part wins. Set
      // members without an internal index are skipped.
      if (part > 0 && cover[static_cast<size_t>(part)] == 0) cover[static_cast<size_t>(part)] = k;
    }
  }
  return cover;
}

}  // namespace

// A smaller volume gives a larger stress: with sigma0 = 100, m = 2 and -ln(1 - u) = 1, a volume of
// 4 gives 100 * (1/4)^(1/2) = 50 and a volume of 1 gives 100. Both volume and m are divisors and
// must not be 0.
double initial_sigy_distribution_compute_(double volume, double sigma0, double m, double sigma_min,
                                          double sigma_max) {
  // The started flag is global, so the generator is initialised once and later draws continue its
  // sequence.
  if (ig(kRandomStarted) == 0) {
    ig(kRandomStarted) = 1;
    initialize_random_number_generator_(0);
  }
  const double u = uniform_random_float_();
  double sigma = sigma0 * std::pow(-std::log(1.0 - u) / volume, 1.0 / m);
  if (sigma_max == 0.0) sigma_max = 1e20;
  if (sigma > sigma_max) sigma = sigma_max;
  // Applied last, so the lower bound wins should it exceed the upper one.
  if (sigma < sigma_min) sigma = sigma_min;
  return sigma;
}

// Builds the whole cover table, with its checks, on each call; loops over many elements do better
// to build it once, as the distribution routine does.
void initial_sigy_distribution_get_parameters_(int32_t part, double& sigma0, double& m,
                                               double& sigma_min, double& sigma_max, double& r) {
  sigma0 = m = sigma_min = sigma_max = r = 0.0;
  if (keyword_command_count(kw) == 0) return;
  const std::vector<int32_t> cover = covering_commands();
  if (part < 1 || static_cast<size_t>(part) >= cover.size()) return;
  const int32_t k = cover[static_cast<size_t>(part)];
  if (k == 0) return;
  sigma0 = real_field(k, 1);
  m = real_field(k, 2);
  sigma_min = real_field(k, 3);
  sigma_max = real_field(k, 4);
  r = real_field(k, 5);
}

void initial_sigy_distribution_() {
  if (keyword_command_count(kw) == 0) return;
  const std::vector<int32_t> cover = covering_commands();
  PointNeighbourhood grid;
  std::vector<std::array<int32_t, 2>> counted;
  std::array<double, 3 * kMaxIntegrationPoints> x{};
  std::array<double, kMaxIntegrationPoints> y{};
  double r_max = 0.0;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    // The draws follow this class, element and point order, so another order gives the same points
    // other values.
    for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
      const int32_t part = element_pid_(e, cls);
      if (part < 1 || static_cast<size_t>(part) >= cover.size()) continue;
      const int32_t k = cover[static_cast<size_t>(part)];
      if (k == 0) continue;
      const double sigma0 = real_field(k, 1), m = real_field(k, 2);
      const double low = real_field(k, 3), high = real_field(k, 4), r = real_field(k, 5);
      const int32_t points = kClassPoints[cls];
      if (sigma0 != 0.0)
        for (int32_t p = 1; p <= points; ++p)
          set_sigy_level_(
              e, cls, p,
              initial_sigy_distribution_compute_(ip_volume_(e, cls, p), sigma0, m, low, high));
      // Radius and command are fixed per part, so a part is either wholly in the grid or wholly
      // out of it.
      if (r == 0.0) continue;
      r_max = std::max(r_max, r);
      for (int32_t p = 1; p <= points; ++p) {
        ip_coord_(e, cls, p, std::span<double, 3>(&x[3 * static_cast<size_t>(p - 1)], 3));
        // Read back from the slot, so that points without a draw (sigma0 = 0) enter with the level
        // they already have.
        y[static_cast<size_t>(p - 1)] = sigy_level_(e, cls, p);
      }
      std::array<double, 3> centre{};
      element_center_(e, cls, centre);
      grid.add_element(centre, part, r, x.data(), y.data(), points);
      // Kept in step with add_element: entry k here is element k of the grid.
      counted.push_back({e, cls});
    }
  }
  if (counted.empty()) return;
  // The cells are sized for the largest radius of all commands; each element still searches within
  // its own.
  grid.build(r_max);
  std::vector<double> smallest;
  grid.extremes(false, true, smallest);
  for (size_t k = 0; k < counted.size(); ++k) {
    const auto [e, cls] = counted[k];
    const int64_t first = grid.first_point(static_cast<int32_t>(k));
    for (int32_t p = 1; p <= kClassPoints[cls]; ++p)
      set_sigy_level_(e, cls, p, smallest[static_cast<size_t>(first + p - 1)]);
  }
}
