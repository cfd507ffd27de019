// Property commands named by the material cards: damage properties, thermal
// properties and equations of state (lookup, defaults and echo), and the
// end-of-material plausibility checks.
#include <algorithm>
#include <cmath>
#include <string>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "materials/cards/material_cards_internal.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "text.h"
#include "units_system.h"

namespace {

int32_t rounded(double x) {
  // IDs that arrive as reals are rounded, not truncated, so 11.9999999 still names 12.
  return static_cast<int32_t>(std::lround(x));
}

// Titles of the property commands are stored with 80 characters each.
constexpr int64_t kPropertyTitleWidth = 80;

// ---- Damage property commands ------------------------------------------------------------

struct DamageCommand {
  // Holds one command as the deck wrote it. The lookup puts its defaults into a separate
  // DamageProperty, so tests on what the user gave can still read these values.
  int32_t id, failure_type, interface_cracks, model;
  double split_increment, smoothing;
  double p[16];
  double fields[16];
  std::string_view title;
};

// Commands count from 1. Real 1 is the split increment, real 2 the smoothing and reals 3 to 18 the
// parameters.
DamageCommand damage_command(int32_t c) {
  const int32_t kw = kKeywordPropDamage;
  DamageCommand d{};
  d.id = command_record_integer(kw, c, 1);
  d.failure_type = command_record_integer(kw, c, 2);
  d.interface_cracks = command_record_integer(kw, c, 3);
  d.model = command_record_integer(kw, c, 4);
  d.split_increment = command_record_real(kw, c, 1);
  d.smoothing = command_record_real(kw, c, 2);
  const int64_t length = keyword_record_length(1, kw);
  for (int i = 0; i < 16; ++i) {
    d.p[i] = command_record_real(kw, c, 3 + i);
    // Function entries run on from command to command, hence the offset by whole records;
    // parameter 0 of command 3 is entry 2 * length + 3. An entry stands at the same position as
    // the real it can replace.
    d.fields[i] = command_function(kw, length * (c - 1) + 3 + i);
  }
  d.title = command_text(kw, kPropertyTitleWidth * (c - 1) + 1, kPropertyTitleWidth);
  return d;
}

// The number of labels sets how many parameters the echo prints, starting at p[0]. A list may hold
// at most 16, the size of the array it is matched with.
struct DamageModelInfo {
  std::string_view type;
  std::initializer_list<std::string_view> labels;
};
const DamageModelInfo& damage_model_info(int32_t model) {
  static const DamageModelInfo kModels[20] = {
      {"none", {}},
      {"Johnson-Cook", {"D1", "D2", "D3", "D4", "D5", "eps0", "T0", "Tm", "eps_m"}},
      {"Cockcroft-Latham", {"Wc", "GI", "sigs", "ts", "as", "bs"}},
      {"Kestrom isotropic", {"Azek", "Bzek", "Wzek"}},
      {"Kestrom anisotropic", {"Azek", "Bzek", "Czek", "Wzek"}},
      {"strain", {"Egeo_fail", "Emax_fail", "Emin_fail", "Evol_fail", "Edev_fail"}},
      {"Kestrom", {"Wc", "n"}},
      {"MTSB", {"an", "bn", "a1", "b1"}},
      {"brittle", {"sigs", "Kc", "ts", "as", "bs"}},
      {"C-L anisotropic", {"Wc1", "Wc2", "Wc3"}},
      {"C-L (0/45/90)", {"Wc0", "Wc45", "Wc90"}},
      {"Adiabatic shear band", {"h0", "h1", "h2", "h3", "h4", "dmg_max"}},
      {"Hosford-Coulomb",
       {"a", "b", "c", "n", "Ta", "Tb", "sigs", "ts", "as", "cr", "edot_r", "GI"}},
      {"Xue-Wierzbicki", {"c1", "c2", "c3", "c4", "n"}},
      {"C-L regularize", {"Wc", "ratio0", "dmg0", "c"}},
      {"Goldthorpe", {"S", "A", "cap"}},
      {"J-C regularize",
       {"D1", "D2", "D3", "D4", "D5", "eps0", "T0", "Tm", "eps_m", "ratio0", "dmg0", "c"}},
      {"C-L (0/45/90) regularize", {"Wc0", "Wc45", "Wc90", "ratio0", "dmg0", "c"}},
      {"C-L extended", {"Wc", "phi", "gamma"}},
      {"C-L extended regularize", {"Wc", "phi", "gamma", "ratio0", "dmg0", "c"}},
  };
  // The position in the table is the model number, so entries cannot be reordered, and a new model
  // needs both its entry and a wider bound here. A number outside 0 to 19 is shown as "none".
  return kModels[model >= 0 && model <= 19 ? model : 0];
}

// Switches of a damage property that depend on its values as written: set by
// the lookup of every attached property and by the echo alike.
void damage_energy_switches(int32_t model, int32_t failure_type, const double* p) {
  // The switches are only raised here, so one property that needs them is enough and the order of
  // the calls does not matter. The parameter tested is the one labelled GI, second in model 2 and
  // twelfth in model 12.
  if (model == 2 && p[1] > 0.0) {
    ig(kCrackTipMarking) = 1;
    if (failure_type > 1) ig(kFractureEnergyTracked) = 1;
  }
  if (model == 8 && failure_type > 1) ig(kFractureEnergyTracked) = 1;
  if (model == 12 && p[11] > 0.0) ig(kCrackTipMarking) = 1;
}

// Works from the command itself and not from the result of get_damage_parameters_, because the
// section also lists properties that no material names.
void write_damage_parameters_(const DamageCommand& d) {
  echo_integer("DAMAGE ID", d.id);
  echo_text("TITLE", trim_blanks(d.title).substr(0, 80));
  const DamageModelInfo& info = damage_model_info(d.model);
  echo_text("Type", info.type);
  static constexpr std::string_view kFailure[5] = {
      "zero stress", "element erosion", "node splitting", "node splitting", "node splitting"};
  static constexpr std::string_view kDirection[5] = {"", "", "strain based", "stress based",
                                                     "mixed"};
  const int32_t ft = d.failure_type;
  // A failure type outside 0 to 4 gets no row, which also keeps the index inside the table.
  if (ft >= 0 && ft <= 4) echo_text("Failure type", kFailure[ft]);
  if (ft >= 2 && ft <= 4) {
    echo_text("Crack direction", kDirection[ft]);
    echo_real("Split damage increment", d.split_increment);
  }
  if (ft > 1)
    echo_text("Material interface cracks", d.interface_cracks == 0 ? "allowed" : "not allowed");
  double p[16];
  // The changes below go into a copy for the echo; the switches further down still get the values
  // as written.
  std::copy(d.p, d.p + 16, p);
  if (d.model == 1 || d.model == 16) p[2] = std::fabs(p[2]);
  // The same default that get_damage_parameters_ applies to model 12, so that the echo shows the
  // value in use.
  if (d.model == 12 && p[3] == 0.0) p[3] = 1.0;
  int i = 0;
  for (std::string_view label : info.labels) echo_real(label, p[i++]);
  damage_energy_switches(d.model, ft, d.p);
  write_blank_();
}

// ---- Thermal property commands -----------------------------------------------------------

// Fraction of plastic work turned into heat when the card gives 0.
constexpr double kDefaultWorkConversion = 0.9;

// Positions 0 to 5 of values are expansion, heat capacity, conductivity, plastic work conversion,
// reference temperature and emissivity. Positions 0 to 2 of curves can name a curve that takes the
// place of the value.
struct ThermalCommand {
  int32_t id, model;
  double values[6];
  double curves[6];
  std::string_view title;
};

ThermalCommand thermal_command(int32_t c) {
  const int32_t kw = kKeywordPropThermal;
  ThermalCommand t{};
  t.id = command_record_integer(kw, c, 1);
  t.model = command_record_integer(kw, c, 2);
  const int64_t length = keyword_record_length(1, kw);
  for (int i = 0; i < 6; ++i) {
    t.values[i] = command_record_real(kw, c, 1 + i);
    t.curves[i] = command_function(kw, length * (c - 1) + 1 + i);
  }
  t.title = command_text(kw, kPropertyTitleWidth * (c - 1) + 1, kPropertyTitleWidth);
  return t;
}

// The command is taken by value: the defaults filled in below serve the echo alone and do not
// reach the caller's copy.
void write_thermal_parameters_(ThermalCommand t) {
  echo_integer("THERMAL ID", t.id);
  echo_text("TITLE", trim_blanks(t.title).substr(0, 80));
  static constexpr std::string_view kTypes[3] = {"none", "constant", "temperature dependent"};
  echo_text("Type", t.model >= 0 && t.model <= 2 ? kTypes[t.model] : "");
  if (t.values[1] == 0.0) t.values[1] = 1e20;
  if (t.values[3] == 0.0) t.values[3] = kDefaultWorkConversion;  // the value applied
  if (t.values[5] == 0.0) t.values[5] = 1.0;
  if (t.model == 1) {
    static constexpr std::string_view kCurve[3] = {"Heat expansion curve", "Heat capacity curve",
                                                   "Thermal conductivity curve"};
    static constexpr std::string_view kValue[3] = {"Heat expansion coefficient", "Heat capacity",
                                                   "Thermal conductivity"};
    for (int k = 0; k < 3; ++k) {
      // A named curve wins over the number in the same position, so one row is printed for each of
      // the three quantities, either the curve ID or the value.
      const int32_t curve = rounded(t.curves[k]);
      if (curve != 0)
        echo_integer(kCurve[k], curve);
      else
        echo_real(kValue[k], t.values[k]);
    }
    echo_real("Plastic work conversion", t.values[3]);
    echo_real("Reference temperature", t.values[4]);
    echo_real("Emissivity", t.values[5]);
  }
  write_blank_();
}

bool hidden(const std::vector<int32_t>& ids, int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

int32_t field_index_of(int32_t field_id) {
  return field_u2i_(field_id);
}

void get_damage_parameters_(int32_t id, DamageProperty& out, int32_t material_type) {
  out = DamageProperty{};
  const int32_t n = command_count(kKeywordPropDamage);
  int32_t found = 0;
  // The search stops at the first match, so a second property with the same ID could not be
  // reached; check_damage_property_ids_ refuses such a deck.
  for (int32_t c = 1; c <= n && found == 0; ++c)
    if (command_record_integer(kKeywordPropDamage, c, 1) == id) found = c;
  // The steps below need found to be at least 1, so they count on this call ending the run. The
  // error points at field 5 of the material's first card, where the property is named.
  if (found == 0) error0_(1000 + material_type, -1, 1, 5, kMsgInvalidDamagePropertyId, 1);
  const DamageCommand d = damage_command(found);
  out.interface_cracks = d.interface_cracks;
  out.failure_type = d.failure_type;
  out.model = d.model;
  // A 0 means the field was left blank and becomes 1.0; a negative value is copied as it is and
  // refused further down.
  out.split_increment = d.split_increment == 0.0 ? 1.0 : d.split_increment;
  out.smoothing_interval = rounded(d.smoothing);
  // The target has 20 places and the command fills 16, so the last four stay 0 from the reset at
  // the top.
  std::copy(d.p, d.p + 16, out.parameters);
  std::copy(d.fields, d.fields + 16, out.fields);
  // Type 4 mixes both criteria and raises the stress flag as well as its own, type 3 raises the
  // stress flag alone and type 2 the strain flag.
  if (d.failure_type == 4) ig(kMixedCrackDirection) = 1;
  if (d.failure_type == 3 || d.failure_type == 4) ig(kStressCrackDirection) = 1;
  if (d.failure_type == 2) ig(kStrainCrackDirection) = 1;
  // One function in place of a parameter is enough to move the stress update to the CPU for the
  // whole run.
  if (std::any_of(d.fields, d.fields + 16, [](double f) { return f != 0.0; })) ig(kStressOnGpu) = 0;
  double* p = out.parameters;
  const int32_t kw = 6000 + d.model;
  // Card 1: a negative failure type or split increment has no meaning; card
  // 2 holds the model's parameters, without which no model is defined.
  const int32_t card1 = 1 + has_title(d.title);
  if (d.failure_type < 0) error0_(kw, found, card1, 2, kMsgInvalidValue, 1);
  if (d.split_increment < 0.0) error0_(kw, found, card1, 4, kMsgInvalidValue, 1);
  // Reads the command and not out.parameters, so a default can never pass for input. A parameter
  // counts as given when it has a value or a function.
  const auto given = [&](int i) { return d.p[i] != 0.0 || d.fields[i] != 0.0; };
  bool card2 = false;
  // Only the first eight parameters stand on this card; a value in the ninth or later does not
  // make up for leaving it blank.
  for (int i = 0; i < 8; ++i) card2 = card2 || given(i);
  if (!card2) error0_(kw, found, card1 + 1, 1, kMsgNoInputDefined, 1);
  auto check_extended = [&] {
    if (p[0] <= 0.0) error0_(kw, found, 2 + has_title(d.title), 1, kMsgInvalidValue, 1);
    if (p[1] < 0.0 || p[1] > 1.0)
      error0_(kw, found, 2 + has_title(d.title), 2, kMsgInvalidValue, 1);
    if (p[2] < 0.0) error0_(kw, found, 2 + has_title(d.title), 3, kMsgInvalidValue, 1);
  };
  switch (d.model) {
    case 1:
    case 11:
      if (p[5] == 0.0) p[5] = 1.0;
      break;
    case 4:
      ig(kStressOnGpu) = 0;
      break;
    case 8:
      // The strength divides the measure: 0 or below fails every point.
      if (p[0] <= 0.0 && d.fields[0] == 0.0)
        error0_(kw, found, card1 + 1, 1, kMsgInvalidValue, 1);
      // A toughness of 0 becomes so large that it sets no practical limit.
      if (p[1] == 0.0) p[1] = 1e20;
      ig(kBrittleDamageOn) = 1;
      break;
    case 14:
    case 19:
      // The range check comes before the defaults, so that it judges the values the user wrote.
      if (d.model == 19) check_extended();
      ig(kRegularisedDamage) = 1;
      if (p[1] == 0.0 && d.model == 14) p[1] = 1.0;
      // This slot is c in model 14 but ratio0 in model 19, which has two more parameters in front;
      // both default to 1. The slot labelled dmg0 keeps its 0 in the regularized models.
      if (p[3] == 0.0) p[3] = 1.0;
      if (d.model == 19 && p[5] == 0.0) p[5] = 1.0;
      break;
    case 16:
      ig(kRegularisedDamage) = 1;
      if (p[9] == 0.0) p[9] = 1.0;
      if (p[11] == 0.0) p[11] = 1.0;
      break;
    case 17:
      ig(kRegularisedDamage) = 1;
      if (p[3] == 0.0) p[3] = 1.0;
      if (p[5] == 0.0) p[5] = 1.0;
      break;
    case 18:
      check_extended();
      break;
    case 12:
      if (p[3] == 0.0) p[3] = 1.0;
      break;
    case 5:
      // A negative limit of the largest principal strain turns every
      // compression into damage: the material would fail at once.
      if (p[1] < 0.0 && d.fields[1] == 0.0)
        error0_(kw, found, 2 + has_title(d.title), 2, kMsgInvalidValue, 1);
      break;
    default:
      break;
  }
  damage_energy_switches(d.model, d.failure_type, d.p);
}

void check_damage_property_ids_() {
  const int32_t n = command_count(kKeywordPropDamage);
  // Each pair is compared once and the error names the later command: with IDs 5, 7, 5 it points
  // at the third.
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = i + 1; j <= n; ++j)
      if (command_record_integer(kKeywordPropDamage, i, 1) ==
          command_record_integer(kKeywordPropDamage, j, 1))
        error0_(kKeywordPropDamage, j, 1 + has_title(damage_command(j).title), 1,
                kMsgMultiplyDefinedDamageCommandId, 1);
}

void write_damage_section_() {
  // The 21 is the length of the heading and must change with its text.
  write_iinfo_("[ DAMAGE PROPERTIES ]", 0, 21, 0);
  write_blank_();
  const MaterialCardState& s = card_state();
  const int32_t n = command_count(kKeywordPropDamage);
  for (int32_t c = 1; c <= n; ++c) {
    ig(kInfoEchoSuppression) = 0;
    const DamageCommand d = damage_command(c);
    // Relies on the hidden list being complete, so the section has to be written after the
    // materials have been processed. The suppression flag is cleared around each command, so
    // concealment here depends on the list alone.
    if (!hidden(s.hidden_damage_ids, d.id)) write_damage_parameters_(d);
    ig(kInfoEchoSuppression) = 0;
  }
}

void get_thermal_parameters_(int32_t id, ThermalProperty& out, int32_t material_type) {
  out = ThermalProperty{};
  const int32_t n = command_count(kKeywordPropThermal);
  int32_t found = 0;
  for (int32_t c = 1; c <= n && found == 0; ++c)
    if (command_record_integer(kKeywordPropThermal, c, 1) == id) found = c;
  if (found == 0) error0_(1000 + material_type, -1, 1, 6, kMsgInvalidThermalPropertyId, 1);
  const ThermalCommand t = thermal_command(found);
  // A negative heat capacity or conductivity (fields 3 and 4, unless a
  // curve gives them) would turn the heat equation round.
  for (int k = 1; k <= 2; ++k)
    if (t.values[k] < 0.0 && rounded(t.curves[k]) == 0)
      error0_(kKeywordPropThermal, found, 1 + has_title(t.title), k + 2, kMsgInvalidValue, 1);
  out.model = t.model;
  std::copy(t.values, t.values + 6, out.values);
  std::copy(t.curves, t.curves + 6, out.curves);
  // Must be noted before the next line fills in the default, after which a given 0.9 and a blank
  // field look the same.
  out.conversion_given = out.values[3] != 0.0;
  if (!out.conversion_given) out.values[3] = kDefaultWorkConversion;
  // The running integral of curve i is record i + curves + functions.
  const int32_t curves = ig(kCurveCount) + ig(kFunctionCount);
  for (int k = 0; k < 3; ++k) {
    const int32_t curve_id = rounded(t.curves[k]);
    if (curve_id == 0) {
      out.curves[k] = 0.0;
      continue;
    }
    const int32_t index = curve_u2i_(curve_id, 0);
    if (index == 0) error0_(kKeywordPropThermal, found, 1, k + 2, kMsgInvalidCurveFunctionId, 1);
    if (k == 0) {
      out.curves[3] = index;
      // The expansion curve needs two entries: its own index in position 3 and its running
      // integral in position 0. With 4 curves, 2 functions and index 3 these are 3 and 9. The
      // other two quantities keep a plain index in their own position.
      out.curves[0] = index + curves;
    } else {
      out.curves[k] = index;
    }
  }
  // The caller gets three times the card's coefficient, 1.2e-5 becoming 3.6e-5, while the echo
  // reads the command again and shows the card's own number.
  out.values[0] *= 3.0;
  // A blank heat capacity becomes practically infinite, so that heat hardly changes the
  // temperature and no division by 0 arises.
  if (out.values[1] == 0.0) out.values[1] = 1e20;
}

void write_thermal_section_() {
  write_iinfo_("[ THERMAL PROPERTIES ]", 0, 22, 0);
  write_blank_();
  const MaterialCardState& s = card_state();
  const int32_t n = command_count(kKeywordPropThermal);
  for (int32_t c = 1; c <= n; ++c) {
    ig(kInfoEchoSuppression) = 0;
    const ThermalCommand t = thermal_command(c);
    if (!hidden(s.hidden_thermal_ids, t.id)) write_thermal_parameters_(t);
    ig(kInfoEchoSuppression) = 0;
  }
}

// ---- Equations of state -------------------------------------------------------------------

void write_eos_parameters_(int32_t eos_id, int32_t command, int32_t material_type, double* record) {
  const int32_t n = ig(kEosCount);
  int32_t index = 0;
  for (int32_t k = 1; k <= n && index == 0; ++k)
    if (db_at(slot::ip_eos_i2u, k) == eos_id) index = k;
  if (index == 0) error0_(1000 + material_type, command, 1, 7, kMsgInvalidEosId, 1);
  const int32_t type = db_at(slot::ip_eos_type, index);
  if (type > 5) return;
  // Each equation of state owns 50 consecutive values, so index 3 starts at entry 101. The pointer
  // leads into the database itself: a write through p changes the stored parameter.
  double* p = &db_at(slot::ip_eos_parm, 50LL * (index - 1) + 1);
  auto type_line = [](std::string_view name) { echo_text("Equation-of-state type", name); };
  auto rows = [&](std::initializer_list<std::string_view> labels) {
    int i = 0;
    for (std::string_view label : labels) echo_real(label, p[i++]);
  };
  switch (type) {
    case 1:
      // Set before the rows and the copy below, so the database, the echo and slot 46 agree. A 0
      // here means no practical pressure cutoff.
      if (p[3] == 0.0) p[3] = -1e20;
      type_line("Gruneisen");
      rows({"S", "Gamma", "L", "Pcut"});
      if (material_type == 3 || material_type == 8 || material_type == 41)
        record[44] = p[0], record[45] = p[1], record[46] = p[3];
      break;
    case 2:
      type_line("Polynomial");
      rows({"A", "B", "C"});
      break;
    case 3:
      type_line("Tait");
      rows({"gamma"});
      if (material_type == 8) record[44] = p[0];
      break;
    case 4:
      type_line("JWL");
      rows({"A", "B", "R1", "R2", "Omega", "E0"});
      break;
    case 5:
      type_line("Tillotson");
      rows({"a", "b", "A", "B", "alpha", "beta", "eps_0", "eps_liquid", "eps_vapor", "rho_IV"});
      break;
    default:
      break;
  }
}

// ---- Plausibility checks -------------------------------------------------------------------

void check_material_properties_(double density, double young, double poisson, double yield,
                                double lowest_yield, int32_t id, int32_t type, int32_t first_card) {
  if (type == 64 || type == 65) return;
  const int32_t kw = 1000 + type;
  if (density <= 0.0) error0_(kw, -1, first_card, 2, kMsgInvalidDensity, 1);
  if (young <= 0.0) {
    if (type == 20)
      error0_(1020, -1, first_card, 3, kMsgInconsistentShearBulkModuli, 1);
    else
      error0_(kw, -1, first_card, 3, kMsgInvalidYoungModulus, 1);
  }
  // Types 4 and 29 leave here with only density and modulus checked, before Poisson's ratio and
  // the checks that depend on units.
  if (type == 4 || type == 29) return;
  // Has to come before the sound speed, whose divisor 1 - 2 * poisson becomes 0 at 0.5.
  if (poisson >= 0.5 || poisson < 0.0) error0_(kw, -1, first_card, 4, kMsgInvalidPoissonRatio, 1);
  // The ranges below are in SI units, so without a known unit system the values cannot be judged.
  // From here on the checks only write notes.
  if (ig(kModelUnitSystem) == 0) return;
  auto note_id = [&](std::string_view text) {
    write_iattention_(text, id, static_cast<int32_t>(text.size()), 10);
    ig(kAttentionWritten) = 1;
  };
  auto note_value = [](std::string_view text, double value) {
    write_rattention_(text, value, static_cast<int32_t>(text.size()), 16);
  };
  // Dividing by the scale factor gives SI units: with a factor of 1e-12, a density of 7.85e-9
  // becomes 7850 and lies inside the range.
  const double rho_si = density / model_scale_factor(kQuantityDensity);
  if (type != 22 && (rho_si < 500.0 || rho_si > 20000.0)) {
    note_id("Unusual density of material with id ");
    note_value("density = ", density);
    write_battention_();
  }
  // The bulk sound speed sqrt(K / rho); a fluid's card gives K itself in the
  // modulus slot (and its viscosity in the ratio's).
  const double c = type == 8 ? std::sqrt(young / density)
                             : std::sqrt(young / (3.0 * density * (1.0 - 2.0 * poisson)));
  const double c_si = c / model_scale_factor(kQuantityVelocity);
  if (c_si < 100.0 || c_si > 10000.0) {
    note_id("Unusual speed-of-sound in material with id ");
    note_value("c = ", c);
    write_battention_();
  }
  if (type != 2 && type != 3 && type != 6) return;
  // The marker is compared exactly, so a caller that wants to skip the yield checks must pass it
  // on unchanged and unscaled.
  if (yield == -123456.0) return;
  const double y_si = yield / model_scale_factor(kQuantityStress);
  if (y_si < 1e6 || y_si > 3e9) {
    note_id("Unusual yield stress in material with id ");
    note_value("yield stress = ", yield);
    write_battention_();
  }
  // Notes a material whose yield stress can fall below half its initial value: from 400, a lowest
  // value of 180 is noted and 220 is not. Both sides have the same unit, so no scaling is needed.
  if (0.5 * yield > lowest_yield) {
    note_id("Unusual softening in material with id ");
    write_battention_();
  }
}
