// Unit systems, quantity codes, the scale-factor table and value conversion.

#include <algorithm>
#include <array>
#include <cmath>

#include "input/deck/deck_text.h"
#include "globals.h"
#include "logs.h"
#include "messages.h"
#include "units_system.h"

namespace {
constexpr UnitString blank_unit_names() {
  UnitString names{};
  for (char* field : {names.mass, names.length, names.time, names.temperature})
    for (int i = 0; i < kUnitNameWidth; ++i) field[i] = ' ';
  return names;
}
}  // namespace

UnitString unit_string_ = blank_unit_names();

namespace {

// A unit system: its names as the deck writes them and its units, counted
// per kilogram, metre, second and kelvin.
struct UnitSystemInfo {
  std::string_view name;
  std::string_view alias;  // accepted after "~CONVERT_FROM_" too
  std::string_view mass_name, length_name, time_name, temperature_name;
  double mass, length, time, temperature;
};

// clang-format off
constexpr UnitSystemInfo kSystems[kUnitSystemCount] = {
  {"SI",     "M/KG/S",   "kg",     "m",    "s",  "K", 1.0,            1.0,           1.0,       1.0},
  {"MMTONS", "MM/TON/S", "ton",    "mm",   "s",  "K", 0.001,          1000.0,        1.0,       1.0},
  {"CMGUS",  "CM/G/US",  "g",      "cm",   "us", "K", 1000.0,         100.0,         1000000.0, 1.0},
  {"IPS",    "",         "slinch", "inch", "s",  "F", 1.0 / 175.1268, 1.0 / 0.0254,  1.0,       1.8},
  {"MMKGMS", "MM/KG/MS", "kg",     "mm",   "ms", "K", 1.0,            1000.0,        1000.0,    1.0},
  {"CMGS",   "CM/G/S",   "g",      "cm",   "s",  "K", 1000.0,         100.0,         1.0,       1.0},
  {"MMGMS",  "MM/G/MS",  "g",      "mm",   "ms", "K", 1000.0,         1000.0,        1000.0,    1.0},
  {"MMMGMS", "MM/MG/MS", "mg",     "mm",   "ms", "K", 1000000.0,      1000.0,        1000.0,    1.0},
};

// Dimension of each quantity with factors: k times mass^a length^b time^c
// temperature^d; "k" is common to all systems and cancels in conversions.
struct Dimension {
  int32_t quantity;
  double k, a, b, c, d;
  std::string_view label;
};
constexpr double kDegreesPerRadian = 57.29577952383886;  // 180 / 3.141592653
constexpr Dimension kDimensions[] = {
  {kQuantityMass,                1.0, 1,  0,    0,  0, "mass"},
  {kQuantityLength,              1.0, 0,  1,    0,  0, "length"},
  {kQuantityTime,                1.0, 0,  0,    1,  0, "time"},
  {kQuantityDensity,             1.0, 1, -3,    0,  0, "density"},
  {kQuantityStress,              1.0, 1, -1,   -2,  0, "stress"},
  {kQuantityEnergy,              1.0, 1,  2,   -2,  0, "energy"},
  {kQuantityVelocity,            1.0, 0,  1,   -1,  0, "velocity"},
  {kQuantityTemperature,         1.0, 0,  0,    0,  1, "temperature"},
  {kQuantityAcceleration,        1.0, 0,  1,   -2,  0, "acceleration"},
  {kQuantityForce,               1.0, 1,  1,   -2,  0, "force"},
  {kQuantityViscosity,           1.0, 1, -1,   -1,  0, "viscosity"},
  {kQuantityRate,                1.0, 0,  0,   -1,  0, "rate"},
  {kQuantityForcePerLength,      1.0, 1,  0,   -2,  0, "angle"},
  {kQuantityStressRootLength,    1.0, 1, -0.5, -2,  0, "unknown"},
  {kQuantityStressPerLength,     1.0, 1, -2,   -2,  0, "unknown"},
  {kQuantityVolume,              1.0, 0,  3,    0,  0, "volume"},
  {kQuantityInverseTemperature,  1.0, 0,  0,    0, -1, "unknown"},
  {kQuantityHeatCapacity,        1.0, 0,  2,   -2, -1, "heat capacity"},
  {kQuantityThermalConductivity, 1.0, 1,  1,   -3, -1, "thermal conductivity"},
  {kQuantityMassLengthSquared,   1.0, 1,  2,    0,  0, "unknown"},
  {kQuantityStrain,              1.0, 0,  0,    0,  0, "-"},
  {kQuantityMoment,              1.0, 1,  2,   -2,  0, "moment"},
  {kQuantityEntropy,             1.0, 1,  2,   -2, -1, "unknown"},
  {kQuantityAngleDegrees, kDegreesPerRadian, 0, 0, 0, 0, "angle (deg)"},
  {kQuantityAngleRadians,        1.0, 0,  0,    0,  0, "angle (rad)"},
  {kQuantityContactStiffness,    1.0, 1, -2,   -2,  0, "contact stiffness"},
  {kQuantitySpringStiffness,     1.0, 1,  0,   -2,  0, "spring stiffness"},
  {kQuantitySpinRadians,         1.0, 0,  0,   -1,  0, "spin (rad/unit time)"},
  {kQuantitySpinDegrees, kDegreesPerRadian, 0, 0, -1, 0, "spin (deg/unit time)"},
  {kQuantityMomentum,            1.0, 1,  1,   -1,  0, "impulse/momentum"},
  {kQuantityImpulseIntensity,    1.0, 1, -1,   -1,  0, "unknown"},
  {kQuantityDampingStiffness,    1.0, 1,  0,   -1,  0, "unknown"},
  {kQuantityTorsionalStiffness,  1.0, 1,  2,   -2,  0, "torsional stiffness"},
  {kQuantityArea,                1.0, 0,  2,    0,  0, "area"},
  {kQuantityPower,               1.0, 1,  2,   -3,  0, "power"},
};

// Words that name a quantity in a parameter definition (compared over
// their own length; a later match wins, so MOMENTUM beats MOMENT).
struct QuantityWord {
  std::string_view word;
  int32_t quantity;
};
constexpr QuantityWord kQuantityWords[] = {
  {"MASS", 1}, {"COORD", 2}, {"LENGTH", 2}, {"DISPLACEMENT", 2}, {"DISP", 2}, {"TIME", 3},
  {"DENSITY", 4}, {"STRESS", 5}, {"PRESSURE", 5}, {"ENERGY", 6}, {"VELOCITY", 7}, {"VELO", 7},
  {"TEMPERATURE", 8}, {"TEMP", 8}, {"ACCELERATION", 9}, {"ACC", 9}, {"FORCE", 10},
  {"VISCOSITY", 11}, {"SRATE", 12}, {"ROTATION", 13}, {"VOLUME", 16}, {"HCAP", 18},
  {"STRAIN", 28}, {"NONEEXP", 28}, {"NONE", 28}, {"TORQUE", 30}, {"MOMENT", 30},
  {"ANGLEDEG", 36}, {"ANGLERAD", 37}, {"CSTIFF", 38}, {"SSTIFF", 39}, {"SPINRAD", 40},
  {"SPINDEG", 41}, {"MOMENTUM", 42}, {"IMPULSE", 42}, {"IMPINT", 43}, {"SDSTIFF", 44},
  {"TSTIFF", 45}, {"AREA", 46}, {"POWER", 47},
};
// clang-format on

// Temperature zero of the Fahrenheit scale, in degrees Fahrenheit below 0 K.
constexpr double kFahrenheitAtZeroKelvin = -459.67;

void set_name(char (&field)[kUnitNameWidth], std::string_view text) {
  set_fixed_text(field, text);
}
bool is_blank(const char (&field)[kUnitNameWidth]) {
  return std::all_of(std::begin(field), std::end(field), [](char c) { return c == ' ' || c == 0; });
}

double factor(const Dimension& q, const UnitSystemInfo& s) {
  return q.k * std::pow(s.mass, q.a) * std::pow(s.length, q.b) * std::pow(s.time, q.c) *
         std::pow(s.temperature, q.d);
}

void fill_system(int32_t s) {
  for (int32_t q = 1; q <= kQuantityCount; ++q) unit_scale_factor(q, s) = 0.0;
  for (const Dimension& q : kDimensions)
    unit_scale_factor(q.quantity, s) = factor(q, kSystems[s - 1]);
}

void copy_to_model(int32_t s) {
  for (int32_t q = 1; q <= kQuantityCount; ++q) model_scale_factor(q) = unit_scale_factor(q, s);
}

void write_units_section() {
  write_iinfo_(info_label("[ UNITS ]"), 0, kInfoLabelWidth, 0);
  write_blank_();
  const struct {
    std::string_view label;
    const char* name;
  } lines[] = {{"  Mass", unit_string_.mass},
               {"  Distance", unit_string_.length},
               {"  Time", unit_string_.time},
               {"  Temperature", unit_string_.temperature}};
  for (const auto& line : lines)
    write_cinfo_(info_label(line.label), std::string_view(line.name, kUnitNameWidth),
                 kInfoLabelWidth, kUnitNameWidth);
  write_blank_();
}

bool valid_system(int32_t s) {
  return s >= 1 && s <= kUnitSystemCount;
}

// The system values are converted into: the model's, SI when it has none.
int32_t target_system() {
  const int32_t s = ig(kModelUnitSystem);
  return valid_system(s) ? s : kUnitSystemSi;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

std::string_view unit_system_name(int32_t system) {
  return valid_system(system) ? kSystems[system - 1].name : std::string_view{};
}

void set_model_unit_names_() {
  const int32_t model = ig(kModelUnitSystem);
  if (!valid_system(model)) return;
  const UnitSystemInfo& system = kSystems[model - 1];
  set_name(unit_string_.mass, system.mass_name);
  set_name(unit_string_.length, system.length_name);
  set_name(unit_string_.time, system.time_name);
  if (is_blank(unit_string_.temperature))
    set_name(unit_string_.temperature, model == kUnitSystemIps ? "F" : "K");
}

void unit_system_scale_factors_() {
  const int32_t model = ig(kModelUnitSystem);
  set_model_unit_names_();
  for (int32_t s = 1; s <= kUnitSystemCount; ++s) {
    fill_system(s);
    if (s == model) {
      write_units_section();
      copy_to_model(s);
    } else if (s == kUnitSystemSi) {
      copy_to_model(s);
    }
  }
}

double sf_convert_between_unit_systems_(int32_t quantity, int32_t from_system, int32_t to_system) {
  if (quantity == 0 || from_system == 0 || to_system == 0) return 1.0;
  if (quantity < 1 || quantity > kQuantityCount || !valid_system(from_system) ||
      !valid_system(to_system))
    return 1.0;
  const double from = unit_scale_factor(quantity, from_system);
  const double to = unit_scale_factor(quantity, to_system);
  return from == 0.0 || to == 0.0 ? 1.0 : to / from;
}

double convert_between_unit_systems_(double value, int32_t quantity, int32_t from_system) {
  const int32_t target = target_system();
  if (quantity <= 0 || quantity > kQuantityCount) return value;
  if (from_system == 0 || from_system == target || !valid_system(from_system)) return value;
  const double from = unit_scale_factor(quantity, from_system);
  const double to = unit_scale_factor(quantity, target);
  if (from == 0.0 || to == 0.0) return value;  // a quantity without factors
  const double d = to / from;
  if (quantity != kQuantityTemperature) return d * value;
  // Only the Fahrenheit system has a temperature factor other than 1:
  // kelvin to Fahrenheit moves the zero, and back by the exact inverse.
  if (d > 1.0) return d * value + kFahrenheitAtZeroKelvin;
  if (d < 1.0) return (value - kFahrenheitAtZeroKelvin) * d;
  return value;
}

void convert_unit_system_types_(std::string_view line, int32_t& code, int32_t length,
                                int32_t file_index, int32_t line_number) {
  constexpr size_t kNameColumn = 15;
  const size_t n = std::min(line.size(), static_cast<size_t>(std::max(length, 0)));
  std::string name;
  for (size_t i = kNameColumn - 1; i < n; ++i) name.push_back(upper(line[i]));
  const auto stands_first = [&](std::string_view word) {
    return !word.empty() && std::string_view(name).substr(0, word.size()) == word;
  };
  code = 0;
  for (int32_t s = 1; s <= kUnitSystemCount; ++s) {
    if (stands_first(kSystems[s - 1].name) || stands_first(kSystems[s - 1].alias)) {
      code = s;
      if (s == kUnitSystemMmMgMs) break;
    }
  }
  ig(kInputUnitSystem) = code;
  if (code != 0) return;
  // A block in a unit system the reader does not know would be read
  // unconverted: stop, echoing the directive.
  const std::string shown = deck_text::printable(line.substr(0, n));
  const size_t last = shown.find_last_not_of(' ');
  const int32_t shown_length = last == std::string_view::npos ? 0 : static_cast<int32_t>(last + 1);
  const bool located = file_index > 0;
  error2_(located ? kMessageKeywordInputFile : -1, located ? 1 : -1, located ? file_index : -1,
          located ? line_number : -1, kMsgInvalidUnitSystem, 1, shown,
          static_cast<int32_t>(kNameColumn), shown_length);
}

int32_t string_to_quantity_(std::string_view text, int32_t length) {
  constexpr size_t kWordColumns = 10;
  std::array<char, kWordColumns> word;
  word.fill(' ');
  const size_t n = std::min({text.size(), static_cast<size_t>(std::max(length, 0)), kWordColumns});
  for (size_t i = 0; i < n; ++i) word[i] = upper(text[i]);
  const std::string_view upper_text(word.data(), word.size());
  int32_t quantity = 0;
  for (const QuantityWord& w : kQuantityWords)
    if (upper_text.substr(0, w.word.size()) == w.word) quantity = w.quantity;
  return quantity;
}

void get_units_(std::span<char> label, int32_t quantity, int32_t length) {
  std::string_view text = "unknown";
  for (const Dimension& q : kDimensions)
    if (q.quantity == quantity) text = q.label;
  const size_t n = std::min(label.size(), static_cast<size_t>(std::max(length, 0)));
  set_fixed_text(label.first(n), text);
}
