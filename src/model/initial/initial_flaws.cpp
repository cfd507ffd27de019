// Random flaws on the free surface of glass parts: every point next to an
// external face of the target draws the largest flaw of its share of each
// such face from an extreme-value distribution and keeps the largest, with
// a random direction in the plane of the face normal.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "model/build/build_internal.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "initial_states.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "model/tables/tables_internal.h"

namespace {

constexpr int32_t kGlassType = 47;
constexpr int32_t kFlawSize = 8;  // then 9..11 the direction, 12 the crack-shape ratio
constexpr int32_t kFlawShapeRatio = 12;
// Points next to the corners, examined per class.
constexpr int32_t kExaminedPoints[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

// Entity types outside these four leave message at 0, so nothing is raised for them and the
// command simply goes on with whatever the mask holds.
void stop_for_missing_target(int32_t type, int32_t k) {
  constexpr int32_t kw = kKeywordInitialFlawSurfaceRandom;
  int32_t message = 0;
  if (type == kEntityPart) message = kMsgInvalidPartId;
  if (type == kEntityPartSet) message = kMsgInvalidPartSetId;
  if (type == kEntityGeometrySet) message = kMsgInvalidGeometrySetId;
  if (type == kEntityGeometry) message = kMsgInvalidGeometryId;
  if (message != 0) error0_(kw, k, 2, 3, message, 1);
}

}  // namespace

// Keeps the larger of a_cur and a new draw, so a caller starts a_cur at 0 and calls once per face.
// With a_jumbo * rho = 1000, area / a_jumbo = 0.001 and u = 0.5, the ratio log_u / l2 is about
// 693, its log 6.54, and 6.54 / 6.91 makes g about 0.947 a_max, leaving a flaw of 0.053 a_max.
void random_surface_flaw_(double rho, double a_jumbo, double a_max, double area,
                          std::span<const double, 3> n, double& a_cur, std::span<double, 3> dir) {
  // The flag lives in the global integers, so the four discarded draws happen once and not again
  // for later points or commands. Changing their number shifts the whole random sequence.
  if (ig(kSurfaceFlawDrawsStarted) == 0) {
    ig(kSurfaceFlawDrawsStarted) = 1;
    for (int k = 0; k < 4; ++k) (void)uniform_random_float_();
  }
  const float u = uniform_random_float_();
  const double log_u = static_cast<double>(std::log(u));
  const double l1 = std::log(a_jumbo * rho);
  const double l2 = std::log(1.0 - area / a_jumbo);
  double g = std::log(log_u / l2) * a_max / l1;
  // Caps the flaw at a_max. Draws of u close to 1 make the ratio smaller than 1 and g negative;
  // the negated test also sends a NaN to 0.
  if (!(g >= 0.0)) g = 0.0;
  const double a = a_max - g;
  // With a_cur at 0, a draw of zero or below is dropped here. The angle is drawn after this test,
  // so the amount of random numbers used depends on which flaws are kept.
  if (!(a > a_cur)) return;
  a_cur = a;
  const double theta = std::numbers::pi * uniform_random_double_();
  const double ax = std::abs(n[0]), ay = std::abs(n[1]), az = std::abs(n[2]);
  std::array<double, 3> t{};
  // Builds a vector perpendicular to n from its largest component, which keeps t away from zero
  // length for any nonzero normal. For n = (0, 0, 1) the last branch gives (-1, 0, 0).
  if (ax >= ay && ax >= az)
    t = {n[1], -n[0], 0.0};
  else if (ay >= az)
    t = {0.0, n[2], -n[1]};
  else
    t = {-n[2], 0.0, n[0]};
  const double l = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  if (l > 0.0)
    for (double& v : t) v /= l;
  // For a unit n the two vectors are orthonormal, so dir has unit length too; half a turn is
  // enough to cover each line in their plane once.
  for (size_t i = 0; i < 3; ++i) dir[i] = n[i] * std::cos(theta) + t[i] * std::sin(theta);
}

void initial_flaw_distribution_surface_() {
  constexpr int32_t kw = kKeywordInitialFlawSurfaceRandom;
  const int32_t commands = keyword_command_count(kw);
  if (commands == 0) return;
  error_code_(0, 0, 0, 0);
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  std::vector<int32_t> mask(static_cast<size_t>(nodes) + 1, 0);
  std::vector<char> flagged(static_cast<size_t>(faces) + 1, 0);
  for (int32_t k = 1; k <= commands; ++k) {
    // The marking call below can overwrite entity, with -1 standing for a target that was not
    // found, so shown_entity keeps the number for the log.
    int32_t type = tables::int_word(kw, k, 2), entity = tables::int_word(kw, k, 3);
    const int32_t shown_entity = entity;
    const double rho = tables::real_word(kw, k, 1), a_jumbo = tables::real_word(kw, k, 2);
    const double a_max = tables::real_word(kw, k, 3), ratio = tables::real_word(kw, k, 4);
    std::fill(mask.begin(), mask.end(), 0);
    std::fill(flagged.begin(), flagged.end(), 0);
    mark_nodes_in_entity_(mask, type, entity, 0);
    if (entity == -1) stop_for_missing_target(type, k);
    for (int32_t g = 1; g <= faces; ++g) {
      if (db_at(slot::ip_face_ext, g) == 0) continue;
      const int32_t corners = is_triangle_face_type(face_type_(g)) ? 3 : 4;
      bool all = true;
      for (int32_t j = 1; j <= corners && all; ++j) {
        // Face records are 6 entries wide: corner 2 of face 3 is entry 14. An unset node or one
        // outside the target rejects the whole face.
        const int32_t node = db_at(slot::ip_face_1, 6LL * (g - 1) + j);
        all = node > 0 && mask[static_cast<size_t>(node - 1)] != 0;
      }
      flagged[static_cast<size_t>(g)] = all ? 1 : 0;
    }
    double total = 0.0;
    int32_t flaws = 0;
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t count = ig(kSolidCountFirst + cls - 1);
      for (int32_t e = 1; e <= count; ++e) {
        for (int32_t p = 1; p <= kExaminedPoints[cls]; ++p) {
          // Restarts for each point and command, so the faces of one point compete with each other
          // but not with an earlier command; a later command that draws a flaw here overwrites the
          // stored one.
          double a_cur = 0.0;
          std::array<double, 3> dir{};
          std::array<int32_t, 3> next{};
          std::array<double, 3> shares{};
          ip_external_face_(e, cls, p, next, shares);
          for (int32_t g : next) {
            if (g < 1 || flagged[static_cast<size_t>(g)] == 0) continue;
            // Reached only for a point next to a selected face, so other materials deeper inside
            // the target raise nothing.
            if (element_mat_type_(e, cls) != kGlassType)
              error0_(kw, k, 0, 0, kMsgInvalidMaterialType, 1);
            // Splits the face evenly over its corners: a quadrilateral of area 8 gives each
            // adjoining point 2, a triangle of area 6 also 2.
            const double area =
                db_at(slot::ip_face_area, g) / (is_triangle_face_type(face_type_(g)) ? 3.0 : 4.0);
            // Counts the share whether or not its draw leaves a flaw, so the reported area can
            // exceed what the flawed points cover.
            total += area;
            const std::array<double, 3> n{db_at(slot::ip_face_norm, 3LL * g - 2),
                                          db_at(slot::ip_face_norm, 3LL * g - 1),
                                          db_at(slot::ip_face_norm, 3LL * g)};
            random_surface_flaw_(rho, a_jumbo, a_max, area, n, a_cur, dir);
          }
          // A point without a positive flaw keeps its history variables as they were, including
          // the shape ratio.
          if (a_cur > 0.0) {
            ++flaws;
            store_history_variable_(e, cls, p, kFlawSize, a_cur);
            for (int32_t i = 0; i < 3; ++i)
              store_history_variable_(e, cls, p, kFlawSize + 1 + i, dir[static_cast<size_t>(i)]);
            store_history_variable_(e, cls, p, kFlawShapeRatio, ratio);
          }
        }
      }
    }
    if (k == 1) {
      write_iinfo_("[ RANDOM SURFACE FLAWS ]", 0, 24, 0);
      write_blank_();
    }
    const auto iline = [](std::string_view label, int32_t value) {
      write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
    };
    const auto rline = [](std::string_view label, double value) {
      write_rinfo_(info_label(label), value, kInfoLabelWidth);
    };
    iline("  COMMAND ID", k);
    // Reads the type from the table again, since the local copy was handed to the marking call.
    write_entity_type_info_(tables::int_word(kw, k, 2));
    iline("  Entity ID", shown_entity);
    rline("  Total area", total);
    iline("  Number of flaws", flaws);
    rline("  rho", rho);
    rline("  A_jumbo", a_jumbo);
    rline("  a_max", a_max);
    rline("  ac_ratio", ratio);
    write_blank_();
  }
}
