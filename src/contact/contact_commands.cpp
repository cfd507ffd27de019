// Contact commands at the model build. "CONTACT" (alias "CONTACT_SUPER") and
// "CONTACT_ACCURACY" become the contact records, the part-pair table, the
// automatic penalty stiffness, the faces selected for contact with their
// accuracy, the contact node list, the info-file echoes and the title table
// of "contact.out". The particle domain's structure contact is read as one
// more command after the last "CONTACT", without record and echo.
//
// The reader runs twice and repeats the whole reading each time: pass 1
// writes the records, counts the triangles and computes the automatic
// stiffness; the model build then sizes the triangle arrays; pass 2 writes
// the hexahedral exclusions, the triangles, the node list and the echoes.
#include "contact_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_headers.h"
#include "class_arrays.h"
#include "contact_entry.h"
#include "contact_records.h"
#include "contact_surfaces.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "text.h"
#include "units.h"
#include "units_system.h"

namespace {

constexpr int32_t kw = kKeywordContact;
constexpr int kTitleWidth = 80;
constexpr int kAccuracyTitleWidth = 160;
constexpr int kContactTableTitleWidth = 60;
constexpr int kUnitContact = 101;
constexpr int32_t kRigidMaterialType = 4;
constexpr int32_t kDefaultAccuracy = 2;
// Accuracy levels above 12 would only raise the point rules to their largest
// orders; the sharp-edge accuracy is off (0) or on (1).
constexpr int32_t kLargestAccuracy = 12;
constexpr double kDefaultDeactivation = 1e20;
constexpr double kDefaultDamping = 0.1;
constexpr double kDefaultEdgeAngle = 20.0;
constexpr double kDegree = 0.017453;  // the stored constant, not pi / 180
constexpr int32_t kCandidateSlots = 30;
constexpr int32_t kGeometryCheckStart = 100;
constexpr int32_t kFaceSelectedByContact = 1;
constexpr int32_t kFaceSelectedByParticleDomain = 4;
// Automatic stiffness: reference speed (m/s), cap of the speed factor and the
// stiffness of a part without solid elements (N/m^3).
constexpr double kReferenceSpeed = 100.0;
constexpr double kLargestSpeedFactor = csup_rdat::kLargestStiffnessFactor;
constexpr double kDefaultStiffness = 1e13;
// Automatic stiffness of solid elements: the penetration at the elements'
// pace, in element sizes per v / c, over the tenth of the size it may reach.
constexpr double kImpactPenetration = 1.4 / 0.1;
// Material types whose parts fail inside and so may touch on interior faces.
constexpr int32_t kInteriorFailureTypes[] = {20, 21, 26, 29, 31, 34, 36, 44, 51};
// Part record positions of the erosion criteria.
constexpr int kPartRealWords = 1000;
constexpr int kPartErosionTimeStep = 6;
constexpr int kPartErosionStrainFirst = 7;  // 7..9: geometric, volumetric, plastic strain
constexpr int kMaterialRecordWords = 200;
constexpr int kMaterialDamageModel = 80;
constexpr int kMaterialFailureType = 81;
// Failure type of a damage property (or of a model's built-in failure) that
// erodes the element; 0 leaves it with zero stress, 2 and above split nodes.
constexpr double kFailureTypeErosion = 1.0;

constexpr std::string_view kContactTableRuler =
    "#--------------------------------------------------------------|--------|";
constexpr std::string_view kContactTableHead =
    "#                            title                             |   id   |";

// One "CONTACT" command, or the particle domain's structure contact, with
// the defaults applied.
struct Command {
  int32_t index = 0;  // position among the commands; ncontact + 1 for the particle domain
  bool particle_domain = false;
  int32_t id = 0, accuracy = 0, sharp_edge = 0;
  int32_t type[2] = {}, entity[2] = {};
  int32_t merged = 0, geometry_initial = 0, geometry_fly = 0;
  int32_t wear_id[2] = {}, thermal_id = 0, one_way = 0, internal = 0;
  int32_t friction_function_id = 0, stiffness_function_id = 0;
  double friction = 0.0, penalty = 0.0, activation = 0.0, deactivation = 0.0;
  double damping = 0.0, initial_offset = 0.0, max_initial_penetration = 0.0;
  double max_offset = 0.0, edge_angle = 0.0, sticking = 0.0, heat = 0.0;
  std::string title;  // kTitleWidth characters
  bool titled = false;

  // Line of card n within the command: one further down behind a title,
  // one up when the command ID is negative.
  int32_t line(int32_t card) const { return card + (titled ? 1 : 0) - (id < 0 ? 1 : 0); }
};

int32_t rounded(double value) {
  return static_cast<int32_t>(std::lround(value));
}

Command read_command(int32_t k) {
  Command c;
  c.index = k;
  auto iw = [k](int32_t j) { return command_record_integer(kw, k, j); };
  auto rw = [k](int32_t j) { return command_record_real(kw, k, j); };
  const int64_t reals = keyword_record_length(kPoolR, kw);
  auto function = [&](int32_t j) { return rounded(command_function(kw, reals * (k - 1) + j)); };
  c.id = iw(1);
  c.accuracy = iw(2) == 0 ? kDefaultAccuracy : iw(2);
  c.sharp_edge = iw(3);
  c.type[0] = iw(4), c.entity[0] = iw(5), c.type[1] = iw(6), c.entity[1] = iw(7);
  c.merged = iw(8);
  c.geometry_initial = iw(9), c.geometry_fly = iw(10);
  c.wear_id[0] = iw(11), c.wear_id[1] = iw(12), c.thermal_id = iw(13);
  c.one_way = iw(14), c.internal = iw(15);
  c.friction = rw(1), c.penalty = rw(2), c.activation = rw(3), c.deactivation = rw(4);
  c.damping = rw(5), c.initial_offset = rw(6), c.max_initial_penetration = rw(7);
  c.max_offset = rw(8), c.edge_angle = rw(9), c.sticking = rw(10), c.heat = rw(11);
  c.friction_function_id = function(1);
  c.stiffness_function_id = function(2);
  if (c.deactivation == 0.0) c.deactivation = kDefaultDeactivation;
  if (c.damping == 0.0) c.damping = kDefaultDamping;
  if (c.edge_angle == 0.0) c.edge_angle = kDefaultEdgeAngle;
  c.title =
      blank_padded(command_text(kw, int64_t{kTitleWidth} * (k - 1) + 1, kTitleWidth), kTitleWidth);
  c.titled = !trim_right_blanks(c.title).empty();
  return c;
}

}  // namespace

int32_t csup_card_line_(int32_t k, int32_t card) {
  return read_command(k).line(card);
}

namespace {

// The structure contact of the particle domain: both sides the domain's
// structure entity, accuracy 1, one-way, no geometries.
Command particle_domain_command(int32_t index) {
  Command c;
  c.index = index;
  c.particle_domain = true;
  c.accuracy = 1;
  c.one_way = 1;
  for (int s = 0; s < 2; ++s) {
    c.type[s] = command_record_integer(kKeywordParticleDomain, 1, 1);
    c.entity[s] = command_record_integer(kKeywordParticleDomain, 1, 2);
  }
  c.title.assign(kTitleWidth, ' ');
  return c;
}

bool particle_domain_contact() {
  return command_count(kKeywordParticleDomain) > 0 && ig(kParticleStructureContact) != 0 &&
         (command_record_integer(kKeywordParticleDomain, 1, 1) != 0 ||
          command_record_integer(kKeywordParticleDomain, 1, 2) != 0);
}

// Sets the message context of (card, field) of the command.
void set_context(const Command& c, int32_t card, int32_t field) {
  if (c.particle_domain)
    error_code_(kKeywordParticleDomain, 1, 1, field);
  else
    error_code_(kw, c.index, c.line(card), field);
}

// A stopping message at (card, field) of the command; value is shown behind
// the text unless it is kNoMessageValue.
void fail(const Command& c, int32_t card, int32_t field, int32_t message,
          int32_t value = kNoMessageValue) {
  const int32_t keyword = c.particle_domain ? kKeywordParticleDomain : kw;
  const int32_t command = c.particle_domain ? 1 : c.index;
  const int32_t line = c.particle_domain ? 1 : c.line(card);
  if (value == kNoMessageValue)
    error0_(keyword, command, line, field, message, 1);
  else
    error1_(keyword, command, line, field, message, 1, value, 0, 0);
}

// Accuracy level (0 for the default) and sharp-edge accuracy within their
// ranges.
bool valid_accuracy(int32_t level) {
  return level >= 0 && level <= kLargestAccuracy;
}
bool valid_sharp_edge(int32_t value) {
  return value == 0 || value == 1;
}

// Fields that would otherwise act silently as something else: a negative
// friction coefficient (as 0), a negative damping coefficient (pushing
// energy in), an accuracy level or sharp-edge accuracy out of range.
void check_fields(const Command& c) {
  const int32_t level = command_record_integer(kw, c.index, 2);
  if (!valid_accuracy(level)) fail(c, 1, 2, kMsgInvalidValue, level);
  if (!valid_sharp_edge(c.sharp_edge)) fail(c, 1, 3, kMsgInvalidValue, c.sharp_edge);
  if (c.friction_function_id == 0 && c.friction < 0.0) fail(c, 2, 5, kMsgNegativeFriction);
  if (c.damping < 0.0) fail(c, 3, 2, kMsgInvalidValue);
  // A negative share of the friction work turned into heat would cool the
  // faces that rub.
  if (c.heat < 0.0) fail(c, 4, 8, kMsgInvalidValue);
}

// ---- Model access ------------------------------------------------------------------------

const double* node_xyz(int32_t node) {
  return &db_at(slot::ip_node_coord, 3LL * (node - 1) + 1);
}

int32_t face_word(int32_t face, int j) {
  return db_at(slot::ip_face_1, 6LL * (face - 1) + j);
}

// Element (index, class) of entry j (0-based) of the face's element list.
std::pair<int32_t, int32_t> face_element(int32_t face, int64_t j) {
  const int64_t p = db_at(slot::ip_face_2, face) + j;
  return {db_at(slot::ip_face_3, 2 * p - 1), db_at(slot::ip_face_3, 2 * p)};
}
int64_t face_element_count(int32_t face) {
  return db_at(slot::ip_face_2, face + 1) - db_at(slot::ip_face_2, face);
}

// Material type of a part; 0 for a part without material.
int32_t part_material_type(int32_t part) {
  const int32_t material = part_mid_(part);
  return material >= 1 ? mat_type_(material) : 0;
}

int32_t& pair_entry(int32_t a, int32_t b) {
  return db_at(slot::ip_csup_p2p_cid, int64_t{ig(kPartCount)} * (b - 1) + a);
}

// Message of an entity that the set services report missing (its ID
// returned as -1).
int32_t missing_entity_message(int32_t type) {
  switch (type) {
    case kEntityNode:
      return kMsgInvalidNodeId;
    case kEntityNodeSet:
      return kMsgInvalidNodeSetId;
    case kEntityFaceSet:
      return kMsgInvalidFaceSetId;
    case kEntityPart:
      return kMsgInvalidPartId;
    case kEntityPartSet:
      return kMsgPartSetMissing;
    case kEntityGeometrySet:
      return kMsgInvalidGeometrySetId;
    case kEntityGeometry:
      return kMsgInvalidGeometryId;
    default:
      return kMsgInvalidEntityType;
  }
}

// ---- Part lists -----------------------------------------------------------------------------

// Internal part indices of one side (0 or 1). A part set lists its members;
// any other entity names one part by the entity ID.
std::vector<int32_t> side_parts(const Command& c, int side, int32_t type, int32_t entity) {
  const int32_t field = side == 0 ? 2 : 4;
  std::vector<int32_t> parts;
  if (type == kEntityPartSet) {
    std::vector<int32_t> members;
    int32_t count = 0, set_id = entity;
    mark_parts_in_set_(members, count, set_id, 0);
    if (set_id == -1) fail(c, 2, field, kMsgPartSetMissing, entity);
    if (count == 0) fail(c, 2, field, kMsgEmptyPartSetWithId, entity);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t id = members[static_cast<size_t>(k)];
      const int32_t p = part_u2i_(id, 0);
      if (p == 0) fail(c, 2, field, kMsgInvalidPartId, id);
      parts.push_back(p);
    }
    return parts;
  }
  const int32_t p = part_u2i_(entity, 0);
  if (p == 0) fail(c, 2, field, kMsgInvalidPartId, entity);
  parts.push_back(p);
  return parts;
}

// ---- Automatic penalty stiffness ------------------------------------------------------------

// Whether the part can lose elements by erosion: a part erosion criterion, a
// failure that erodes (a damage property or a model's own), or a model of
// its own failure inside. A damage model that leaves its failed points at
// zero stress or splits nodes erodes nothing.
bool part_can_erode(int32_t part) {
  if (part_material_type(part) == kRigidMaterialType) return false;
  const int64_t base = int64_t{kPartRealWords} * (part - 1);
  if (db_at(slot::ip_part_rdata, base + kPartErosionTimeStep) > 0.0) return true;
  for (int j = 0; j < 3; ++j)
    if (db_at(slot::ip_part_rdata, base + kPartErosionStrainFirst + j) != 0.0) return true;
  const int32_t material = part_mid_(part);
  if (material >= 1 && db_at(slot::ip_mat_parm, int64_t{kMaterialRecordWords} * (material - 1) +
                                                    kMaterialFailureType) == kFailureTypeErosion)
    return true;
  const int32_t type = part_material_type(part);
  const auto* end = std::end(kInteriorFailureTypes);
  return std::find(std::begin(kInteriorFailureTypes), end, type) != end;
}

// Every solid element raises its part's stiffness to k s / h, with k the
// element's time-step modulus and h = volume^(1/3); parts of the command
// still without stiffness get s x 1e13 N/m^3. s is the element's impact
// factor, and the speed factor of the model's largest nodal speed where a
// part of the command can erode elements: there the springs keep the
// contact's own shorter step. At the elements' pace a striker that erodes
// its way in touches each fresh layer anew at the whole step, and the
// springs' discrete work no longer matches their energy at those touches
// and in the cycles the loaded elements erode (a concrete column under a
// coarse striker loses 9 % of the balance there, while its eroded elements
// carry next to no internal energy away); and the 17 times softer springs
// of a plate perforated at 400 m/s let it erode 14 % less mass. Returns the
// largest impact factor of the elements (at least 1), or 0 where the speed
// factor holds.
double automatic_stiffness(const Command& c, const std::vector<int32_t> (&sides)[2]) {
  if (ig(kModelUnitSystem) == kUnitSystemNone)
    fail(c, 2, 6, kMsgAutoContactStiffnessNeedsUnitSystem);
  const double speed = get_maximum_node_velocity_();
  const double s = csup_stiffness_speed_factor_(speed);
  bool eroding = false;
  for (const std::vector<int32_t>& parts : sides)
    for (int32_t p : parts) eroding = eroding || part_can_erode(p);
  double largest = eroding ? 0.0 : 1.0;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    const int32_t n = solid_element_count(cls);
    for (int32_t e = 1; e <= n; ++e) {
      const double shear = element_stiffness_(e, cls, 1), bulk = element_stiffness_(e, cls, 2);
      const double modulus = bulk + 4.0 * shear / 3.0;
      const double h = std::cbrt(element_volume_(e, cls));
      const int32_t part = element_pid_(e, cls);
      if (h == 0.0 || part < 1) continue;
      double factor = s;
      if (!eroding) {
        const double density = element_density_(e, cls);
        const double wave = density > 0.0 && modulus > 0.0 ? std::sqrt(modulus / density) : 0.0;
        factor = csup_impact_stiffness_factor_(speed, wave);
        largest = std::max(largest, factor);
      }
      float& stiffness = db_at(slot::ip_csup_pstiff, part);
      const double value = modulus * factor / h;
      if (static_cast<double>(stiffness) < value) stiffness = static_cast<float>(value);
    }
  }
  const double length = model_scale_factor(kQuantityLength);
  const double fallback =
      s * kDefaultStiffness * model_scale_factor(kQuantityForce) / (length * length * length);
  for (const std::vector<int32_t>& parts : sides)
    for (int32_t p : parts) {
      float& stiffness = db_at(slot::ip_csup_pstiff, p);
      if (stiffness == 0.0f) stiffness = static_cast<float>(fallback);
    }
  return largest;
}

// ---- Face selection --------------------------------------------------------------------------

// Work arrays of one pass.
struct PassWork {
  std::vector<int32_t> node_mask, inside_mask, face_mask, on_the_fly;
};

// Nodes of both entities, cut to the initial geometry.
void select_nodes(const Command& c, const int32_t (&type)[2], const int32_t (&entity)[2],
                  PassWork& w) {
  std::fill(w.node_mask.begin(), w.node_mask.end(), 0);
  // An entity the services cannot resolve stops the run at its field
  // rather than selecting nothing.
  for (int s = 0; s < 2; ++s) {
    const int32_t type_field = s == 0 ? 1 : 3, id_field = s == 0 ? 2 : 4;
    set_context(c, 2, id_field);
    int32_t t = type[s], id = entity[s];
    mark_nodes_in_entity_(w.node_mask, t, id, 0);
    if (t == -1) fail(c, 2, type_field, kMsgInvalidEntityType, type[s]);
    if (id == -1) fail(c, 2, id_field, missing_entity_message(type[s]), entity[s]);
  }
  if (c.geometry_initial != 0) {
    std::fill(w.inside_mask.begin(), w.inside_mask.end(), 0);
    int32_t g = c.geometry_initial;
    mark_nodes_in_geometry_(g, w.inside_mask, 0);
    if (g == -1) fail(c, 3, 3, kMsgInvalidGeometryId, c.geometry_initial);
    for (size_t n = 0; n < w.node_mask.size(); ++n)
      if (w.inside_mask[n] == 0) w.node_mask[n] = 0;
  }
  if (c.geometry_fly != 0) {
    int32_t g = c.geometry_fly, geometry_type = 0;
    GeoRecord record;
    get_geo_data_(g, geometry_type, record, 0);
    if (g == -1) fail(c, 3, 4, kMsgInvalidGeometryId, c.geometry_fly);
  }
}

// Whether face f may be selected by the command: refined faces never; every
// non-zero corner marked; interior faces only where the part may fail inside
// and not between two rigid elements; no collapsed face.
bool face_selectable(const Command& c, int32_t f, const PassWork& w) {
  if (db_at(slot::ip_face_refine, f) == 1) return false;
  std::array<int32_t, 4> corner{};
  for (int j = 0; j < 4; ++j) {
    corner[static_cast<size_t>(j)] = face_word(f, j + 1);
    const int32_t n = corner[static_cast<size_t>(j)];
    if (n != 0 && w.node_mask[static_cast<size_t>(n - 1)] == 0) return false;
  }
  if (db_at(slot::ip_face_ext, f) == 0) {
    const int64_t elements = face_element_count(f);
    bool interior_allowed = true;
    if (c.internal == 1) {
      interior_allowed = false;
    } else if (elements > 0) {
      const auto [e, cls] = face_element(f, elements - 1);
      interior_allowed = csup_check_internal_(element_pid_(e, cls)) == 1;
    }
    if (!interior_allowed) return false;
    if (elements > 0) {
      const auto [e1, c1] = face_element(f, 0);
      const auto [e2, c2] = face_element(f, elements - 1);
      if (element_mat_type_(e1, c1) == kRigidMaterialType &&
          element_mat_type_(e2, c2) == kRigidMaterialType)
        return false;
    }
  }
  // Collapsed face: the diagonals (the second of a triangle from c3) span
  // almost no area.
  const double *x1 = node_xyz(corner[0]), *x2 = node_xyz(corner[1]), *x3 = node_xyz(corner[2]);
  const double* x4 = corner[3] != 0 ? node_xyz(corner[3]) : x3;
  const double d1[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
  const double d2[3] = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
  const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                       d1[0] * d2[1] - d1[1] * d2[0]};
  const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double l1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
  const double l2 = std::sqrt(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
  return !(std::sqrt(area) < 0.001 * std::max(l1, l2));
}

void select_faces(const Command& c, PassWork& w, std::span<int32_t> accuracy) {
  const int32_t faces = ig(kFaceCount);
  const int32_t bit = c.particle_domain ? kFaceSelectedByParticleDomain : kFaceSelectedByContact;
  for (int32_t f = 1; f <= faces; ++f) {
    if (!face_selectable(c, f, w)) continue;
    const size_t i = static_cast<size_t>(f - 1);
    w.face_mask[i] = 1;
    db_at(slot::ip_face_contact, f) |= bit;
    accuracy[2 * i] = std::max(accuracy[2 * i], c.accuracy);
    accuracy[2 * i + 1] = std::max(accuracy[2 * i + 1], c.sharp_edge);
    // The first command gives the face its on-the-fly geometry; commands
    // that disagree leave it without one.
    int32_t& geometry = w.on_the_fly[i];
    if (geometry == -1)
      geometry = c.geometry_fly;
    else if (geometry != c.geometry_fly)
      geometry = 0;
  }
}

// ---- Records, echo, title table ------------------------------------------------------------

int32_t function_index(const Command& c, int32_t id, int32_t card, int32_t field) {
  if (id == 0) return 0;
  const int32_t index = curve_u2i_(id, 0);
  if (index == 0) fail(c, card, field, kMsgInvalidCurveFunctionId, id);
  return index;
}

void write_records(const Command& c) {
  namespace ri = csup_idat;
  namespace rr = csup_rdat;
  const int32_t k = c.index;
  const int32_t friction = function_index(c, c.friction_function_id, 2, 5);
  const int32_t stiffness = function_index(c, c.stiffness_function_id, 2, 6);
  const int32_t wear1 = function_index(c, c.wear_id[0], 4, 1);
  const int32_t wear2 = function_index(c, c.wear_id[1], 4, 2);
  const int32_t thermal = function_index(c, c.thermal_id, 4, 3);
  // A conductance below 0 at any contact pressure would pump heat from the
  // colder face into the hotter one.
  if (thermal != 0 && function_type_(thermal) == kCurveTabulated) {
    double low = 0.0, high = 0.0;
    load_curve_min_max_(thermal, 0.0, 1e20, low, high);
    if (low < 0.0 || curve_value_(thermal, 0.0) < 0.0) fail(c, 4, 3, kMsgInvalidValue, c.thermal_id);
  }
  if (c.wear_id[0] != 0 || c.wear_id[1] != 0) ig(kContactWear) = 1;
  contact_idat(k, ri::kContactId) = c.id;
  contact_idat(k, ri::kWearFunction1) = wear1;
  contact_idat(k, ri::kWearFunction2) = wear2;
  contact_idat(k, ri::kThermalFunction) = thermal;
  contact_idat(k, ri::kCellsPerTriangle) = ri::kCellsPerTriangleStart;
  contact_idat(k, ri::kFrictionFunction) = friction;
  contact_idat(k, ri::kMergedFacesFlag) = c.merged;
  contact_idat(k, ri::kOneWayFlag) = c.one_way;
  contact_idat(k, ri::kStiffnessFunction) = stiffness;
  contact_rdat(k, rr::kPenaltyStiffness) = std::abs(c.penalty);
  contact_rdat(k, rr::kFrictionCoefficient) = c.friction;
  contact_rdat(k, rr::kEdgeAngle) = c.edge_angle;
  contact_rdat(k, rr::kEdgeAngleSine) = std::cos((90.0 - c.edge_angle) * kDegree);
  contact_rdat(k, rr::kMaxInitialPenetration) = c.max_initial_penetration;
  contact_rdat(k, rr::kInitialPenetrationOffset) = c.initial_offset;
  contact_rdat(k, rr::kDampingCoefficient) = c.damping;
  contact_rdat(k, rr::kActivationTime) = c.activation;
  contact_rdat(k, rr::kDeactivationTime) = c.deactivation;
  contact_rdat(k, rr::kMaxPenetrationOffset) = c.max_offset;
  contact_rdat(k, rr::kStickingStrength) = c.sticking;
  // The force pass sets the command's critical step in every cycle and the
  // set-up the first cycle's step; with no contact triangle neither runs,
  // and the contact must not limit the step.
  contact_rdat(k, rr::kCriticalTimeStep) = static_cast<double>(1e20f);
  if (k == 1) contact_rdat(k, rr::kContactTimeStep) = 1e20;
}

std::string entity_type_name(int32_t type) {
  std::array<char, kEntityTypeNameWidth> name{};
  name.fill(' ');
  get_entity_type_(type, name);
  return std::string(trimmed_fixed_text(name));
}

void info_integer(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void info_real(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void info_text(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}

void echo(const Command& c) {
  info_integer("  CONTACT ID", c.id);
  info_text("  TITLE", c.title);
  info_integer("  Accuracy level", c.accuracy);
  for (int s = 0; s < 2; ++s) {
    const std::string n = std::to_string(s + 1);
    info_text("  Entity type " + n, entity_type_name(c.type[s]));
    info_integer("  Entity ID " + n, c.type[s] == kEntityAll ? 0 : c.entity[s]);
  }
  if (c.friction_function_id != 0)
    info_integer("  Friction function ID", c.friction_function_id);
  else
    info_real("  Friction coefficient", c.friction);
  if (c.stiffness_function_id != 0)
    info_integer("  Penalty stiffness function", c.stiffness_function_id);
  else
    info_real("  Penalty stiffness", c.penalty);
  info_real("  Activation time", c.activation);
  info_real("  Deactivation time", c.deactivation);
  info_text("  Merged faces", c.merged != 0 ? "active" : "inactive");
  info_real("  Damping coefficient", c.damping);
  info_integer("  Geometry ID (initial)", c.geometry_initial);
  info_integer("  Geometry ID (on-the-fly)", c.geometry_fly);
  info_real("  Initial penetration offset", c.initial_offset);
  info_real("  Max initial penetration", c.max_initial_penetration);
  info_real("  Max penetration offset", c.max_offset);
  info_integer("  Wear function ID 1", c.wear_id[0]);
  info_integer("  Wear function ID 2", c.wear_id[1]);
  info_integer("  Thermal function ID", c.thermal_id);
  info_real("  Edge angle", c.edge_angle);
  info_text("  One-way contact", c.one_way != 0 ? "yes" : "no");
  info_text("  Internal contact", c.internal != 0 ? "no" : "yes");
  info_real("  Sticking strength", c.sticking);
  info_text("  Friction work to heat", c.heat != 0.0 ? "yes" : "no");
  write_blank_();
}

// Row of the command in the title table of "contact.out", the box before the
// first row and the closing "#" after the last (rebar contact rows continue
// the table instead).
void contact_table_row(const Command& c) {
  if (!unit_is_open(kUnitContact)) return;
  if (c.index == 1) {
    for (std::string_view line : {kContactTableRuler, kContactTableHead, kContactTableRuler})
      fwrite_unit(kUnitContact, "(a73)", {line});
  }
  std::array<char, kLongTitleWidth> adjusted{};
  title_adjust_(c.title, adjusted, c.id, kContactTableTitleWidth);
  fwrite_unit(kUnitContact, "(a2,a60,i10)",
              {"#%", std::string_view(adjusted.data(), kContactTableTitleWidth), c.id});
  if (c.index == ig(kContactCount) && ig(kRebarTrussCount) == 0)
    fwrite_unit(kUnitContact, "(a1)", {"#"});
}

// ---- Pass steps ------------------------------------------------------------------------------

// Pass 1 opens "contact.out" with its unit-system line.
void open_contact_file() {
  if (ig(kLogFilesFlag) != 1) return;
  if (unit_open(kUnitContact, file_name_slot(kSlotContact), UnitMode::kWrite))
    write_unit_system_out_(kUnitContact);
}

// Pass 2: an exterior face of a hexahedron excludes the opposite face of the
// same element when that one is exterior too.
void hexahedral_exclusions() {
  for (int32_t cls : {kHexl, kHexq, kHexc}) {
    const int32_t n = solid_element_count(cls);
    for (int32_t e = 1; e <= n; ++e) {
      std::array<int32_t, 6> faces{};
      int32_t count = 0;
      element_face_list_(e, cls, faces, count);
      for (int j = 0; j + 1 < count; j += 2) {
        const int32_t a = faces[static_cast<size_t>(j)], b = faces[static_cast<size_t>(j + 1)];
        if (a < 1 || b < 1) continue;
        if (db_at(slot::ip_face_ext, a) == 0 || db_at(slot::ip_face_ext, b) == 0) continue;
        db_at(slot::ip_csup_exclude, a) = b;
        db_at(slot::ip_csup_exclude, b) = a;
      }
    }
  }
}

void stiffness_table() {
  const int32_t parts = ig(kPartCount);
  bool any = false;
  for (int32_t p = 1; p <= parts && !any; ++p) any = db_at(slot::ip_csup_pstiff, p) != 0.0f;
  if (!any || ig(kLogFilesFlag) != 1) return;
  write_iinfo_("[ AUTOMATIC CONTACT STIFFNESS ]", 0, 31, 0);
  write_blank_();
  write_iinfo_("  Part ID   Penalty stiffness  ", 0, 31, 0);
  if (ig(kInfoEchoSuppression) != 1)
    for (int32_t p = 1; p <= parts; ++p) {
      const float stiffness = db_at(slot::ip_csup_pstiff, p);
      if (stiffness != 0.0f)
        fwrite_unit(kUnitInfo, "(i9,a10,e10.3)", {part_i2u_(p), "          ", stiffness});
    }
  write_blank_();
}

// Steps of one command in one pass.
void read_one(const Command& c, int32_t pass, PassWork& w, std::span<int32_t> accuracy) {
  ig(kCandidatesPerContactPoint) = kCandidateSlots;
  set_context(c, 1, 1);
  if (!c.particle_domain && c.type[0] == 0 && c.id != 0)
    fail(c, 1, 1, kMsgMissingContactIdOrEntityType);
  if (!c.particle_domain) check_fields(c);
  if (pass == 1 && !c.particle_domain) contact_table_row(c);
  // "All" is every part that has a material.
  int32_t type[2], entity[2];
  for (int s = 0; s < 2; ++s) {
    type[s] = c.type[s] == kEntityAll ? kEntityPartSet : c.type[s];
    entity[s] = c.type[s] == kEntityAll ? kPartSetAllWithMaterial : c.entity[s];
  }
  const std::vector<int32_t> sides[2] = {side_parts(c, 0, type[0], entity[0]),
                                         side_parts(c, 1, type[1], entity[1])};
  double impact = 0.0;
  if (pass == 1 && !c.particle_domain && c.penalty == 0.0 && c.stiffness_function_id == 0)
    impact = automatic_stiffness(c, sides);
  for (int32_t a : sides[0])
    for (int32_t b : sides[1]) {
      if (a == b && part_material_type(a) == kRigidMaterialType) continue;
      pair_entry(a, b) = c.index;
      if (c.one_way == 0) pair_entry(b, a) = -c.index;
    }
  select_nodes(c, type, entity, w);
  select_faces(c, w, accuracy);
  if (c.heat > 0.0) {
    ig(kFrictionHeatFlag) = 1;
    for (size_t f = 0; f < w.face_mask.size(); ++f)
      if (w.face_mask[f] == 1) db_at(slot::ip_face_dq, static_cast<int64_t>(f) + 1) = 0.0;
  }
  if (c.particle_domain) return;
  if (pass == 1) write_records(c);
  if (impact > 0.0) contact_rdat(c.index, csup_rdat::kImpactFactor) = impact;
  if (pass == 2) echo(c);
}

}  // namespace

// The element's own stiffness k / h has the critical step of the element on
// the nodal masses of its face, so its contact springs keep the elements'
// pace. At that pace a surface closing at v penetrates by about 1.4 v / c of
// the element size before its spring turns it back (a step's travel and the
// spring's swing); where that exceeds a tenth (v above c / 14), the
// stiffness grows with (v / c)^2, so that the swing and the contact's
// shorter step keep it there, and with 1 / (1 - v / c)^2 for the impact
// strain v / c that shortens the element behind the face; at most the
// speed factor's cap.
double csup_impact_stiffness_factor_(double speed, double wave_speed) {
  if (!(wave_speed > 0.0)) return csup_stiffness_speed_factor_(speed);
  const double ratio = speed / wave_speed;
  if (!(ratio < 1.0)) return kLargestSpeedFactor;
  const double r = kImpactPenetration * ratio / (1.0 - ratio);
  return std::min(std::max(1.0, r * r), kLargestSpeedFactor);
}

double csup_stiffness_speed_factor_(double speed) {
  const double r = speed / (kReferenceSpeed * model_scale_factor(kQuantityVelocity));
  return std::min(1.0 + r * r, kLargestSpeedFactor);
}

int32_t csup_check_internal_(int32_t part) {
  const int32_t type = part_material_type(part);
  if (type == kRigidMaterialType) return 0;
  const int32_t material = part_mid_(part);
  if (material >= 1 && db_at(slot::ip_mat_parm, int64_t{kMaterialRecordWords} * (material - 1) +
                                                    kMaterialDamageModel) != 0.0)
    return 1;
  const int64_t base = int64_t{kPartRealWords} * (part - 1);
  if (db_at(slot::ip_part_rdata, base + kPartErosionTimeStep) > 0.0) return 1;
  for (int j = 0; j < 3; ++j)
    if (db_at(slot::ip_part_rdata, base + kPartErosionStrainFirst + j) != 0.0) return 1;
  const auto* end = std::end(kInteriorFailureTypes);
  return std::find(std::begin(kInteriorFailureTypes), end, type) != end ? 1 : 0;
}

void init_csup_id_() {
  const int32_t n = command_count(kw);
  for (int32_t k = 1; k <= n; ++k)
    contact_idat(k, csup_idat::kContactId) = command_record_integer(kw, k, 1);
}

void init_csup_accuracy_(int32_t mode, std::span<int32_t> accuracy) {
  constexpr int32_t kwa = kKeywordContactAccuracy;
  const int32_t n = command_count(kwa);
  std::vector<int32_t> mask = work_table(ig(kFaceCount));
  for (int32_t k = 1; k <= n; ++k) {
    auto iw = [k](int32_t j) { return command_record_integer(kwa, k, j); };
    const int32_t level = iw(4) == 0 ? kDefaultAccuracy : iw(4), sharp_edge = iw(5);
    const std::string_view title = trim_right_blanks(
        command_text(kwa, int64_t{kAccuracyTitleWidth} * (k - 1) + 1, kAccuracyTitleWidth));
    std::fill(mask.begin(), mask.end(), 0);
    // The entity types that have faces; a missing entity stops the run at
    // its field rather than selecting nothing.
    const int32_t type = iw(2), line = title.empty() ? 1 : 2;
    if (!valid_accuracy(iw(4))) error1_(kwa, k, line, 4, kMsgInvalidValue, 1, iw(4), 0, 0);
    if (!valid_sharp_edge(sharp_edge))
      error1_(kwa, k, line, 5, kMsgInvalidValue, 1, sharp_edge, 0, 0);
    if (type != kEntityNodeSet && type != kEntityFaceSet && type != kEntityPart &&
        type != kEntityPartSet && type != kEntityGeometrySet && type != kEntityGeometry)
      error1_(kwa, k, line, 2, kMsgInvalidEntityType, 1, type, 0, 0);
    int32_t entity = iw(3);
    error_code_(kwa, k, line, 3);
    mark_faces_in_entity_(mask, type, entity, 0);
    if (entity == -1) error1_(kwa, k, line, 3, missing_entity_message(type), 1, iw(3), 0, 0);
    if (mode == 1) {
      for (size_t f = 0; f < mask.size(); ++f) {
        if (mask[f] != 1) continue;
        accuracy[2 * f] = std::max(accuracy[2 * f], level);
        accuracy[2 * f + 1] = std::max(accuracy[2 * f + 1], sharp_edge);
      }
      continue;
    }
    if (k == 1) {
      write_iinfo_("[ CONTACT ACCURACY ]", 0, 20, 0);
      write_blank_();
    }
    info_integer("  COMMAND ID", iw(1));
    info_text("  TITLE", title);
    info_integer("  Accuracy level", level);
    info_integer("  Sharp edge accuracy", sharp_edge);
    info_integer("  Number of faces",
                 static_cast<int32_t>(std::count(mask.begin(), mask.end(), 1)));
    write_blank_();
  }
}

void init_csup_1_(int32_t pass, std::span<int32_t> accuracy) {
  ig(kGeometryCheckCounter) = kGeometryCheckStart;
  rg(kSearchBudget) = 0.0;
  const int32_t nodes = ig(kNodeCount), faces = ig(kFaceCount), parts = ig(kPartCount);
  PassWork w;
  w.node_mask = work_table(nodes);
  w.inside_mask = work_table(nodes);
  w.face_mask = work_table(faces);
  w.on_the_fly = work_table(faces);
  std::fill(w.on_the_fly.begin(), w.on_the_fly.end(), -1);
  ig(kContactTriangleCount) = 0;
  if (pass == 1) {
    for (int64_t j = 1; j <= int64_t{parts} * parts; ++j) db_at(slot::ip_csup_p2p_cid, j) = 0;
    open_contact_file();
  } else {
    hexahedral_exclusions();
    write_iinfo_("[ CONTACT DEFINITIONS ]", 0, 23, 0);
    write_blank_();
  }
  const int32_t commands = ig(kContactCount);
  for (int32_t k = 1; k <= commands; ++k) read_one(read_command(k), pass, w, accuracy);
  if (particle_domain_contact()) read_one(particle_domain_command(commands + 1), pass, w, accuracy);

  // Triangles of the selected faces, in face order; their nodes are the
  // contact nodes.
  std::fill(w.node_mask.begin(), w.node_mask.end(), 0);
  for (int32_t f = 1; f <= faces; ++f)
    if (w.face_mask[static_cast<size_t>(f - 1)] == 1)
      csup_triangulate_face_(f, w.on_the_fly[static_cast<size_t>(f - 1)], pass, w.node_mask);
  int32_t count = 0;
  for (int32_t n = 1; n <= nodes; ++n) {
    if (w.node_mask[static_cast<size_t>(n - 1)] == 0) continue;
    ++count;
    if (pass == 2) db_at(slot::ip_csup_node, count) = n;
  }
  ig(kContactNodeCount) = count;
  if (pass == 2 && commands > 0) stiffness_table();
}
