// Initial damage of the integration points: random flaw damage over the
// volume ("INITIAL_DAMAGE_RANDOM") or at the exterior surface
// ("INITIAL_DAMAGE_SURFACE_RANDOM") of a region, optionally spread to the
// largest damage within a radius and turned into an initial yield stress by
// a curve, and damage from a function of position ("INITIAL_DAMAGE_FUNCTION").
// All run once at model build, on the main thread, in one generator sequence.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "materials/damage/initial_fields.h"
#include "materials/damage/point_neighbourhood.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "parameters.h"

namespace {

// Corner integration points sampled by the random commands, per class.
constexpr int32_t kCornerPoints[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

// Integer fields of a keyword lie record after record in one pool, and both k and w count from 1.
// With a record length of 4, field 2 of command 3 is at position 4 * 2 + 2 = 10.
int32_t int_field(int32_t kw, int32_t k, int64_t w) {
  return db_at(db_sub(slot::ip_ikey, kw), keyword_record_length(kPoolI, kw) * (k - 1) + w);
}
double real_field(int32_t kw, int32_t k, int64_t w) {
  return db_at(db_sub(slot::ip_rkey, kw), keyword_record_length(kPoolR, kw) * (k - 1) + w);
}
// Function ID written in place of real field w (0 for a plain value).
int32_t function_field(int32_t kw, int32_t k, int64_t w) {
  // The function list can be shorter than the real fields, so a position past its filled length
  // means a plain value. IDs are stored as reals there, hence the rounding.
  const slot::R s = db_sub(slot::ip_rfcn, kw);
  const int64_t j = keyword_record_length(kPoolR, kw) * (k - 1) + w;
  return j <= db_filled_length(kPoolR, s) ? static_cast<int32_t>(std::lround(db_at(s, j))) : 0;
}

// The first draw of a run while the generator is not seeded: seeds it from
// "%seed" and discards `discarded` values.
void start_generator(int32_t discarded) {
  // The flag is global, so whichever command draws first decides how many values are discarded;
  // later calls return here and continue the same sequence.
  if (ig(kRandomStarted) != 0) return;
  ig(kRandomStarted) = 1;
  initialize_random_number_generator_(0);
  for (int32_t k = 0; k < discarded; ++k) (void)uniform_random_float_();
}

// Internal index of curve ID `id` of field `field`; a missing ID stops the run.
int32_t resolved_curve(int32_t kw, int32_t k, int32_t field, int32_t id) {
  // ID 0 means that no curve was given and is not an error. Callers test the returned index
  // against 0 to skip the curve.
  if (id == 0) return 0;
  const int32_t index = curve_u2i_(id, 0);
  if (index == 0) error1_(kw, k, 1, field, kMsgInvalidCurveFunctionId, 1, id, 0, 0);
  return index;
}

// Marks the nodes of the command's entity (types 2, 6, 7, 8, 9); a wrong
// type or an entity that does not exist stops the run.
void mark_entity(int32_t kw, int32_t k, std::vector<int32_t>& mask) {
  // The marking call below reports a missing entity by changing id to -1, so the ID that was
  // entered is kept in `given` for the message.
  int32_t type = int_field(kw, k, 1), id = int_field(kw, k, 2);
  const int32_t given = id;
  if (type != kEntityMaterial && type != kEntityPart && type != kEntityPartSet &&
      type != kEntityGeometrySet && type != kEntityGeometry)
    error1_(kw, k, 1, 1, kMsgInvalidEntityType, 1, type, 0, 0);
  // A material that does not exist would mark nothing: stop instead.
  if (type == kEntityMaterial && mat_u2i_(id) == 0)
    error1_(kw, k, 1, 2, kMsgInvalidMaterialId, 1, given, 0, 0);
  // The mask is shared by all commands of a keyword, so the nodes of the previous command must be
  // cleared first.
  std::fill(mask.begin(), mask.end(), 0);
  mark_nodes_in_entity_(mask, type, id, 0);
  if (id != -1) return;
  const int32_t message = type == kEntityPart       ? kMsgInvalidPartId
                          : type == kEntityPartSet  ? kMsgInvalidPartSetId
                          : type == kEntityGeometry ? kMsgInvalidGeometryId
                                                    : kMsgInvalidGeometrySetId;
  error1_(kw, k, 1, 2, message, 1, given, 0, 0);
}

// True when the first `count` nodes of the element are all marked.
bool all_marked(int32_t e, int32_t cls, int32_t count, const std::vector<int32_t>& mask,
                std::array<int32_t, kMaxElementNodes>& nodes) {
  // Node numbers count from 1 and the mask from 0. A node number below 1 counts as unmarked, so it
  // excludes the element.
  nodes.fill(0);
  element_nodes_(e, cls, nodes);
  for (int32_t j = 0; j < count; ++j) {
    const int32_t n = nodes[static_cast<size_t>(j)];
    if (n < 1 || mask[static_cast<size_t>(n - 1)] == 0) return false;
  }
  return true;
}

// The damage is the abscissa of the curve. Without a curve the yield stress of the point stays
// untouched.
void set_yield_from_curve(int32_t e, int32_t cls, int32_t p, int32_t curve, double damage) {
  if (curve == 0) return;
  double y = 0.0;
  load_curve_(curve, damage, y);
  set_sigy_level_(e, cls, p, y);
}

// Elements taking part in the neighbourhood step, with the positions and
// damage of all their points.
struct Counted {
  // The order of this list is the order in which elements enter the grid; spread_damage relies on
  // it to find the points of element k again.
  std::vector<std::array<int32_t, 2>> elements;  // (element, class)
  PointNeighbourhood grid;
  // Work space for one element at a time: each add overwrites it, and only the first kClassPoints
  // entries are then valid.
  std::array<double, 3 * kMaxIntegrationPoints> x{};
  std::array<double, kMaxIntegrationPoints> d{};

  // Reads the damage as it stands at the call, so it must follow the element's own draws. It takes
  // all points of the class, including those beyond the sampled corner points, which can thus
  // receive damage from the spreading.
  void add(int32_t e, int32_t cls, double radius) {
    const int32_t points = kClassPoints[cls];
    for (int32_t p = 1; p <= points; ++p) {
      std::span<double, 3> at(&x[3 * static_cast<size_t>(p - 1)], 3);
      ip_coord_(e, cls, p, at);
      d[static_cast<size_t>(p - 1)] = damage_level_(e, cls, p);
    }
    std::array<double, 3> centre{};
    element_center_(e, cls, centre);
    grid.add_element(centre, 0, radius, x.data(), d.data(), points);
    elements.push_back({e, cls});
  }
};

// Every point of the counted elements takes the largest damage within R;
// `searching` (when given) limits the search to the points it flags, the
// others keeping their own value. The difference to the current damage is
// added with the selector, and the yield stress follows the curve.
void spread_damage(Counted& counted, double radius, int32_t selector, int32_t curve,
                   const std::vector<char>* searching) {
  if (counted.elements.empty()) return;
  counted.grid.build(radius);
  // The maxima for all points are gathered before the loop changes any damage, so the result does
  // not depend on element order and a spread value is not spread again within the command.
  std::vector<double> largest;
  counted.grid.extremes(true, false, largest);
  for (size_t k = 0; k < counted.elements.size(); ++k) {
    const auto [e, cls] = counted.elements[k];
    const int64_t first = counted.grid.first_point(static_cast<int32_t>(k));
    for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
      // Position of the point in grid order. The same index is used for `searching`, which must
      // therefore hold kClassPoints entries for each counted element, in the order of the add
      // calls.
      const size_t j = static_cast<size_t>(first + p - 1);
      const double current = damage_level_(e, cls, p);
      const double value = searching != nullptr && (*searching)[j] == 0 ? current : largest[j];
      // Adding the difference brings the point to the wanted value: with current damage 0.2 and a
      // maximum of 0.5, 0.3 is added. A point that is not searching adds 0.
      add_damage_level_(e, cls, p, value - current, selector);
      set_yield_from_curve(e, cls, p, curve, value);
    }
  }
}

void echo_random(int32_t k, double a, double b, double d_max, double r) {
  constexpr int32_t kw = kKeywordInitialDamageRandom;
  if (k == 1) {
    write_iinfo_("[ INITIAL DAMAGE RANDOM ]", 0, 25, 0);
    write_blank_();
  }
  const auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  const auto rline = [](std::string_view label, double value) {
    write_rinfo_(info_label(label), value, kInfoLabelWidth);
  };
  iline("  COMMAND ID", k);
  write_entity_type_info_(int_field(kw, k, 1));
  iline("  Entity ID", int_field(kw, k, 2));
  rline("  A", a);
  rline("  B", b);
  rline("  D_max", d_max);
  rline("  R", r);
  iline("  cid", int_field(kw, k, 3));
  iline("  did", int_field(kw, k, 4));
  write_blank_();
}

}  // namespace

// Draws the largest flaw damage in a volume by inverting its distribution. For flaw density a *
// exp(-b * d) up to d_max, the chance u that no flaw exceeds d is exp(-volume * a / b * (exp(-b *
// d) - exp(-b * d_max))), solved here for d. With volume 1, a = 10, b = 2, d_max = 1 and u = 0.5,
// the outer logarithm takes 0.139 + 0.135 = 0.274 and d is about 0.65. A larger volume gives
// larger damage.
double initial_damage_distribution_compute_(double volume, double a, double b, double d_max) {
  start_generator(10);
  const float u = uniform_random_float_();
  // The logarithm of 0 and the division by b must be avoided. The number is drawn before this
  // test, so b = 0 still uses up one value of the sequence.
  if (u == 0.0f || b == 0.0) return 0.0;
  const double g = static_cast<double>(std::log(u));
  const double d = -(1.0 / b) * std::log(-g / volume * b / a + std::exp(-b * d_max));
  // A negative solution means that the draw fell in the share of cases without any flaw, such as u
  // = 0.01 in the example above.
  return d > 0.0 ? d : 0.0;
}

// Same draw for a density given as a function, without a closed form. The density is integrated
// from d_max downwards in steps of d_max / 100 until the integral reaches t = -ln(u) / volume; the
// damage there is the result. Unlike the closed form, it discards no values when it makes the
// first draw.
double initial_damage_distribution_compute_fcn_(double volume, int32_t function, double d_max) {
  start_generator(0);
  const float u = uniform_random_float_();
  if (u == 0.0f) return 0.0;
  const double t = -static_cast<double>(std::log(u)) / volume;
  double d = d_max, previous = 0.0;
  // The function may be a curve of d or an expression in the damage variable, so both are set
  // before each evaluation.
  expression_variable(kVarDamage) = d;
  load_curve_(function, d, previous);
  const double h = d_max / 100.0;
  double integral = 0.0;
  while (d > 0.0) {
    d -= h;
    double next = 0.0;
    expression_variable(kVarDamage) = d;
    load_curve_(function, d, next);
    const double m = 0.5 * h * (previous + next);
    integral += m;
    // Steps back linearly into the interval that passed t; m cannot be 0 here, as it has just
    // raised the sum above t. With constant density 10, d_max = 1 and t = 0.693, the sum is 0.7 at
    // d = 0.93 and the result is 0.93 + 0.007 / 0.1 * 0.01 = 0.9307.
    if (integral > t) return std::max(d + (integral - t) / m * h, 0.0);
    previous = next;
  }
  // The whole density integrates to no more than t, so the point has no flaw.
  return std::max(d, 0.0);
}

// Inverts a Weibull law in 1 - d with scale q and exponent m, where the area scales the expected
// number of flaws. With q = 0.5, m = 2, area 1 and u = 0.5, d = 1 - 0.5 * sqrt(0.693), about 0.58.
// Small u or a large area brings d towards 1, where d_max limits it.
double initial_damage_distribution_compute_surface_(double area, double q, double m, double d_max) {
  if (ig(kRandomStarted) == 0)
    for (int32_t k = 0; k < 4; ++k) (void)uniform_random_float_();
  const double u = uniform_random_float_();
  // At u = 1 the logarithm would be infinite.
  if (u == 1.0) return 0.0;
  const double d = 1.0 - q * std::pow(-std::log(1.0 - u) / area, 1.0 / m);
  // An area of 0 together with u = 0 gives 0 / 0. The clamp would pass a NaN on, so it is caught
  // first.
  if (std::isnan(d)) return 0.0;
  return std::clamp(d, 0.0, d_max);
}

// Looks up the parameters for one part by its internal index. The first command that covers the
// part wins, and only the part and part set types are considered; with no match all outputs stay
// zero.
void initial_damage_distribution_get_parameters_(int32_t part, double& a, double& b, double& d_max,
                                                 double& r, int32_t& curve) {
  constexpr int32_t kw = kKeywordInitialDamageRandom;
  a = b = d_max = r = 0.0;
  curve = 0;
  // Commands hold user IDs, so the internal index is translated once before comparing.
  const int32_t part_id = part_i2u_(part);
  for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
    const int32_t type = int_field(kw, k, 1);
    int32_t id = int_field(kw, k, 2);
    bool covers = type == kEntityPart && id == part_id;
    if (type == kEntityPartSet) {
      std::vector<int32_t> list;
      int32_t count = 0;
      mark_parts_in_set_(list, count, id, 0);
      covers = std::find(list.begin(), list.begin() + std::max(count, 0), part_id) !=
               list.begin() + std::max(count, 0);
    }
    if (!covers) continue;
    a = real_field(kw, k, 1);
    b = real_field(kw, k, 2);
    d_max = real_field(kw, k, 3);
    // A d_max of 0 is read as 1 here.
    if (d_max == 0.0) d_max = 1.0;
    r = real_field(kw, k, 4);
    const int32_t cid = int_field(kw, k, 3);
    curve = cid != 0 ? curve_u2i_(cid, 0) : 0;
    // The curve is mandatory for this lookup: a cid of 0 stops the run too, unlike in
    // resolved_curve.
    if (curve == 0) error1_(kw, k, 1, 7, kMsgInvalidCurveFunctionId, 1, cid, 0, 0);
    return;
  }
}

// Draws proceed by command, class, element and point from one sequence, so changing the loop order
// changes the damage of the points.
void initial_damage_distribution_() {
  constexpr int32_t kw = kKeywordInitialDamageRandom;
  const int32_t commands = keyword_command_count(kw);
  if (commands == 0) return;
  std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t did = int_field(kw, k, 4);
    const double a = real_field(kw, k, 1), b = real_field(kw, k, 2);
    const double d_max = real_field(kw, k, 3), r = real_field(kw, k, 4);
    // The 7 and 3 passed here are field positions for the error message, not pool indices: cid is
    // integer field 3, and the density function stands in place of real field 1.
    const int32_t curve = resolved_curve(kw, k, 7, int_field(kw, k, 3));
    const int32_t density = resolved_curve(kw, k, 3, function_field(kw, k, 1));
    // A command without density or without a damage limit is skipped before any draw, so it does
    // not shift the random sequence of the commands after it.
    if ((a == 0.0 && density == 0) || d_max == 0.0) continue;
    mark_entity(kw, k, mask);
    Counted counted;
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
        if (!all_marked(e, cls, kClassNodes[cls], mask, nodes)) continue;
        // Each sampled point stands for an equal share of the element: a volume of 8 over 8 points
        // gives 1 per draw.
        const double v = element_volume_(e, cls) / kCornerPoints[cls];
        for (int32_t p = 1; p <= kCornerPoints[cls]; ++p) {
          // A density function takes precedence over a and b.
          const double d = density != 0
                               ? initial_damage_distribution_compute_fcn_(v, density, d_max)
                               : initial_damage_distribution_compute_(v, a, b, d_max);
          add_damage_level_(e, cls, p, d, did);
          set_yield_from_curve(e, cls, p, curve, d);
        }
        // Must follow the point loop, as add reads back the damage just set.
        if (r != 0.0) counted.add(e, cls, r);
      }
    }
    // Spreading waits until all elements of the command are in the grid; otherwise neighbours with
    // higher numbers would be missed.
    if (r != 0.0) spread_damage(counted, r, did, curve, nullptr);
    echo_random(k, a, b, d_max, r);
  }
}

void initial_damage_distribution_surface_() {
  constexpr int32_t kw = kKeywordInitialDamageSurfaceRandom;
  const int32_t commands = keyword_command_count(kw);
  if (commands == 0) return;
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  std::vector<char> selected(static_cast<size_t>(faces) + 1, 0);
  // The neighbour table is consulted only if it has an entry for each face, which keeps the lookup
  // below within bounds.
  const bool split = ig(kNodeSplitting) != 0 &&
                     db_view(slot::ip_split_face_neigh).size() >= static_cast<size_t>(faces);
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t did = int_field(kw, k, 4);
    const double q = real_field(kw, k, 1), m = real_field(kw, k, 2);
    const double d_max = real_field(kw, k, 3), r = real_field(kw, k, 4);
    const int32_t curve = resolved_curve(kw, k, 7, int_field(kw, k, 3));
    if (q == 0.0 || d_max == 0.0) continue;
    mark_entity(kw, k, mask);
    for (int32_t f = 1; f <= faces; ++f) {
      char on = db_at(slot::ip_face_ext, f) != 0 ? 1 : 0;
      // Only corner nodes decide whether a face belongs to the region. A face record has 6 node
      // slots, of which the first 3 or 4 are checked.
      const int32_t corners = is_triangle_face_type(face_type_(f)) ? 3 : 4;
      for (int32_t j = 1; j <= corners && on; ++j) {
        const int32_t n = db_at(slot::ip_face_1, 6LL * (f - 1) + j);
        on = n > 0 && mask[static_cast<size_t>(n - 1)] != 0;
      }
      // A face with an entry in the split neighbour table is not taken as exterior surface.
      if (on && split && db_at(slot::ip_split_face_neigh, f) != 0) on = 0;
      // Written for unselected faces too, so nothing remains from the previous command.
      selected[static_cast<size_t>(f)] = on;
    }
    Counted counted;
    std::vector<char> searching;
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
        bool touched = false;
        std::array<char, kMaxIntegrationPoints> next_to{};
        for (int32_t p = 1; p <= kCornerPoints[cls]; ++p) {
          std::array<int32_t, 3> near{};
          std::array<double, 3> shares{};
          ip_external_face_(e, cls, p, near, shares);
          double value = 0.0;
          for (size_t j = 0; j < 3; ++j) {
            const int32_t f = near[j];
            if (f < 1 || selected[static_cast<size_t>(f)] == 0) continue;
            // The flag is set even if the draw gives no damage, so the point still searches its
            // neighbourhood later.
            next_to[static_cast<size_t>(p - 1)] = 1;
            touched = true;
            // A point at an edge or corner of the body can adjoin several selected faces; each
            // gets its own draw with its share of the area, and the largest counts.
            value = std::max(value,
                             initial_damage_distribution_compute_surface_(shares[j], q, m, d_max));
          }
          if (value == 0.0) continue;
          add_damage_level_(e, cls, p, value, did);
          set_yield_from_curve(e, cls, p, curve, value);
        }
        // Only elements with a point at the selected surface enter the grid, so elements deeper
        // inside neither give nor receive spread damage.
        if (r == 0.0 || !touched) continue;
        counted.add(e, cls, r);
        // Kept in step with the add call, so that entry j describes point j of the grid. Points
        // not flagged keep their damage but can still be the maximum for others.
        searching.insert(searching.end(), next_to.begin(), next_to.begin() + kClassPoints[cls]);
      }
    }
    if (r != 0.0) spread_damage(counted, r, did, curve, &searching);
  }
}

void initial_damage_function_() {
  constexpr int32_t kw = kKeywordInitialDamageFunction;
  const int32_t commands = keyword_command_count(kw);
  if (commands == 0) return;
  std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t fid = int_field(kw, k, 3), did = int_field(kw, k, 4);
    // A function ID of 0 names no function: the command cannot be applied.
    if (fid == 0) error1_(kw, k, 1, 3, kMsgInvalidCurveFunctionId, 1, fid, 0, 0);
    const int32_t function = resolved_curve(kw, k, 3, fid);
    mark_entity(kw, k, mask);
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      for (int32_t e = 1; e <= ig(kSolidCountFirst + cls - 1); ++e) {
        // Corner nodes suffice here, whereas the random volume command requires all nodes of the
        // element to be marked.
        if (!all_marked(e, cls, kClassCorners[cls], mask, nodes)) continue;
        for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
          std::array<double, 3> x{};
          ip_coord_(e, cls, p, x);
          // The function is evaluated at abscissa 0 and varies through the position, which must
          // therefore be set before each evaluation.
          set_evaluation_position_(x.data(), x.data());
          double value = 0.0;
          load_curve_(function, 0.0, value);
          add_damage_level_(e, cls, p, value, did);
        }
      }
    }
    if (k == 1) {
      write_iinfo_("[ INITIAL DAMAGE FUNCTION ]", 0, 27, 0);
      write_blank_();
    }
    write_iinfo_(info_label("  COMMAND ID"), k, kInfoLabelWidth, 1);
    write_entity_type_info_(int_field(kw, k, 1));
    write_iinfo_(info_label("  Entity ID"), int_field(kw, k, 2), kInfoLabelWidth, 1);
    write_iinfo_(info_label("  fid"), fid, kInfoLabelWidth, 1);
    write_blank_();
  }
}
