// Unit texts of the model's unit system: the "{Name [unit]}" texts of the
// ASCII header records (header codes) and the bare unit texts of the
// parameter listing (parameter quantity codes). Both are fixed data, one entry
// per code and system; every entry names the unit the values are in.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "ascii_headers.h"
#include "globals.h"
#include "text.h"
#include "units_system.h"

namespace {

// Systems in column order: SI, MMTONS, CMGUS, IPS, MMKGMS, CMGS, MMGMS,
// MMMGMS; an empty text marks a system without a unit part.
using Units = std::array<std::string_view, kUnitSystemCount>;

// Units are stored bare; header_unit_text adds the braces and brackets. Code 2 in the second
// system gives "{Displacement [mm]}", while an entry whose text is empty for the current system
// gives just "{name}". Keep the eight texts in column order, because they are picked by position
// alone.
struct HeaderEntry {
  int32_t code;
  std::string_view name;
  Units units;
};

// Header codes whose text depends on the unit system (8, temperature, has its
// own rule; 13, 24, 25, 28, 36, 37 and 100 are the same in every system).
// clang-format off
constexpr HeaderEntry kHeaderTexts[] = {
    {1, "Mass", {"kg", "tonne", "g", "slinch", "kg", "g", "g", "mg"}},
    {2, "Displacement", {"m", "mm", "cm", "in", "mm", "cm", "mm", "mm"}},
    {3, "Time", {"s", "s", "us", "s", "ms", "s", "ms", "ms"}},
    {4, "Density", {"kg/m^3", "tonne/mm^3", "g/cm^3", "slinch/in^3", "kg/mm^3", "g/cm^3", "g/mm^3", "mg/mm^3"}},
    {5, "Stress", {"Pa", "MPa", "Mbar", "psi", "GPa", "dPa", "MPa", "kPa"}},
    {6, "Energy", {"J", "mJ", "g*cm^2/us^2", "in*lbf", "J", "g*cm^2/s^2", "mJ", "uJ"}},
    {7, "Velocity", {"m/s", "mm/s", "cm/us", "in/s", "mm/ms", "cm/s", "mm/ms", "mm/ms"}},
    {9, "Acceleration", {"m/s^2", "mm/s^2", "cm/us^2", "in/s^2", "mm/ms^2", "cm/s^2", "mm/ms^2", "mm/ms^2"}},
    {10, "Force", {"N", "N", "g*cm/us^2", "lbf", "kN", "g*cm/s^2", "N", "mN"}},
    {12, "Strain rate", {"1/s", "1/s", "1/us", "1/s", "1/ms", "1/s", "1/ms", "1/ms"}},
    {14, "Spin", {"rad/s", "rad/s", "rad/us", "rad/s", "rad/ms", "rad/s", "rad/ms", "rad/ms"}},
    {15, "Moment", {"Nm", "Nmm", "g*cm^2/us^2", "in*lbf", "Nm", "g*cm^2/s^2", "Nmm", "uNm"}},
    {16, "Momentum", {"Ns", "Ns", "g*cm/us", "lbf*s", "Ns", "g*cm/s", "mNs", "uNs"}},
    {17, "Impulse intensity", {"Pa*s", "MPa*s", "g/(cm*us)", "psi*s", "MPa*s", "dPa*s", "kPa*s", "Pa*s"}},
    {18, "Volume", {"m^3", "mm^3", "cm^3", "in^3", "mm^3", "cm^3", "mm^3", "mm^3"}},
    {19, "Area", {"m^2", "mm^2", "cm^2", "in^2", "mm^2", "cm^2", "mm^2", "mm^2"}},
    {20, "Time step size", {"s", "s", "us", "s", "ms", "s", "ms", "ms"}},
    {21, "Coordinate", {"m", "mm", "cm", "in", "mm", "cm", "mm", "mm"}},
    {22, "Distance", {"m", "mm", "cm", "in", "mm", "cm", "mm", "mm"}},
    {23, "Penetration", {"m", "mm", "cm", "in", "mm", "cm", "mm", "mm"}},
    {26, "Impulse", {"Ns", "Ns", "g*cm/us", "lbf*s", "Ns", "g*cm/s", "mNs", "uNs"}},
    {27, "Pressure", {"Pa", "MPa", "Mbar", "psi", "GPa", "dPa", "MPa", "kPa"}},
    {29, "Flow", {"kg/s", "tonne/s", "g/us", "slinch/s", "kg/ms", "g/s", "g/ms", "mg/ms"}},
    {30, "Torque", {"Nm", "Nmm", "g*cm^2/us^2", "in*lbf", "Nm", "g*cm^2/s^2", "Nmm", "uNm"}},
    {31, "Energy per unit area", {"J/m^2", "mJ/mm^2", "", "", "MJ/m^2", "mJ/m^2", "kJ/m^2", "J/m^2"}},
    {32, "Heat flux", {"W/m^2", "mW/mm^2", "PW/m^2", "", "GW/m^2", "mW/m^2", "MW/m^2", "kW/m^2"}},
    {33, "Thickness", {"m", "mm", "cm", "in", "mm", "cm", "mm", "mm"}},
    {34, "Power density", {"W/m^3", "mW/mm^3", "g/(cm*us^3)", "", "TW/m^3", "dW/m^3", "GW/m^3", "MW/m^3"}},
    {35, "Length", {"m", "mm", "cm", "in", "mm", "cm", "mm", "mm"}},
};

// Header codes with one text in every system, also without one.
constexpr std::pair<int32_t, std::string_view> kFixedHeaderTexts[] = {
    {13, "{Rotation [rad]}"},
    {24, "{Damage [-]}"},
    {25, "{Effective plastic strain [-]}"},
    {28, "{Strain [-]}"},
    {36, "{Angle [deg]}"},
    {37, "{Angle [rad]}"},
    {100, "{Time [s]}"},
};

// Parameter quantity codes with a unit of their own (8 and 17 follow the
// temperature rule; 36 and 37 are "deg" and "rad").
constexpr std::pair<int32_t, Units> kQuantityTexts[] = {
    {1, {"kg", "tonne", "g", "slinch", "kg", "g", "g", "mg"}},
    {2, {"m", "mm", "cm", "in", "mm", "cm", "mm", "mm"}},
    {3, {"s", "s", "us", "s", "ms", "s", "ms", "ms"}},
    {4, {"kg/m^3", "tonne/mm^3", "g/cm^3", "slinch/in^3", "kg/mm^3", "g/cm^3", "g/mm^3", "mg/mm^3"}},
    {5, {"Pa", "MPa", "Mbar", "psi", "GPa", "dPa", "MPa", "kPa"}},
    {6, {"J", "mJ", "g*cm^2/us^2", "in*lbf", "J", "g*cm^2/s^2", "mJ", "uJ"}},
    {7, {"m/s", "mm/s", "cm/us", "in/s", "mm/ms", "cm/s", "mm/ms", "mm/ms"}},
    {9, {"m/s^2", "mm/s^2", "cm/us^2", "in/s^2", "mm/ms^2", "cm/s^2", "mm/ms^2", "mm/ms^2"}},
    {10, {"N", "N", "g*cm/us^2", "lbf", "kN", "g*cm/s^2", "N", "mN"}},
    {11, {"Pa*s", "MPa*s", "Mbar*us", "psi*s", "GPa*ms", "dPa*s", "MPa*ms", "kPa*ms"}},
    {12, {"1/s", "1/s", "1/us", "1/s", "1/ms", "1/s", "1/ms", "1/ms"}},
    {13, {"J/m^2", "mJ/mm^2", "g/us^2", "lbf/in", "J/mm^2", "g/s^2", "mJ/mm^2", "uJ/mm^2"}},
    {14, {"Pa*m^(1/2)", "MPa*mm^(1/2)", "Mbar*cm^(1/2)", "psi*in^(1/2)", "GPa*mm^(1/2)", "dPa*cm^(1/2)", "MPa*mm^(1/2)", "kPa*mm^(1/2)"}},
    {15, {"Pa/m", "MPa/mm", "Mbar/cm", "psi/in", "GPa/mm", "dPa/cm", "MPa/mm", "kPa/mm"}},
    {16, {"m^3", "mm^3", "cm^3", "in^3", "mm^3", "cm^3", "mm^3", "mm^3"}},
    {18, {"J/(kg*K)", "mJ/(tonne*K)", "cm^2/(us^2*K)", "in*lbf/(slinch*F)", "J/(kg*K)", "cm^2/(s^2*K)", "J/(kg*K)", "J/(kg*K)"}},
    {19, {"W/(m*K)", "W/(m*K)", "g*cm/(us^3*K)", "slinch*in/(s^3*F)", "kg*mm/(ms^3*K)", "g*cm/(s^3*K)", "g*mm/(ms^3*K)", "mg*mm/(ms^3*K)"}},
    {26, {"N*s", "N*s", "g*cm/us", "lbf*s", "N*s", "g*cm/s", "mN*s", "uN*s"}},
    {29, {"kg/s", "tonne/s", "g/us", "slinch/s", "kg/ms", "g/s", "g/ms", "mg/ms"}},
    {30, {"N*m", "N*mm", "g*cm^2/us^2", "in*lbf", "N*m", "g*cm^2/s^2", "N*mm", "uN*m"}},
    {38, {"Pa/m", "MPa/mm", "Mbar/cm", "psi/in", "GPa/mm", "dPa/cm", "MPa/mm", "kPa/mm"}},
    {39, {"N/m", "N/mm", "g/us^2", "lbf/in", "kN/mm", "g/s^2", "N/mm", "N/m"}},
    {40, {"rad/s", "rad/s", "rad/us", "rad/s", "rad/ms", "rad/s", "rad/ms", "rad/ms"}},
    {41, {"deg/s", "deg/s", "deg/us", "deg/s", "deg/ms", "deg/s", "deg/ms", "deg/ms"}},
    {42, {"N*s", "N*s", "g*cm/us", "lbf*s", "Ns", "g*cm/s", "mN*s", "uN*s"}},
    {43, {"Pa*s", "MPa*s", "g/(cm*us)", "psi*s", "MPa*s", "dPa*s", "kPa*s", "Pa*s"}},
    {44, {"kg/s", "tonne/s", "g/us", "slinch/s", "kg/ms", "g/s", "g/ms", "g/s"}},
    {45, {"N*m/rad", "N*mm/rad", "g*cm^2/(us^2*rad)", "in*lbf/rad", "N*m/rad", "g*cm^2/(s^2*rad)", "N*mm/rad", "uN*m/rad"}},
    {46, {"m^2", "mm^2", "cm^2", "in^2", "mm^2", "cm^2", "mm^2", "mm^2"}},
    {47, {"W", "mW", "g*cm^2/us^3", "in*lbf/s", "kW", "g*cm^2/s^3", "W", "mW"}},
};
// clang-format on

// Parameter quantity codes without a unit.
constexpr int32_t kUnitlessQuantities[] = {0, 20, 21, 22, 23, 24, 25, 27, 28, 31, 32, 33, 34, 35};
// Upper bound of the parameter codes: parameter_unit_text answers "-" for a larger code before it
// looks at any table, so a new quantity above 47 needs this raised as well as a table entry.
constexpr int32_t kLastQuantityCode = 47;

// Fills a fixed-width character field that has no terminating null; its width comes from the type
// of the span, so each caller's field sets its own.
template <size_t N>
void put_text(std::span<char, N> field, std::string_view text) {
  const std::string padded = blank_padded(text, field.size());
  // The copy is bounded by the padded text and not by the field, so the padded text must be
  // exactly as long as the field.
  std::copy(padded.begin(), padded.end(), field.begin());
}

// The model's unit system as a column index, -1 without one.
int system_column() {
  // The stored system counts from 1 and the columns from 0: system 2 (MMTONS) gives column 1.
  // Values outside the range become -1, which callers must test before they index a Units array.
  const int32_t system = ig(kModelUnitSystem);
  return system >= 1 && system <= kUnitSystemCount ? system - 1 : -1;
}

// Temperature unit of the model: IPS always "F"; otherwise the temperature
// word: 1 "C", 2 "F", anything else kelvin.
std::string_view temperature_unit() {
  // The system is tested before the temperature word, so the word has no effect in IPS. Without a
  // unit system this function would still return a letter, which is why both callers check the
  // column first.
  if (ig(kModelUnitSystem) == kUnitSystemIps) return "F";
  switch (ig(kTemperatureScale)) {
    case 1:
      return "C";
    case 2:
      return "F";
    default:
      return "K";
  }
}

}  // namespace

// Fixed-field form of header_unit_text. A code that no header table knows arrives here as an empty
// text, so the field then holds only padding.
void get_unit_string_(int32_t quantity, std::span<char, kUnitTextWidth> text) {
  put_text(text, header_unit_text(quantity));
}

// Builds the text in three stages: the fixed texts, the temperature rule, then the table by
// system. Codes are compared one by one because the numbering has gaps and cannot serve as an
// index.
std::string header_unit_text(int32_t quantity) {
  // Searched before the unit system is read, so that for example code 24 gives "{Damage [-]}" even
  // when the model has no system.
  for (const auto& [code, fixed] : kFixedHeaderTexts)
    if (code == quantity) return std::string(fixed);
  const int column = system_column();
  if (quantity == kQuantityTemperature) {
    // Without a system the bracket is left out altogether; temperature_unit would otherwise supply
    // "K" as its default.
    if (column < 0) return "{Temperature}";
    return "{Temperature [" + std::string(temperature_unit()) + "]}";
  }
  for (const HeaderEntry& entry : kHeaderTexts) {
    if (entry.code != quantity) continue;
    const std::string name(entry.name);
    // The column test has to come first, since a column of -1 must not reach the array. Code 31 in
    // the third system (CMGUS) has an empty text and gives "{Energy per unit area}".
    if (column < 0 || entry.units[column].empty()) return "{" + name + "}";
    return "{" + name + " [" + std::string(entry.units[column]) + "]}";
  }
  // A code found in neither table, such as 11, yields an empty string and no error.
  return {};
}

// Fixed-field form of parameter_unit_text; that function never returns an empty text for a code it
// does not know, but "-".
void get_quantity_string_(int32_t quantity, std::span<char, kQuantityTextWidth> text) {
  put_text(text, parameter_unit_text(quantity));
}

// Returns the bare unit without braces or a name. These codes are numbered apart from the header
// codes: 14 is "Spin" in rad/s there but "Pa*m^(1/2)" here, so a code must not be passed from one
// function to the other.
std::string parameter_unit_text(int32_t quantity) {
  // Negative codes, codes above 47 and the listed unitless ones share the answer "-", whatever the
  // unit system is.
  if (quantity < 0 || quantity > kLastQuantityCode ||
      std::find(std::begin(kUnitlessQuantities), std::end(kUnitlessQuantities), quantity) !=
          std::end(kUnitlessQuantities))
    return "-";
  // The two angle units do not depend on the system, so they are settled before the column test
  // and keep their unit in a model without a system.
  if (quantity == kQuantityAngleDegrees) return "deg";
  if (quantity == kQuantityAngleRadians) return "rad";
  const int column = system_column();
  // Leaves here when there is no system, so the lines below can rely on a valid column. Time and
  // density then show "-", and the remaining quantities show "-unknown-".
  if (column < 0)
    return quantity == kQuantityTime || quantity == kQuantityDensity ? "-" : "-unknown-";
  if (quantity == kQuantityTemperature) return std::string(temperature_unit());
  // The reciprocal follows the same temperature rule: "1/F" in IPS, or "1/C" in another system
  // when the temperature word is 1.
  if (quantity == kQuantityInverseTemperature) return "1/" + std::string(temperature_unit());
  for (const auto& [code, units] : kQuantityTexts)
    if (code == quantity) return std::string(units[column]);
  // Fallback for a code within the range that no list or rule above names.
  return "-";
}
