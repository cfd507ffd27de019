// Internals of the material card processing shared by its files: the working
// values of one material, the state kept across the materials of one call,
// the property lookups and the echo helpers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr int32_t kMaxCardType = 68;
// Entries of the material-library list of concealed materials.
inline constexpr int32_t kConcealedLibraryLimit = 200;

// Working values of the material being processed.
struct MaterialContext {
  int32_t index = 0;    // material index
  int32_t id = 0;       // material ID
  int32_t type = 0;     // material type number
  int32_t command = 0;  // position of the command in the keyword store
  int32_t title = 0;    // 1 when the command has a non-blank title line
  int32_t concealed = 0;
  int32_t eos = 0;
  double* record = nullptr;  // slot 0 of its material property record
  double rho = 0.0, young = 0.0, nu = 0.0, shear = 0.0, shear_card = 0.0, bulk = 0.0;
  // Initial and lowest yield stress for the plausibility checks; -123456
  // skips them.
  double yield = -123456.0, lowest_yield = 0.0;
  // User IDs of the curve references resolved before the echo, for its rows.
  int32_t curve_ids[4] = {};
  // Function IDs the deck gave in place of values (ip_mat_fcn, slot 0 first).
  int32_t* functions = nullptr;
  // User IDs of the slots that name a curve, kept for the echo once the
  // slots hold internal indices.
  int32_t slot_ids[64] = {};
  bool split = false;  // the material can fail by node splitting
  // The thermal property gives its own plastic work conversion (not the
  // default that replaces its 0).
  bool thermal_conversion_given = false;
};

// State of one call of init_mat_data_.
struct MaterialCardState {
  // The material-library list of concealed materials (filled by the
  // material-library command; empty until it exists).
  int32_t concealed_count = 0;
  int32_t concealed_ids[kConcealedLibraryLimit] = {};
  // Damage and thermal property IDs of concealed materials: their properties
  // are not echoed.
  std::vector<int32_t> hidden_damage_ids, hidden_thermal_ids;
  bool damage_named = false;   // a material with an unconcealed echo names a damage property
  bool thermal_named = false;  // ... a thermal property
  bool damage_any = false;     // any material names a damage property
  // Set by the model build's check of the material commands: the types whose
  // stress update is not built are refused once the cards are processed.
  bool refuse_unbuilt_types = false;
  void reset_for_run() {
    hidden_damage_ids.clear();
    hidden_thermal_ids.clear();
    damage_named = thermal_named = damage_any = false;
  }
};
MaterialCardState& card_state();

struct DamageProperty {
  int32_t model = 0, failure_type = 0, smoothing_interval = 0, interface_cracks = 0;
  double split_increment = 1.0;
  double parameters[20] = {};
  double fields[16] = {};
};
struct ThermalProperty {
  int32_t model = 0;
  double values[6] = {};
  double curves[6] = {};
  bool conversion_given = false;  // values[3] is the card's, not the default
};

// Lookups of the property commands named by a material (type: error context).
void get_damage_parameters_(int32_t id, DamageProperty& out, int32_t material_type);
void get_thermal_parameters_(int32_t id, ThermalProperty& out, int32_t material_type);
// Echo of the equation of state named by a material, with the copies into
// slots 44..46.
void write_eos_parameters_(int32_t eos_id, int32_t command, int32_t material_type, double* record);
// End-of-material plausibility checks. first_card: line offset of the
// command's first data card (after a non-blank title), where density,
// modulus and Poisson's ratio stand.
void check_material_properties_(double density, double young, double poisson, double yield,
                                double lowest_yield, int32_t id, int32_t type, int32_t first_card);
// The "[ DAMAGE PROPERTIES ]" and "[ THERMAL PROPERTIES ]" sections.
void write_damage_section_();
void write_thermal_section_();
// Repeated damage property IDs stop the run.
void check_damage_property_ids_();

// Step 5.10: the "Type" row, the type's rows, defaults and checks.
void type_card_step(MaterialContext& m);
// A needed card left out (all its fields 0) stops the run with "No input
// has been defined" at that card, a value the model cannot do without left
// 0 with "Invalid number" at its field.
void refuse_missing_cards(const MaterialContext& m);
// Curve and function references of types 21..66, resolved before the echo.
void resolve_curve_references(MaterialContext& m);
// Type steps of the later types, one per group; false for a type of another
// group.
bool type_step_20_29(MaterialContext& m);
bool type_step_30_39(MaterialContext& m);
bool type_step_40_49(MaterialContext& m);
bool type_step_50_58(MaterialContext& m);
bool type_step_59_68(MaterialContext& m);
// After the last material: every command of a type whose stress update is
// not built is named and the run ends with exit code 2.
void refuse_unbuilt_material_types_();

// Helpers.
int32_t has_title(std::string_view title);
double unit_rate();
double single_precision(double x);
int32_t field_index_of(int32_t field_id);
void echo_real(std::string_view label, double value);
void echo_integer(std::string_view label, int32_t value);
void echo_text(std::string_view label, std::string_view text);
