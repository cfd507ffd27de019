// Initial states from functions of position: the stress components of the
// points of named parts (with the strain and initial volume that make an
// elastic material start from that stress) and the effective plastic strain
// of the points of elements inside a target.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "model/build/build_placeholders.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "initial_states.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "model_tables.h"
#include "model/tables/tables_internal.h"

namespace {

using tables::int_word;

// Entity types the commands skip: discrete particles, SPH particles and the
// particle-domain type.
constexpr int32_t kEntityDiscreteParticles = -7;
constexpr int32_t kEntitySphParticles = -9;
constexpr int32_t kEntityParticleDomain = -10;
constexpr int32_t kAllParts = -100;

// Parameters of all materials lie in one array, 200 per material with 1-based positions: material
// 3 has its shear modulus at 443 and its bulk modulus at 444.
constexpr int kMatParmWidth = 200;
constexpr int kMatParmShear = 43;
constexpr int kMatParmBulk = 44;
constexpr int kTitleLength = 160;

// Material types whose points take more than the stress.
constexpr int32_t kTypeElastic = 1;
constexpr int32_t kTypeJc = 2;
constexpr int32_t kTypeMetal = 3;
// The same quantity, mean stress over bulk modulus, goes to a different history variable in each
// of the two material types.
constexpr int32_t kJcVolumeOffsetSlot = 8;
constexpr int32_t kMetalVolumeOffsetSlot = 6;

constexpr int kRebarIntWidth = 100;
constexpr int kRebarRealWidth = 100;
constexpr int kRebarAxialStress = 11;

int32_t class_elements(int32_t cls) {
  return ig(kSolidCountFirst + cls - 1);
}

// Sets the shared position that the functions are evaluated at. It has to run before load_curve_
// for each point, because that call gets only a constant 0.0 and would otherwise use the previous
// point's position.
void publish(const std::array<double, 3>& x) {
  set_evaluation_position_(x.data(), x.data());
}

// ---- INITIAL_STRESS_FUNCTION ------------------------------------------------------------

struct StressCommand {
  int32_t type = 0, entity = 0, option = 0;
  std::array<int32_t, 6> curve{};  // record numbers, 0 = component not set
};

// Words 3 to 8 hold one function id per stress component and word 9 the option. Skipped entity
// types return before the ids are looked up, so a bad id in such a command raises no error.
StressCommand read_stress_command(int32_t k) {
  constexpr int32_t kw = kKeywordInitialStressFunction;
  StressCommand c;
  c.type = int_word(kw, k, 1);
  c.entity = int_word(kw, k, 2);
  c.option = int_word(kw, k, 9);
  if (c.type == kEntityDiscreteParticles || c.type == kEntitySphParticles ||
      c.type == kEntityParticleDomain)
    return c;
  for (int i = 0; i < 6; ++i) {
    const int32_t id = int_word(kw, k, 3 + i);
    if (id == 0) continue;
    const int32_t index = curve_u2i_(id, 0);
    // A component whose function is missing would silently keep its old
    // stress: the run stops instead.
    if (index == 0) error1_(kw, k, 1, 3 + i, kMsgInvalidFunctionId, 1, id, 0, 0);
    c.curve[static_cast<size_t>(i)] = index;
  }
  return c;
}

// Mask over internal part indices of the parts the command names; a missing
// part or part set and an entity type other than part or part set stop the run.
std::vector<char> part_mask(const StressCommand& c, int32_t k) {
  constexpr int32_t kw = kKeywordInitialStressFunction;
  // Indexed directly by the 1-based internal part number; entry 0 is padding.
  std::vector<char> mask(static_cast<size_t>(ig(kPartCount)) + 1, 0);
  if (c.type == kEntityPart) {
    const int32_t p = part_u2i_(c.entity, 0);
    if (p == 0) error1_(kw, k, 1, 2, kMsgInvalidPartId, 1, c.entity, 0, 0);
    mask[static_cast<size_t>(p)] = 1;
  } else if (c.type == kEntityPartSet) {
    std::vector<int32_t> list;
    // A copy, because the call reports a missing set by changing it to -1 while the message still
    // needs the id from the command.
    int32_t n = 0, set_id = c.entity;
    mark_parts_in_set_(list, n, set_id, 0);
    if (set_id == -1) error1_(kw, k, 1, 2, kMsgInvalidPartSetId, 1, c.entity, 0, 0);
    for (int32_t id : list) {
      const int32_t p = part_u2i_(id, 0);
      // Ids in the set that match no part are passed over without a message, unlike a part named
      // directly.
      if (p > 0) mask[static_cast<size_t>(p)] = 1;
    }
  } else {
    error1_(kw, k, 1, 1, kMsgInvalidEntityType, 1, c.type, 0, 0);
  }
  return mask;
}

// Each point goes through a fixed order: publish its position, read the stress, change the
// components that have a function, write the tensor back, then derive the volume offset or strain
// from the new stress.
void stress_on_points(const StressCommand& c, const std::vector<char>& parts) {
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    for (int32_t e = 1; e <= class_elements(cls); ++e) {
      const int32_t part = element_pid_(e, cls);
      if (part < 1 || part >= static_cast<int32_t>(parts.size()) ||
          parts[static_cast<size_t>(part)] == 0)
        continue;
      const int32_t type = element_mat_type_(e, cls);
      const int32_t mat = element_mat_id_(e, cls);
      // Without a material the moduli stay zero, which the tests further down treat as nothing to
      // derive.
      double shear = 0.0, bulk = 0.0;
      if (mat > 0) {
        const int64_t base = int64_t{kMatParmWidth} * (mat - 1);
        shear = db_at(slot::ip_mat_parm, base + kMatParmShear);
        bulk = db_at(slot::ip_mat_parm, base + kMatParmBulk);
      }
      for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
        std::array<double, 3> x{};
        ip_coord_(e, cls, p, x);
        publish(x);
        std::array<double, 6> s{};
        // Starts from the current stress so that components without a function survive the write
        // below, and so that options 1 and 2 have a value to combine with.
        get_stress_tensor_(e, cls, p, s);
        for (int i = 0; i < 6; ++i) {
          const int32_t curve = c.curve[static_cast<size_t>(i)];
          if (curve == 0) continue;
          double f = 0.0;
          load_curve_(curve, 0.0, f);
          s[static_cast<size_t>(i)] = initial_stress_value_(c.option, s[static_cast<size_t>(i)], f);
        }
        set_stress_tensor_(e, cls, p, s);
        // Uses the complete new tensor, including components the command left alone. With normal
        // stresses -300, 0 and 0 and a bulk modulus of 160000, the mean is -100 and the stored
        // offset -0.000625.
        const double mean = (s[0] + s[1] + s[2]) / 3.0;
        // A modulus that is not positive gives no strain or offset: the
        // point keeps what it has rather than inf or NaN.
        if (type == kTypeJc && bulk > 0.0) {
          store_history_variable_(e, cls, p, kJcVolumeOffsetSlot, mean / bulk);
        } else if (type == kTypeMetal && bulk > 0.0) {
          store_history_variable_(e, cls, p, kMetalVolumeOffsetSlot, mean / bulk);
        } else if (type == kTypeElastic) {
          std::array<double, 6> eps{};
          double volumetric = 0.0;
          // On false eps holds no result, so neither strain nor initial volume may be written.
          if (!elastic_initial_strain_(s, shear, bulk, eps, volumetric)) continue;
          set_strain_tensor_(e, cls, p, eps);
          // Treats the volumetric strain as logarithmic, so that ln(V / V0) gives it back: with
          // 0.01 the initial volume becomes the present volume divided by 1.01005.
          set_ip_initial_volume_(e, cls, p, ip_volume_(e, cls, p) / std::exp(volumetric));
        }
      }
    }
  }
}

// Trusses carry a single axial stress, so only the function of the first component applies,
// whatever the truss direction; without one the command leaves them unchanged.
void stress_on_rebars(const StressCommand& c, const std::vector<char>& parts) {
  const int32_t trusses = ig(kRebarTrussCount);
  if (trusses <= 0 || c.curve[0] == 0) return;
  for (int32_t t = 1; t <= trusses; ++t) {
    const int64_t ib = int64_t{kRebarIntWidth} * (t - 1);
    // Entry 10 of the truss record is a user part id and must be converted before it can index the
    // mask; an unknown id yields 0 and the truss is skipped.
    const int32_t part = part_u2i_(db_at(slot::ip_rebar_itruss, ib + 10), 0);
    if (part < 1 || part >= static_cast<int32_t>(parts.size()) ||
        parts[static_cast<size_t>(part)] == 0)
      continue;
    std::array<double, 3> mid{};
    for (int end = 1; end <= 2; ++end) {
      const int32_t rebar_node = db_at(slot::ip_rebar_itruss, ib + end);
      // The truss names its ends by rebar node, and entry 2 of that node's record gives the model
      // node whose coordinates are averaged into the midpoint.
      const int32_t node =
          db_at(slot::ip_rebar_inode, int64_t{kRebarIntWidth} * (rebar_node - 1) + 2);
      for (int i = 0; i < 3; ++i)
        mid[static_cast<size_t>(i)] += 0.5 * db_at(slot::ip_node_coord, 3LL * (node - 1) + 1 + i);
    }
    publish(mid);
    double f = 0.0;
    load_curve_(c.curve[0], 0.0, f);
    // A reference into the database, so the assignment below changes the stored stress directly.
    double& axial =
        db_at(slot::ip_rebar_rtruss, int64_t{kRebarRealWidth} * (t - 1) + kRebarAxialStress);
    axial = initial_stress_value_(c.option, axial, f);
  }
}

// ---- INITIAL_PLASTIC_STRAIN_FUNCTION ----------------------------------------------------

struct StrainCommand {
  int32_t id = 0, type = 0, entity = 0, function = 0, multi = 0;
  // Internal record number of the function; it stays 0 until init_plastic_strain_function_
  // resolves it, which must come before strain_on_points.
  int32_t curve = 0;
  std::string title;
};

StrainCommand read_strain_command(int32_t k) {
  constexpr int32_t kw = kKeywordInitialPlasticStrainFunction;
  StrainCommand c;
  c.id = int_word(kw, k, 1);
  c.type = int_word(kw, k, 2);
  c.entity = int_word(kw, k, 3);
  c.function = int_word(kw, k, 4);
  c.multi = int_word(kw, k, 5);
  std::array<char, kTitleLength> title{};
  int32_t has_title = 0;
  // The reader keeps a title of 160 characters per command ahead of any text field.
  const int64_t width = kTitleLength + keyword_record_length(kPoolC, kw);
  std::string_view source;
  // Reads the title only if the text pool is filled through the end of record k; a shorter pool
  // leaves source empty rather than reading past its content.
  if (db_filled_length(kPoolC, db_sub(slot::ip_ckey, kw)) >= width * k)
    source = tables::title_text(kw, k, width).substr(0, kTitleLength);
  set_title_(source, title, has_title, kTitleLength);
  c.title.assign(trimmed_fixed_text(title));
  return c;
}

void echo_strain_command(const StrainCommand& c) {
  const auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  iline("  COMMAND ID", c.id);
  write_cinfo_(info_label("  TITLE"), c.title, kInfoLabelWidth,
               static_cast<int32_t>(c.title.size()));
  write_entity_type_info_(c.type);
  // The code for all parts is an internal marker and is shown as 0.
  iline("  Entity ID", c.entity == kAllParts ? 0 : c.entity);
  iline("  Function ID", c.function);
  iline("  multi", c.multi);
  write_blank_();
}

void strain_on_points(const StrainCommand& c, const std::vector<int32_t>& mask) {
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    for (int32_t e = 1; e <= class_elements(cls); ++e) {
      // Clears the nodes of the previous element, so an entry that is not filled reads as 0 and
      // fails the test below.
      nodes.fill(0);
      element_nodes_(e, cls, nodes);
      bool inside = true;
      // Only corner nodes decide: one corner outside the target excludes the element, while
      // further nodes are not looked at.
      for (int32_t j = 0; j < kClassCorners[cls] && inside; ++j) {
        const int32_t n = nodes[static_cast<size_t>(j)];
        inside = n > 0 && mask[static_cast<size_t>(n - 1)] != 0;
      }
      if (!inside) continue;
      for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
        std::array<double, 3> x{};
        ip_coord_(e, cls, p, x);
        publish(x);
        double f = 0.0;
        load_curve_(c.curve, 0.0, f);
        // With multi equal to 1 the function adds to the present strain, so overlapping commands
        // accumulate; otherwise the last command wins.
        const double value = c.multi == 1 ? plastic_strain_level_cpu_(e, cls, p) + f : f;
        set_plastic_strain_level_cpu_(e, cls, p, value);
      }
    }
  }
}

}  // namespace

// For a current stress of -200 and f = 150, option 1 gives -50, option 2 keeps -200 as the larger
// magnitude, and other options give 150. On equal magnitudes option 2 keeps the current value.
double initial_stress_value_(int32_t option, double current, double f) {
  if (option == 1) return current + f;
  if (option == 2) return std::abs(f) > std::abs(current) ? f : current;
  return f;
}

// Inverts isotropic linear elasticity by splitting the stress into deviatoric and mean parts. For
// a single normal stress of 300 with shear modulus 80000 and bulk modulus 160000, the strains are
// 0.001458 along it and -0.000417 across it, and their sum 0.000625 equals mean / bulk.
bool elastic_initial_strain_(std::span<const double, 6> s, double shear, double bulk,
                             std::span<double, 6> eps, double& volumetric) {
  // Written as negated comparisons so that a NaN modulus is refused too; eps and volumetric are
  // then left untouched.
  if (!(shear > 0.0) || !(bulk > 0.0)) return false;
  const double mean = (s[0] + s[1] + s[2]) / 3.0;
  for (int i = 0; i < 3; ++i)
    eps[static_cast<size_t>(i)] =
        (s[static_cast<size_t>(i)] - mean) / (2.0 * shear) + mean / (3.0 * bulk);
  // These are engineering shear strains, stress over modulus without the factor 2 of the tensor
  // components.
  for (int i = 3; i < 6; ++i) eps[static_cast<size_t>(i)] = s[static_cast<size_t>(i)] / shear;
  volumetric = eps[0] + eps[1] + eps[2];
  return true;
}

// Commands apply in input order to the stored stress, so with options 1 and 2 a later command
// builds on the result of an earlier one.
void init_stress_function_() {
  constexpr int32_t kw = kKeywordInitialStressFunction;
  const int32_t commands = keyword_command_count(kw);
  for (int32_t k = 1; k <= commands; ++k) {
    const StressCommand c = read_stress_command(k);
    // Has to come before part_mask, which reports an error for entity types other than part and
    // part set.
    if (c.type == kEntityDiscreteParticles || c.type == kEntitySphParticles ||
        c.type == kEntityParticleDomain)
      continue;
    const std::vector<char> parts = part_mask(c, k);
    stress_on_points(c, parts);
    stress_on_rebars(c, parts);
  }
}

void init_plastic_strain_function_(int32_t /*mode*/) {
  constexpr int32_t kw = kKeywordInitialPlasticStrainFunction;
  const int32_t commands = keyword_command_count(kw);
  write_iinfo_("[ INITIAL PLASTIC STRAIN FUNCTION ]", 0, 35, 0);
  write_blank_();
  std::vector<int32_t> mask(static_cast<size_t>(ig(kNodeCount)) + 1, 0);
  for (int32_t k = 1; k <= commands; ++k) {
    StrainCommand c = read_strain_command(k);
    if (c.type == kEntityDiscreteParticles) continue;
    c.curve = curve_u2i_(c.function, 0);
    if (c.curve == 0) error1_(kw, k, 2, 4, kMsgInvalidFunctionId, 1, c.function, 0, 0);
    // One mask serves all commands; without clearing it, nodes of earlier targets would still
    // count as inside.
    std::fill(mask.begin(), mask.end(), 0);
    // Copies go to the marking call, so the echo afterwards prints the type and entity as read.
    int32_t type = c.type, entity = c.entity;
    mark_nodes_in_entity_(mask, type, entity, kw);
    echo_strain_command(c);
    strain_on_points(c, mask);
  }
}
