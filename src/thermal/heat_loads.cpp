// Body and surface heat loads: the LOAD_THERMAL_BODY and
// LOAD_THERMAL_SURFACE records of the model build, and the heat they put
// into the elements in every heat step (temperatures, the work of thermal
// expansion, the command totals and "load_thermal_body.out" and
// "load_thermal_surface.out").
#include "thermal/heat_loads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "expressions.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_entry.h"
#include "model_sets.h"
#include "model_tables.h"
#include "shape_functions.h"
#include "text.h"
#include "thermal/thermal_internal.h"
#include "thermal_entry.h"
#include "units.h"
#include "output_entry.h"

namespace {

// The two keyword numbers select whose cards the shared helpers read, so one set of title, part
// and error routines serves both the body and the surface load.
constexpr int32_t kBodyKeyword = kKeywordLoadThermalBody;
constexpr int32_t kSurfaceKeyword = kKeywordLoadThermalSurface;
// Stride of the per-command tables, integer and real alike. Command k starts at entry 10 * (k - 1)
// + 1, so command 3 starts at 21. Changing it moves the records in the set-up, the heat step and
// the output rows together.
constexpr int64_t kCommandWords = 10;
constexpr int64_t kBodyEntryWords = 5;
constexpr int64_t kFaceEntryWords = 10;
constexpr int kTableTitleWidth = 100;
// Stands in for a card end time of 0. Being far beyond a usual run time, it keeps the window test
// t <= end true and leaves the termination time to decide in note_short_curve.
constexpr double kNoEnd = 1e20;
constexpr int kBulkModulus = 43;        // material word 44
constexpr int kExpansionIntegral = 76;  // material word 77: integral of the expansion curve
// Counted from 1, as part_word expects, unlike the two material words above, which index a plain
// row from 0.
constexpr int kPartExpansionWork = 12;  // part word 12
constexpr int32_t kArgumentTemperature = 3;
constexpr int kTripCapacity = 9;  // TRIP history variable of the heat capacity
// Above this covered share a face takes no heat. Below it the heat is reduced in proportion, so a
// face covered to 0.5 still receives half.
constexpr double kCoverLimit = 0.99;
constexpr int kVarNormalVelocity = 158;  // vnorm

// A result of 0 means that the material type keeps no temperature. The body load set-up leaves
// such elements out of its entries.
int32_t temperature_slot(int32_t e, int32_t c) {
  return material_type_entry(location_of_temperature_, element_mat_type_(e, c));
}

// The row is indexed from 0 while material numbers count from 1, so the element must have a
// material number of at least 1 for the pointer to lie inside the table.
const double* material_row(int32_t e, int32_t c) {
  return db_view(slot::ip_mat_parm).data() + kMaterialWords * (element_mat_id_(e, c) - 1);
}

// Word `word` (1-based) of the part record.
double& part_word(int32_t part, int32_t word) {
  return db_at(slot::ip_part_rdata, kPartWords * (part - 1) + word);
}

// The 160-character title of command k (the titles stand before the
// command's text fields).
std::string_view title_of(int32_t kw, int32_t k) {
  // Title and text fields of a command lie together, so the step from one title to the next is the
  // sum of both widths. With text fields of 80 characters the step is 240 and the title of command
  // 3 starts at character 481.
  const int64_t width = kLongTitleWidth + keyword_record_length(kPoolC, kw);
  return command_text(kw, width * (k - 1) + 1, kLongTitleWidth);
}

// The format fixes the columns: two for the mark, 100 for the title and ten for the number, which
// therefore ends in column 112.
void title_row(int unit, int32_t kw, int32_t k, int32_t id) {
  std::array<char, kLongTitleWidth> title{}, adjusted{};
  int32_t non_blank = 0;
  set_title_(title_of(kw, k), title, non_blank, kLongTitleWidth);
  title_adjust_(title, adjusted, id, kTableTitleWidth);
  fwrite_unit(unit, "(a2,a100,i10)",
              {"#%", std::string_view(adjusted.data(), kTableTitleWidth), id});
}

// Takes the curve number as written on the card, before curve_u2i_ turns it into an internal one.
// The curve must reach the earlier of load end and run end: with a run to 0.5, a curve ending at
// 0.6 passes even when the load has no end time.
void note_short_curve(int32_t id, double end, std::string_view keyword) {
  if (!(curve_end_(id) < std::min(end, rg(kTerminationTime)))) return;
  // The length passed along counts the 51 characters of the fixed text plus the keyword. Rewording
  // the text means changing that number too.
  write_tattention_(
      std::string("Curve is being used beyond its last data point in *") + std::string(keyword),
      static_cast<int32_t>(51 + keyword.size()));
  write_iattention_("  Curve ID = ", id, 13, 10);
  write_battention_();
  attention_raise_(attention::kCurveBeyondLastPoint);
}

void echo_title(int32_t kw, int32_t k) {
  // A blank title is echoed as "not defined", whose 11 characters are the length given. Other
  // titles pass their trimmed length, capped at 160.
  const std::string_view title = trim_blanks(title_of(kw, k));
  write_cinfo_(info_label("  TITLE"), title.empty() ? "not defined" : title, kInfoLabelWidth,
               title.empty() ? 11 : static_cast<int32_t>(std::min<size_t>(title.size(), 160)));
}

// Volume-fraction-weighted mean temperature of the listed points (all
// points when `points` is empty).
double mean_temperature(int32_t e, int32_t c, int32_t slot_t, std::span<const int32_t> points) {
  // Dividing by the sum of the weights makes the mean right for a subset of points too. Two listed
  // points at 300 and 320 with fractions of 0.25 each give 155 / 0.5 = 310. The fractions depend
  // on class and point number, not on the current volumes.
  double s = 0.0, w = 0.0;
  auto add = [&](int32_t p) {
    double t;
    get_history_variable_(e, c, p, slot_t, t);
    const double f = element_ip_vfrac_(p, c);
    s += f * t;
    w += f;
  };
  if (points.empty())
    for (int32_t p = 1; p <= kClassPoints[c]; ++p) add(p);
  else
    for (int32_t p : points) add(p);
  // A zero weight sum returns 0 instead of dividing by it.
  return w != 0.0 ? s / w : 0.0;
}

double capacity_at(const double* r, double t) {
  // The material row holds reals, so the curve number is rounded back to an integer. Curve 0 means
  // none; otherwise the curve value replaces the stored capacity and is not multiplied by it.
  const int32_t curve = static_cast<int32_t>(std::lround(r[thermal_word::kCapacityCurve]));
  if (curve == 0) return r[thermal_word::kHeatCapacity];
  double v = 0.0;
  load_curve_(curve, t, v);
  return v;
}

// Volumetric expansion coefficient over the rise dt from t: the stored
// coefficient, or three times the secant slope of the expansion curve.
double expansion_over(const double* r, double t, double dt) {
  // The difference of the integral over dt is the mean linear coefficient between the two
  // temperatures, and the factor 3 makes it volumetric. Integral values 0.0024 at 300 and 0.0036
  // at 400 give 3 * 0.0012 / 100 = 3.6e-5. A cooling step works as well, since numerator and dt
  // both change sign.
  const int32_t integral = static_cast<int32_t>(std::lround(r[kExpansionIntegral]));
  // A rise of 0 has no secant, so the stored coefficient is returned before the division by dt.
  if (dt == 0.0 || integral == 0) return r[thermal_word::kExpansion];
  double a = 0.0, b = 0.0;
  load_curve_(integral, t + dt, b);
  load_curve_(integral, t, a);
  return 3.0 * (b - a) / dt;
}

// Temperature rise dt of point p with the work of its thermal expansion.
void heat_point(int32_t e, int32_t c, int32_t p, int32_t slot_t, const double* r, double t,
                double dt, int32_t part) {
  const double alpha = expansion_over(r, t, dt);
  store_history_variable_(e, c, p, slot_t, t + dt);
  // Free expansion strain alpha * dt times volume, worked against the current pressure plus half
  // the pressure rise bulk * alpha * dt, the average of a linear rise. With pressure 1e6, bulk
  // modulus 1e11, alpha 3e-5 and dt 10, that is (1e6 + 1.5e7) * 3e-4 = 4800 per unit volume.
  const double work = (ip_pressure_(e, c, p) + 0.5 * r[kBulkModulus] * alpha * dt) *
                      ip_volume_(e, c, p) * alpha * dt;
  if (work == 0.0) return;
  // The same work goes to the point and to the part record, so the part's expansion work stays the
  // sum of what its points received.
  add_internal_energy_(e, c, p, work);
  part_word(part, kPartExpansionWork) += work;
}

bool output_due() {
  return ascii_row_due_();
}

// Parts of a part (6) or part-set (7) entity, as internal indices, in list
// order; other types end the run.
std::vector<int32_t> listed_parts(int32_t kw, int32_t k, int32_t line, int32_t type,
                                  int32_t entity) {
  // Repeats are kept: a part that comes twice from the set stands twice in the result. The body
  // load counts on this to heat such a part twice, while the surface load reduces the list to a
  // yes or no per part.
  std::vector<int32_t> parts;
  if (type == kEntityPart) {
    const int32_t p = part_u2i_(entity, 0);
    if (p == 0) error0_(kw, k, line, 3, kMsgInvalidPartId, 1);
    parts.push_back(p);
  } else if (type == kEntityPartSet) {
    std::vector<int32_t> ids;
    // The set number goes in through a copy because the call reports an unknown set by writing -1
    // into it, which must not overwrite the caller's value.
    int32_t count = 0, set_id = entity;
    mark_parts_in_set_(ids, count, set_id, 0);
    if (set_id == -1) error0_(kw, k, line, 3, kMsgInvalidPartSetId, 1);
    // A number in the set that matches no part is passed over, whereas an unknown part named
    // directly on the card is reported as an error above.
    for (int32_t id : ids)
      if (const int32_t p = part_u2i_(id, 0); p != 0) parts.push_back(p);
  } else {
    error0_(kw, k, line, 2, kMsgInvalidEntityType, 1);
  }
  return parts;
}

// ---- Body load cards ---------------------------------------------------------------------

struct BodyCard {
  // The entity, function and power numbers are those of the card; the set-up translates them to
  // internal ones. A power_id of 0 means that no total power is prescribed and the function alone
  // gives the heat.
  int32_t id, type, entity, function_id, power_id;
  double scale, start, end;
};

BodyCard read_body(int32_t k) {
  BodyCard b{};
  b.id = command_record_integer(kBodyKeyword, k, 1);
  b.type = command_record_integer(kBodyKeyword, k, 2);
  b.entity = command_record_integer(kBodyKeyword, k, 3);
  b.function_id = command_record_integer(kBodyKeyword, k, 4);
  b.power_id = command_record_integer(kBodyKeyword, k, 5);
  b.scale = command_record_real(kBodyKeyword, k, 1);
  b.start = command_record_real(kBodyKeyword, k, 2);
  b.end = command_record_real(kBodyKeyword, k, 3);
  // An omitted scale reads as 0 and becomes 1, so a scale of 0 cannot switch a load off. A card
  // with 0 for both scale and end applies the plain function from its start time with no end.
  if (b.scale == 0.0) b.scale = 1.0;
  if (b.end == 0.0) b.end = kNoEnd;
  return b;
}

// Prints the card after read_body has put in its defaults, so an omitted scale appears as 1 and an
// omitted deactivation time as 1e20.
void echo_body(int32_t k, const BodyCard& b) {
  write_iinfo_(info_label("  COMMAND ID"), b.id, kInfoLabelWidth, 1);
  echo_title(kBodyKeyword, k);
  write_entity_type_info_(b.type);
  write_iinfo_(info_label("  Entity ID"), b.entity, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Heat distribution function"), b.function_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Function scale factor"), b.scale, kInfoLabelWidth);
  write_rinfo_(info_label("  Activation time"), b.start, kInfoLabelWidth);
  write_rinfo_(info_label("  Deactivation time"), b.end, kInfoLabelWidth);
  write_iinfo_(info_label("  Total power function"), b.power_id, kInfoLabelWidth, 1);
  write_blank_();
}

// ---- Surface load cards ------------------------------------------------------------------

struct SurfaceCard {
  // The value 1 of internal asks for interior faces as well; surface_faces honours it for parts,
  // part sets and geometry but not for face sets.
  int32_t id, type, entity, function_id, internal;
  double scale, start, end;
};

SurfaceCard read_surface(int32_t k) {
  SurfaceCard s{};
  s.id = command_record_integer(kSurfaceKeyword, k, 1);
  s.type = command_record_integer(kSurfaceKeyword, k, 2);
  s.entity = command_record_integer(kSurfaceKeyword, k, 3);
  s.function_id = command_record_integer(kSurfaceKeyword, k, 4);
  s.internal = command_record_integer(kSurfaceKeyword, k, 5);
  s.scale = command_record_real(kSurfaceKeyword, k, 1);
  s.start = command_record_real(kSurfaceKeyword, k, 2);
  s.end = command_record_real(kSurfaceKeyword, k, 3);
  // Same defaults as for the body card: a scale of 0 becomes 1, and an end of 0 becomes no end.
  if (s.scale == 0.0) s.scale = 1.0;
  if (s.end == 0.0) s.end = kNoEnd;
  return s;
}

// The (element, class) pairs of face f in ip_face_3 order.
int32_t face_elements(int32_t f, std::array<std::array<int32_t, 2>, 2>& out) {
  // The rows of face f run from its own start up to the start of the next face, so the start table
  // needs one entry beyond the last face. Starts 5 and 7 mean rows 5 and 6, held in entries 9 to
  // 12 of the pair table. The result is 0, 1 or 2 pairs.
  const int32_t first = db_at(slot::ip_face_2, f), end = db_at(slot::ip_face_2, f + 1);
  int32_t n = 0;
  for (int32_t j = first; j < end && n < 2; ++j, ++n)
    out[n] = {db_at(slot::ip_face_3, 2LL * j - 1), db_at(slot::ip_face_3, 2LL * j)};
  return n;
}

// One listed face and the element it loads.
struct ListedFace {
  int32_t face, element, cls;
};

// True when the whole face lies on marked nodes; one unmarked corner is enough to keep the face in
// the load. An empty mask means no refinement lists were given, and no face counts as refined.
bool corners_refined(int32_t f, const std::vector<int32_t>& in_lists) {
  if (in_lists.empty()) return false;
  const int32_t* corner = &db_at(slot::ip_face_1, 6LL * (f - 1) + 1);
  // A triangle has 0 as its fourth corner or repeats the third, as in 11, 12, 13, 13. Testing that
  // corner of a triangle stored with 0 would wrongly make the face unrefined.
  const int32_t n = corner[3] == 0 || corner[3] == corner[2] ? 3 : 4;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t node = corner[j];
    if (node < 1 || static_cast<size_t>(node) >= in_lists.size() || in_lists[node] == 0)
      return false;
  }
  return true;
}

// The face list of a surface load, in face order; a face shared by two
// elements that both qualify is listed twice, first for its first element.
std::vector<ListedFace> surface_faces(int32_t k, int32_t line, const SurfaceCard& s,
                                      const std::vector<int32_t>& refined) {
  // The result must depend on the card and the mesh alone, since the set-up calls this in both
  // passes and the counts of the first must match the entries written in the second.
  const int32_t faces = ig(kFaceCount);
  std::vector<ListedFace> out;
  int32_t type = s.type, entity = s.entity;
  if (type == kEntityAll) {
    type = kEntityPartSet;
    entity = kPartSetAllWithMaterial;
  }
  const bool internal = s.internal == 1;
  std::array<std::array<int32_t, 2>, 2> owners{};
  auto exterior = [](int32_t f) { return db_at(slot::ip_face_ext, f) != 0; };
  // The sign of the exterior flag tells which side still carries the face: -1 with two elements
  // picks the second, otherwise the first is taken. This matches the choice made in
  // calculate_face_temperature_.
  auto attributed = [&](int32_t f, int32_t n) {
    return db_at(slot::ip_face_ext, f) == -1 && n == 2 ? owners[1] : owners[0];
  };
  if (type == kEntityPart || type == kEntityPartSet) {
    const std::vector<int32_t> parts = listed_parts(kSurfaceKeyword, k, line, type, entity);
    // A mask over internal part numbers, so a part listed twice in the set still loads its faces
    // once per element.
    std::vector<char> listed(static_cast<size_t>(ig(kPartCount)) + 1, 0);
    for (int32_t p : parts) listed[static_cast<size_t>(p)] = 1;
    auto in_parts = [&](const std::array<int32_t, 2>& o) {
      if (o[0] < 1 || !is_solid_class(o[1])) return false;
      const int32_t p = element_pid_(o[0], o[1]);
      return p >= 1 && p <= ig(kPartCount) && listed[static_cast<size_t>(p)] != 0;
    };
    for (int32_t f = 1; f <= faces; ++f) {
      const int32_t n = face_elements(f, owners);
      if (n == 0) continue;
      // Without interior faces a face gives at most one entry, for the element its exterior flag
      // points to. With them, both neighbours are tested, and a face between a listed and an
      // unlisted part is entered for the listed side.
      if (!internal) {
        if (!exterior(f)) continue;
        const std::array<int32_t, 2> o = attributed(f, n);
        if (in_parts(o)) out.push_back({f, o[0], o[1]});
        continue;
      }
      for (int32_t j = 0; j < n; ++j)
        if (in_parts(owners[j])) out.push_back({f, owners[j][0], owners[j][1]});
    }
  } else if (type == kEntityFaceSet || type == kEntityGeometrySet || type == kEntityGeometry) {
    std::vector<int32_t> mask(static_cast<size_t>(faces), 0);
    // Passed as a copy, because the call answers an unknown number by setting it to -1.
    int32_t id = entity;
    mark_faces_in_entity_(mask, type, id, kSurfaceKeyword);
    if (id == -1) {
      const int32_t msg = type == kEntityFaceSet       ? kMsgInvalidFaceSetId
                          : type == kEntityGeometrySet ? kMsgInvalidGeometrySetId
                                                       : kMsgInvalidGeometryId;
      error0_(kSurfaceKeyword, k, line, 3, msg, 1);
    }
    // A face set stays limited to exterior faces even when the card asks for interior ones.
    const bool every = internal && type != kEntityFaceSet;
    for (int32_t f = 1; f <= faces; ++f) {
      if (mask[static_cast<size_t>(f - 1)] == 0) continue;
      const int32_t n = face_elements(f, owners);
      if (n == 0) continue;
      if (!every) {
        if (!exterior(f)) continue;
        const std::array<int32_t, 2> o = attributed(f, n);
        out.push_back({f, o[0], o[1]});
        continue;
      }
      for (int32_t j = 0; j < n; ++j) out.push_back({f, owners[j][0], owners[j][1]});
    }
  } else {
    error0_(kSurfaceKeyword, k, line, 2, kMsgInvalidEntityType, 1);
  }
  // The filter runs after all branches, so entries found through face sets or geometry, which were
  // not checked for their element class, also lose their non-solid owners and the faces lying
  // wholly in the refined region.
  std::erase_if(out, [&](const ListedFace& l) {
    return !is_solid_class(l.cls) || l.element < 1 || corners_refined(l.face, refined);
  });
  return out;
}

void echo_surface(int32_t k, const SurfaceCard& s, const std::vector<ListedFace>& list) {
  write_iinfo_(info_label("  DEFINITION"), k, kInfoLabelWidth, 1);
  if (s.id == 0)
    write_cinfo_(info_label("  COMMAND ID"), "not defined", kInfoLabelWidth, 11);
  else
    write_iinfo_(info_label("  COMMAND ID"), s.id, kInfoLabelWidth, 1);
  echo_title(kSurfaceKeyword, k);
  if (s.type == kEntityFaceSet)
    write_iinfo_(info_label("  Face set ID"), s.entity, kInfoLabelWidth, 1);
  else if (s.type == kEntityGeometrySet)
    write_iinfo_(info_label("  Geometry set ID"), s.entity, kInfoLabelWidth, 1);
  else if (s.type == kEntityGeometry)
    write_iinfo_(info_label("  Geometry ID"), s.entity, kInfoLabelWidth, 1);
  // Counts entries rather than distinct faces: an interior face entered for both neighbours counts
  // as two.
  write_iinfo_(info_label("  Number of faces"), static_cast<int32_t>(list.size()), kInfoLabelWidth,
               1);
  write_iinfo_(info_label("  Function ID"), s.function_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Function scale factor"), s.scale, kInfoLabelWidth);
  write_rinfo_(info_label("  Start time"), s.start, kInfoLabelWidth);
  write_rinfo_(info_label("  End time"), s.end, kInfoLabelWidth);
  // Interior faces add no area here, in line with heat_load_face_, which gives them no heat until
  // they become exterior.
  double area = 0.0;
  for (const ListedFace& l : list)
    if (db_at(slot::ip_face_ext, l.face) != 0) area += db_at(slot::ip_face_area, l.face);
  write_rinfo_(info_label("  Initial area"), area, kInfoLabelWidth);
  write_cinfo_(info_label("  Internal faces"), s.internal == 1 ? "yes" : "no", kInfoLabelWidth,
               s.internal == 1 ? 3 : 2);
  write_blank_();
}

// One body-load entry in one pass: whether it heats, its rise, heat, the
// density over the mass (for the heat per volume), the expansion
// coefficient and, once applied, the work of its expansion.
struct BodyHeat {
  bool active = false;
  double rise = 0.0, heat = 0.0, density = 0.0, alpha = 0.0, work = 0.0;
};

// Curve 0 passes because no lookup is made for it, so a constant heat capacity does not stop the
// parallel path.
bool tabulated(int32_t curve) {
  return curve == 0 || function_type_(curve) == kCurveTabulated;
}

// Changes no element data; it writes the shared expression variables when `arguments` is set. The
// parallel caller must therefore pass false, which it may because it has found the load function
// to be tabulated.
BodyHeat body_heat(const int32_t* ej, const double* rj, double t, double dt, double factor,
                   bool arguments) {
  BodyHeat h;
  const int32_t e = ej[body_entry::kElement], c = ej[body_entry::kClass];
  if (element_fail_(e, c) != 0) return h;
  // Both ends of the window are included. Written as a negated test, it also rejects a time that
  // is not a number.
  if (!(rj[body_entry::kStart] <= t && t <= rj[body_entry::kEnd])) return h;
  const int32_t slot_t = ej[body_entry::kSlot], function = ej[body_entry::kFunction];
  const double mean = mean_temperature(e, c, slot_t, {});
  if (arguments) {
    std::array<double, 3> x{}, x0{};
    element_center_(e, c, x);
    element_center_initial_(e, c, x0);
    set_evaluation_position_(x.data(), x0.data());
    expression_variable(kVarTime) = t;
    expression_variable(kVarTemperature) = mean;
  }
  double f = 0.0;
  // A function of temperature is read at the element mean, others at the current time.
  load_curve_(function, lc_arg_type_(function) == kArgumentTemperature ? mean : t, f);
  if (f == 0.0) return h;
  const double* r = material_row(e, c);
  const double mass = element_mass_(e, c);
  double volume = 0.0;
  for (int32_t p = 1; p <= kClassPoints[c]; ++p) volume += ip_volume_(e, c, p);
  // Uses the density at the current volume, so the function value acts as power per current
  // volume. The stored density is the fallback when the point volumes do not add up to a positive
  // value.
  const double rho = volume > 0.0 ? mass / volume : element_density_(e, c);
  const double cap = capacity_at(r, mean);
  h.active = true;
  // A function value of 2e6 over dt 0.01 with density 8000 and capacity 500 gives 2e4 / 4e6 =
  // 0.005. For a mass of 0.008, thus a volume of 1e-6, the heat is 500 * 0.008 * 0.005 = 0.02, the
  // same as 2e6 * 1e-6 * 0.01.
  h.rise = rj[body_entry::kScale] * factor * f * dt / (rho * cap);
  h.heat = cap * mass * h.rise;
  // Density over mass is one over the volume, so multiplying it by the heat gives the heat per
  // volume from which the command's maximum is taken.
  h.density = rho / mass;
  // The expansion coefficient of the element's mean rise, for all its points.
  h.alpha = expansion_over(r, mean, h.rise);
  return h;
}

// The rise to every point of the entry's element, with the work of the
// expansion into the point energies (its sum into h.work).
void apply_body_heat(const int32_t* ej, BodyHeat& h) {
  // Touches the points of one element and leaves the part total to the caller through h.work. That
  // allows different elements to run on different threads: elements of one part would otherwise
  // add to the same part word at once.
  const int32_t e = ej[body_entry::kElement], c = ej[body_entry::kClass];
  const int32_t slot_t = ej[body_entry::kSlot];
  const double bulk = material_row(e, c)[kBulkModulus];
  h.work = 0.0;
  for (int32_t p = 1; p <= kClassPoints[c]; ++p) {
    double tp;
    get_history_variable_(e, c, p, slot_t, tp);
    store_history_variable_(e, c, p, slot_t, tp + h.rise);
    const double work = (ip_pressure_(e, c, p) + 0.5 * bulk * h.alpha * h.rise) *
                        ip_volume_(e, c, p) * h.alpha * h.rise;
    if (work == 0.0) continue;
    add_internal_energy_(e, c, p, work);
    h.work += work;
  }
}

}  // namespace

// ---- Parametric distance --------------------------------------------------------------

double parametric_distance_(int32_t cls, int32_t point, int32_t face) {
  // The result grows from 0 at the face to 1 at the far side, in the element's own coordinates.
  // heat_load_face_ uses it to warm near points more than far ones. A class or face number not
  // handled here gives 1.
  double pt[4] = {0.0, 0.0, 0.0, 0.0};
  switch (cls) {
    case kTetl:
      // The same value whatever the face, so the surface load finds no spread of distances and
      // warms this class uniformly.
      return 1.0 / 3.0;
    case kTetq:
    case kTetc: {
      static constexpr int kCoordinate[4] = {3, 2, 0, 1};  // faces 1..4: coordinates 4, 3, 1, 2
      if (face < 1 || face > 4) return 1.0;
      solid_integration_point_(cls, point, pt);
      return pt[kCoordinate[face - 1]];
    }
    case kHexl:
    case kHexq:
    case kHexc: {
      if (face < 1 || face > 6) return 1.0;
      solid_integration_point_(cls, point, pt);
      // Faces come in pairs per axis: 1 and 2 on the first, 3 and 4 on the second, 5 and 6 on the
      // third, the odd one at -1 and the even one at +1. A point at -0.577 on the second axis is
      // 0.21 from face 3 and 0.79 from face 4.
      const int d = (face - 1) / 2;
      const double s = face % 2 == 1 ? -1.0 : 1.0;
      return 0.5 * (1.0 - s * pt[d]);
    }
    case kPril:
    case kPriq:
    case kPric: {
      solid_integration_point_(cls, point, pt);
      static constexpr int kTriangle[3] = {0, 2, 1};  // faces 1..3: coordinates 1, 3, 2
      if (face >= 1 && face <= 3) return pt[kTriangle[face - 1]];
      // The fourth value runs along the prism axis from -1 at face 4 to +1 at face 5. A point at
      // 0.5 lies 0.75 from face 4 and 0.25 from face 5.
      if (face == 4) return 0.5 * (1.0 + pt[3]);
      if (face == 5) return 0.5 * (1.0 - pt[3]);
      return 1.0;
    }
    default:
      return 1.0;
  }
}

// ---- LOAD_THERMAL_BODY set-up -----------------------------------------------------------

void init_load_thermal_body_(int32_t& records, int32_t pass) {
  // Pass 1 counts the entries and writes the log; pass 2 runs through the same loops and fills the
  // tables. A test that skips an element must give the same answer in both passes, or the entries
  // no longer fit the count.
  const int32_t n = command_count(kBodyKeyword);
  if (pass == 1) {
    records = 0;
    ig(kThermalBodyLoadCount) = n;
    ig(kThermalBodyEntryCount) = 0;
  }
  if (n < 1) return;
  const bool table = pass == 1 && ig(kLogFilesFlag) == 1;
  int32_t entries = 0;
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kBodyKeyword, k, 0, 0);
    // A title takes up a card line of its own, which shifts the line number reported with an error
    // from 1 to 2.
    const int32_t line = trim_blanks(title_of(kBodyKeyword, k)).empty() ? 1 : 2;
    BodyCard b = read_body(k);
    if (pass == 1) {
      note_short_curve(b.function_id, b.end, "LOAD_THERMAL_BODY");
      if (b.power_id != 0) note_short_curve(b.power_id, b.end, "LOAD_THERMAL_BODY");
      if (table) {
        if (k == 1)
          open_title_table_file_(kUnitLoadThermalBody, file_name_slot(kSlotLoadThermalBody));
        title_row(kUnitLoadThermalBody, kBodyKeyword, k, b.id);
        if (k == n) fwrite_unit(kUnitLoadThermalBody, "(a1)", {"#"});
      }
      if (k == 1) {
        write_iinfo_("[ THERMAL BODY LOAD ]", 0, 21, 0);
        write_blank_();
      }
      echo_body(k, b);
    }
    // The card is echoed before the checks, so the log already shows the values of a card that is
    // then rejected.
    if (b.start > b.end) error0_(kBodyKeyword, k, line, 6, kMsgTerminationBeforeActivation, 1);
    const int32_t function = curve_u2i_(b.function_id, 0);
    if (function == 0) error0_(kBodyKeyword, k, line, 4, kMsgInvalidCurveFunctionId, 1);
    int32_t power = 0;
    if (b.power_id != 0) {
      power = curve_u2i_(b.power_id, 0);
      if (power == 0) error0_(kBodyKeyword, k, line, 8, kMsgInvalidCurveFunctionId, 1);
    }
    if (b.type == kEntityAll) {
      b.type = kEntityPartSet;
      b.entity = kPartSetAllWithMaterial;
    }
    const std::vector<int32_t> parts = listed_parts(kBodyKeyword, k, line, b.type, b.entity);
    const double* mat = db_view(slot::ip_mat_parm).data();
    for (int32_t p : parts) {
      const int32_t m = db_at(slot::ip_part_matid, p);
      if (m < 1) continue;
      const double* r = mat + kMaterialWords * (m - 1);
      // A card heat capacity of 0 is stored as 1e20: both mean none.
      if (db_at(slot::ip_mat_type, m) != kTripType &&
          booked_heat_capacity(r[thermal_word::kHeatCapacity]) == 0.0)
        error1_(kBodyKeyword, k, line, 3, kMsgPartNoHeatCapacity, 1, db_at(slot::ip_part_i2u, p), 0,
                0);
    }
    // Counts how often each part is listed. A part listed twice gives its elements two entries and
    // so twice the heat.
    std::vector<int32_t> times(static_cast<size_t>(ig(kPartCount)) + 1, 0);
    bool repeated = false;
    // The increment must stay on the left of the "or". With the operands swapped, the first repeat
    // would short-circuit the rest and the later parts would not be counted at all.
    for (int32_t p : parts) repeated = ++times[static_cast<size_t>(p)] > 1 || repeated;
    // When no element qualifies, the last entry stays one below the first, and the heat step
    // computes a count of 0 from the pair.
    const int32_t first = entries + 1;
    const int32_t ids = ig(kLargestElementId);
    // Walking the elements by their user numbers fixes the entry order, and with it the order in
    // which the heat step sums.
    for (int32_t id = 1; id <= ids; ++id) {
      const int32_t e = db_at(slot::ip_element_u2i, 3LL * id - 2);
      const int32_t c = db_at(slot::ip_element_u2i, 3LL * id);
      if (e < 1 || !is_solid_class(c)) continue;
      const int32_t slot_t = temperature_slot(e, c);
      if (slot_t == 0) continue;
      const int32_t part = element_pid_(e, c);
      if (part < 1 || part > ig(kPartCount)) continue;
      for (int32_t r = 0; r < times[static_cast<size_t>(part)]; ++r) {
        ++entries;
        if (pass == 1) continue;
        const int64_t b0 = kBodyEntryWords * (entries - 1);
        int32_t* iw = &db_at(slot::ip_load_itherm, b0 + 1);
        double* rw = &db_at(slot::ip_load_rtherm, b0 + 1);
        iw[body_entry::kCommand] = k;
        iw[body_entry::kElement] = e;
        iw[body_entry::kClass] = c;
        iw[body_entry::kFunction] = function;
        iw[body_entry::kSlot] = slot_t;
        rw[body_entry::kScale] = b.scale;
        rw[body_entry::kStart] = b.start;
        rw[body_entry::kEnd] = b.end;
      }
    }
    if (pass == 2) {
      int32_t* iw = &db_at(slot::ip_load_therm_idata, kCommandWords * (k - 1) + 1);
      // The heat step finds a command's entries through this first and last number, so they must
      // stay contiguous. The repeated flag stored with them forces the serial path.
      iw[body_word::kFirst] = first;
      iw[body_word::kLast] = entries;
      iw[body_word::kPower] = power;
      iw[body_word::kId] = b.id;
      iw[body_word::kRepeated] = repeated ? 1 : 0;
      double* rw = &db_at(slot::ip_load_therm_rdata, kCommandWords * (k - 1) + 1);
      rw[body_word::kHeat] = 0.0;
      rw[body_word::kMaximum] = -1e20;
    }
  }
  records = entries;
  ig(kThermalBodyEntryCount) = entries;
}

// ---- LOAD_THERMAL_SURFACE set-up --------------------------------------------------------

void init_load_thermal_face_(int32_t pass, int32_t& records, const std::vector<int32_t>& list1,
                             int32_t count1, const std::vector<int32_t>& list2, int32_t count2) {
  const int32_t n = command_count(kSurfaceKeyword);
  if (pass == 1) {
    records = 0;
    ig(kThermalSurfaceLoadCount) = n;
    ig(kThermalSurfaceEntryCount) = 0;
  }
  if (n < 1) return;
  // Nodes of the two refinement lists, as a node mask.
  std::vector<int32_t> refined;
  // The mask has one place per node and an unused place 0, so node numbers index it directly. It
  // stays empty without refinement lists, which corners_refined takes as nothing refined.
  if (count1 + count2 > 0) {
    refined.assign(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
    auto mark = [&](const std::vector<int32_t>& list, int32_t count) {
      // The count may be larger than the list, and numbers outside the mesh are passed over;
      // neither may write outside the mask.
      for (int32_t j = 0; j < count && j < static_cast<int32_t>(list.size()); ++j)
        if (list[j] >= 1 && static_cast<size_t>(list[j]) < refined.size()) refined[list[j]] = 1;
    };
    mark(list1, count1);
    mark(list2, count2);
  }
  const bool table = pass == 1 && ig(kLogFilesFlag) == 1;
  int32_t entries = 0;
  for (int32_t k = 1; k <= n; ++k) {
    error_code_(kSurfaceKeyword, k, 0, 0);
    const int32_t line = trim_blanks(title_of(kSurfaceKeyword, k)).empty() ? 1 : 2;
    const SurfaceCard s = read_surface(k);
    if (pass == 1) {
      note_short_curve(s.function_id, s.end, "LOAD_THERMAL_SURFACE");
      if (table) {
        if (k == 1)
          open_title_table_file_(kUnitLoadThermalSurface, file_name_slot(kSlotLoadThermalSurface));
        title_row(kUnitLoadThermalSurface, kSurfaceKeyword, k, s.id);
        if (k == n) fwrite_unit(kUnitLoadThermalSurface, "(a1)", {"#"});
      }
    }
    const int32_t function = curve_u2i_(s.function_id, 0);
    if (function == 0) error0_(kSurfaceKeyword, k, line, 4, kMsgInvalidCurveFunctionId, 1);
    if (s.end < s.start) error0_(kSurfaceKeyword, k, line, 7, kMsgTerminationBeforeActivation, 1);
    const std::vector<ListedFace> list = surface_faces(k, line, s, refined);
    if (pass == 2) {
      if (k == 1) {
        write_iinfo_("[ LOAD THERMAL SURFACE ]", 0, 24, 0);
        write_blank_();
      }
      echo_surface(k, s, list);
      db_at(slot::ip_load_itsurf, kCommandWords * (k - 1) + 1 + surface_word::kId) = s.id;
    }
    for (size_t j = 0; j < list.size(); ++j) {
      ++entries;
      if (pass == 1) continue;
      const ListedFace& l = list[j];
      const int64_t b0 = kFaceEntryWords * (entries - 1);
      int32_t* iw = &db_at(slot::ip_load_therm_iface, b0 + 1);
      double* rw = &db_at(slot::ip_load_therm_rface, b0 + 1);
      iw[surface_entry::kFace] = l.face;
      iw[surface_entry::kElement] = l.element;
      iw[surface_entry::kClass] = l.cls;
      iw[surface_entry::kFunction] = function;
      // The temperature slot and the local face number are looked up once here, which spares the
      // heat step a search through the element's faces for every entry.
      iw[surface_entry::kSlot] = temperature_slot(l.element, l.cls);
      iw[surface_entry::kLocal] = local_face_of(l.element, l.cls, l.face);
      iw[surface_entry::kCommand] = k;
      rw[surface_entry::kScale] = s.scale;
      rw[surface_entry::kStart] = s.start;
      rw[surface_entry::kEnd] = s.end;
      rw[surface_entry::kMeanTemperature] = 0.0;
    }
  }
  records = entries;
  ig(kThermalSurfaceEntryCount) = entries;
}

// Set-up without refinement lists: the mask stays empty and no face is left out on its account.
void init_load_thermal_face_(int32_t pass, int32_t& records) {
  static const std::vector<int32_t> none;
  init_load_thermal_face_(pass, records, none, 0, none, 0);
}

// ---- Body heat per heat step ------------------------------------------------------------

void heat_load_body_() {
  const int32_t commands = ig(kThermalBodyLoadCount);
  if (commands < 1) return;
  const double dt = rg(kHeatFluxAccumulator), t = rg(kCurrentTime);
  const int32_t entries = ig(kThermalBodyEntryCount);
  const int32_t* ie = entries > 0 ? db_view(slot::ip_load_itherm).data() : nullptr;
  const double* re = entries > 0 ? db_view(slot::ip_load_rtherm).data() : nullptr;
  std::vector<BodyHeat> heats;
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t* iw = &db_at(slot::ip_load_therm_idata, kCommandWords * (k - 1) + 1);
    double* rw = &db_at(slot::ip_load_therm_rdata, kCommandWords * (k - 1) + 1);
    const int32_t power = iw[body_word::kPower];
    const int32_t first = iw[body_word::kFirst],
                  count = ie != nullptr ? iw[body_word::kLast] - first + 1 : 0;
    double target = 0.0, factor = 1.0, total = 0.0, maximum = -1e20;
    // The power over the step gives the heat that the whole command has to deliver in it.
    if (power != 0) {
      load_curve_(power, t, target);
      target *= dt;
    }
    // Entries are independent when every element appears once and the
    // lookups are tabulated (free of the expression engine's shared state):
    // their heats are then found in parallel and summed in entry order.
    bool parallel = iw[body_word::kRepeated] == 0 && count > 1;
    // One entry with a function or capacity curve that is not tabulated sends the whole command
    // down the serial path.
    for (int32_t j = 0; j < count && parallel; ++j) {
      const int32_t* ej = ie + kBodyEntryWords * (first - 1 + j);
      parallel =
          tabulated(ej[body_entry::kFunction]) &&
          tabulated(static_cast<int32_t>(std::lround(material_row(
              ej[body_entry::kElement], ej[body_entry::kClass])[thermal_word::kCapacityCurve])));
    }
    heats.assign(static_cast<size_t>(std::max(count, 0)), BodyHeat{});
    // With a prescribed power, the first pass finds the heat at factor 1 and changes no
    // temperature; the second applies the scaled heat. Without one, a single pass does both.
    const int passes = power != 0 ? 2 : 1;
    for (int pass = 1; pass <= passes; ++pass) {
      const bool apply = pass == passes;
      // Cleared at the start of a pass, so that the trial heat of the first one is not booked
      // together with the applied heat of the second.
      total = 0.0;
      maximum = -1e20;
      auto entry = [&](int32_t j) {
        return std::pair{ie + kBodyEntryWords * (first - 1 + j),
                         re + kBodyEntryWords * (first - 1 + j)};
      };
      if (!parallel) {
        // In entry order, each entry applied before the next one looks.
        for (int32_t j = 0; j < count; ++j) {
          const auto [ej, rj] = entry(j);
          BodyHeat& h = heats[static_cast<size_t>(j)];
          h = body_heat(ej, rj, t, dt, factor, true);
          if (!h.active) continue;
          total += h.heat;
          maximum = std::max(maximum, h.density * h.heat);
          if (!apply) continue;
          apply_body_heat(ej, h);
          part_word(element_pid_(ej[body_entry::kElement], ej[body_entry::kClass]),
                    kPartExpansionWork) += h.work;
          rg(kExternalThermalWork) += h.heat;
        }
      } else {
#pragma omp parallel for schedule(static)
        for (int32_t j = 0; j < count; ++j) {
          const auto [ej, rj] = entry(j);
          // A thread writes its own entry alone. The sums are left to the serial loop that
          // follows, so rounding does not vary with the number of threads.
          heats[static_cast<size_t>(j)] = body_heat(ej, rj, t, dt, factor, false);
        }
        for (const BodyHeat& h : heats) {
          if (!h.active) continue;
          total += h.heat;
          maximum = std::max(maximum, h.density * h.heat);
        }
        if (apply) {
#pragma omp parallel for schedule(static)
          for (int32_t j = 0; j < count; ++j)
            if (heats[static_cast<size_t>(j)].active)
              apply_body_heat(entry(j).first, heats[static_cast<size_t>(j)]);
          // Part words and the external work are shared between elements, so they are added up on
          // one thread after the parallel loop has finished.
          for (int32_t j = 0; j < count; ++j) {
            const BodyHeat& h = heats[static_cast<size_t>(j)];
            if (!h.active) continue;
            const int32_t* ej = entry(j).first;
            part_word(element_pid_(ej[body_entry::kElement], ej[body_entry::kClass]),
                      kPartExpansionWork) += h.work;
            rg(kExternalThermalWork) += h.heat;
          }
        }
      }
      // The rise is proportional to the factor, so one correction is enough: a target of 50
      // against a trial total of 20 gives 2.5. With a total of 0 there is nothing to scale, and
      // the factor stays 1.
      if (pass == 1 && passes == 2) factor = total != 0.0 ? target / total : 1.0;
    }
    // The heat adds up from step to step, while the maximum belongs to the latest step alone and
    // shows -1e20 when no entry was active in it.
    rw[body_word::kHeat] += total;
    rw[body_word::kMaximum] = maximum;
  }
  if (output_due() && unit_is_open(kUnitLoadThermalBody))
    for (int32_t k = 1; k <= commands; ++k) {
      const int32_t id =
          db_at(slot::ip_load_therm_idata, kCommandWords * (k - 1) + 1 + body_word::kId);
      const double* rw = &db_at(slot::ip_load_therm_rdata, kCommandWords * (k - 1) + 1);
      fwrite_unit(kUnitLoadThermalBody, "(e13.6,i10,2e13.5)",
                  {t, id, rw[body_word::kHeat], rw[body_word::kMaximum]});
    }
}

// ---- Surface heat per heat step ---------------------------------------------------------

void heat_load_face_() {
  const int32_t entries = ig(kThermalSurfaceEntryCount);
  const int32_t commands = ig(kThermalSurfaceLoadCount);
  if (commands < 1) return;
  const double dt = rg(kHeatFluxAccumulator), t = rg(kCurrentTime);
  for (int32_t k = 1; k <= commands; ++k) {
    double* rw = &db_at(slot::ip_load_rtsurf, kCommandWords * (k - 1) + 1);
    // The extreme fluxes start afresh in each heat step. The command's heat is left untouched here
    // because it is a running total.
    rw[surface_word::kMostNegative] = 0.0;
    rw[surface_word::kLargest] = 0.0;
  }
  if (entries > 0) {
    int32_t* ie = db_view(slot::ip_load_therm_iface).data();
    double* re = db_view(slot::ip_load_therm_rface).data();
    const int32_t faces = ig(kFaceCount);
    // Heat gathered per face within this call.
    std::vector<double> gathered(static_cast<size_t>(faces) + 1, 0.0);
    // The shield table may be absent or too small for the mesh, in which case the faces count as
    // uncovered.
    const bool shields = db_capacity(kPoolR, slot::ip_face_shield) >= faces;
    // The flux of every entry; in parallel when no function reads the
    // expression engine's shared arguments, then booked in entry order.
    bool parallel = entries > 1;
    for (int32_t j = 0; j < entries && parallel; ++j)
      parallel =
          function_type_(ie[kFaceEntryWords * j + surface_entry::kFunction]) == kCurveTabulated;
    std::vector<double> value(static_cast<size_t>(entries), 0.0),
        mean(static_cast<size_t>(entries), 0.0), cover(static_cast<size_t>(entries), 0.0);
    // Fills place j of the three result arrays. The early returns leave the value at 0, which the
    // booking loop skips, so an inactive entry needs no flag of its own.
    auto evaluate = [&](int32_t j) {
      const int32_t* ej = ie + kFaceEntryWords * j;
      const double* rj = re + kFaceEntryWords * j;
      const int32_t f = ej[surface_entry::kFace], e = ej[surface_entry::kElement],
                    c = ej[surface_entry::kClass];
      // An interior face stays in the list without taking heat. Once its exterior flag is set, for
      // instance after its neighbour has gone, the load acts on it with no new set-up.
      if (db_at(slot::ip_face_ext, f) == 0 || element_fail_(e, c) != 0) return;
      if (!(rj[surface_entry::kStart] <= t && t <= rj[surface_entry::kEnd])) return;
      const double covered = shields ? db_at(slot::ip_face_shield, f) : 0.0;
      if (covered > kCoverLimit) return;
      std::array<int32_t, 16> points{};
      int32_t count = 0;
      element_face_ip_list_(c, ej[surface_entry::kLocal], points, count);
      // The mean covers the points belonging to the face. If the list comes back empty,
      // mean_temperature takes the whole element instead.
      const double tm = mean_temperature(e, c, ej[surface_entry::kSlot],
                                         std::span<const int32_t>(points.data(), count));
      const int32_t function = ej[surface_entry::kFunction];
      // These variables are shared by the whole program. They may be written here because a
      // function of this type has already ruled out the parallel loop.
      if (function_type_(function) == kCurveField) {
        std::array<int32_t, 16> nodes{};
        get_face_nodes_(f, nodes);
        const int32_t corners = nodes[3] == 0 || nodes[3] == nodes[2] ? 3 : 4;
        std::array<double, 3> v{}, x0{};
        for (int32_t a = 0; a < corners; ++a)
          for (int d = 0; d < 3; ++d)
            v[d] += db_at(slot::ip_node_velo, 3LL * (nodes[a] - 1) + d + 1);
        for (double& vd : v) vd /= corners;
        const double* n = &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1);
        const double* x = &db_at(slot::ip_face_center, 3LL * (f - 1) + 1);
        face_center_initial_(f, x0);
        for (int d = 0; d < 3; ++d) {
          expression_variable(kVarVx + d) = v[d];
          expression_variable(kVarXnorm + d) = n[d];
        }
        // The mean corner velocity projected on the face normal; positive when the face moves
        // along its normal.
        expression_variable(kVarNormalVelocity) = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
        expression_variable(kVarTemperature) = tm;
        expression_variable(kVarTime) = t;
        set_evaluation_position_(x, x0.data());
      }
      double q = 0.0;
      load_curve_(function, lc_arg_type_(function) == kArgumentTemperature ? tm : t, q);
      value[static_cast<size_t>(j)] = q;
      mean[static_cast<size_t>(j)] = tm;
      cover[static_cast<size_t>(j)] = covered;
    };
    if (parallel) {
#pragma omp parallel for schedule(static)
      for (int32_t j = 0; j < entries; ++j) evaluate(j);
    } else {
      for (int32_t j = 0; j < entries; ++j) evaluate(j);
    }
    for (int32_t j = 0; j < entries; ++j) {
      const double q = value[static_cast<size_t>(j)];
      if (q == 0.0) continue;
      const int32_t* ej = ie + kFaceEntryWords * j;
      double* rj = re + kFaceEntryWords * j;
      const int32_t f = ej[surface_entry::kFace];
      // Kept in the entry because the deposit loop below reads the capacity curve at this
      // temperature, so the booking has to come first.
      rj[surface_entry::kMeanTemperature] = mean[static_cast<size_t>(j)];
      const double flux = rj[surface_entry::kScale] * q;
      // A face of area 0.01, a quarter covered, with flux 1e5 over dt 0.1 receives 0.75 * 0.01 *
      // 1e5 * 0.1 = 75.
      const double heat =
          (1.0 - cover[static_cast<size_t>(j)]) * db_at(slot::ip_face_area, f) * flux * dt;
      rg(kExternalThermalWork) += heat;
      gathered[static_cast<size_t>(f)] += heat;
      part_word(element_pid_(ej[surface_entry::kElement], ej[surface_entry::kClass]),
                kPartThermalEnergy) += heat;
      double* rw =
          &db_at(slot::ip_load_rtsurf, kCommandWords * (ej[surface_entry::kCommand] - 1) + 1);
      rw[surface_word::kHeat] += heat;
      if (q < 0.0)
        rw[surface_word::kMostNegative] = std::min(rw[surface_word::kMostNegative], flux);
      if (q > 0.0) rw[surface_word::kLargest] = std::max(rw[surface_word::kLargest], flux);
    }
    // Deposit: a face's heat goes to the first live entry of that face.
    for (int32_t j = 0; j < entries; ++j) {
      const int32_t* ej = ie + kFaceEntryWords * j;
      const double* rj = re + kFaceEntryWords * j;
      const int32_t f = ej[surface_entry::kFace], e = ej[surface_entry::kElement],
                    c = ej[surface_entry::kClass];
      // A failed element is passed over with the face's heat left in place, so a later entry of
      // the same face on a living element can still take it.
      if (element_fail_(e, c) != 0 || gathered[static_cast<size_t>(f)] == 0.0) continue;
      const double heat = gathered[static_cast<size_t>(f)];
      // Emptied before the deposit, so a second entry of this face finds 0 and does not warm its
      // element with the same heat again.
      gathered[static_cast<size_t>(f)] = 0.0;
      const int32_t slot_t = ej[surface_entry::kSlot], local = ej[surface_entry::kLocal];
      const double* r = material_row(e, c);
      const int32_t nip = kClassPoints[c];
      double cap = 0.0;
      // This material type keeps a heat capacity in its point history, so the element value is
      // their mean weighted by current volume instead of a material word or curve.
      if (element_mat_type_(e, c) == kTripType) {
        double cv = 0.0, vs = 0.0;
        for (int32_t p = 1; p <= nip; ++p) {
          double hp;
          get_history_variable_(e, c, p, kTripCapacity, hp);
          const double v = ip_volume_(e, c, p);
          cv += hp * v;
          vs += v;
        }
        cap = vs > 0.0 ? cv / vs : 0.0;
      } else {
        cap = booked_heat_capacity(capacity_at(r, rj[surface_entry::kMeanTemperature]));
      }
      // Without a heat capacity no rise can be computed; the division below would fail.
      if (cap == 0.0) continue;
      const double mean_rise = heat / (cap * element_mass_(e, c));
      std::array<double, kMaxIntegrationPoints> d{};
      double dsum = 0.0, vsum = 0.0, dmax = -1e30, dmin = 1e30;
      for (int32_t p = 1; p <= nip; ++p) {
        d[p - 1] = parametric_distance_(c, p, local);
        const double v = ip_volume_(e, c, p);
        dsum += v * d[p - 1];
        vsum += v;
        dmax = std::max(dmax, d[p - 1]);
        dmin = std::min(dmin, d[p - 1]);
      }
      // The mean distance is weighted by volume so that the deviations dbar - d, weighted the same
      // way, cancel. The mean rise of the element then stays mean_rise whatever the slope.
      const double dbar = vsum > 0.0 ? dsum / vsum : 0.0;
      // The slope sets the rise of the nearest and farthest points apart by twice the mean rise.
      // With distances 0.21 and 0.79, equal volumes and a mean rise of 1, it is 3.45, so near
      // points rise by 2 and far ones by 0. Equal distances give no slope and a uniform rise.
      const double slope = dmax == dmin ? 0.0 : 2.0 * mean_rise / (dmax - dmin);
      const int32_t part = element_pid_(e, c);
      for (int32_t p = 1; p <= nip; ++p) {
        double tp;
        get_history_variable_(e, c, p, slot_t, tp);
        // heat_point takes the expansion coefficient over the point's own rise, where the body
        // load uses one coefficient for the whole element.
        heat_point(e, c, p, slot_t, r, tp, mean_rise + slope * (dbar - d[p - 1]), part);
      }
    }
  }
  // The unit is opened in the set-up when log files are switched on; otherwise no rows are written
  // here.
  if (output_due() && unit_is_open(kUnitLoadThermalSurface))
    for (int32_t k = 1; k <= commands; ++k) {
      const int32_t id =
          db_at(slot::ip_load_itsurf, kCommandWords * (k - 1) + 1 + surface_word::kId);
      const double* rw = &db_at(slot::ip_load_rtsurf, kCommandWords * (k - 1) + 1);
      fwrite_unit(kUnitLoadThermalSurface, "(e13.6,i10,3e13.5)",
                  {t, id, rw[surface_word::kHeat], rw[surface_word::kMostNegative],
                   rw[surface_word::kLargest]});
    }
}
