// Unit systems of the deck and the conversion of input values.
//
// The solver computes in the model's unit system (the deck's *UNIT_SYSTEM,
// SI when there is none). Text inside a "~CONVERT_FROM_<system>" block is
// written in another system; every card field whose quantity the field unit
// tables know is converted when the card is read. The scale-factor table
// gives, for each quantity and system, the number of that system's units in
// one SI unit; model_scale_factor(q) is that factor for the model's system,
// which code holding an SI constant multiplies it by.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "globals.h"

// ---- Unit systems ------------------------------------------------------------------
inline constexpr int32_t kUnitSystemNone = 0;
inline constexpr int32_t kUnitSystemSi = 1;
inline constexpr int32_t kUnitSystemMmTonS = 2;
inline constexpr int32_t kUnitSystemCmGUs = 3;
inline constexpr int32_t kUnitSystemIps = 4;
inline constexpr int32_t kUnitSystemMmKgMs = 5;
inline constexpr int32_t kUnitSystemCmGS = 6;
inline constexpr int32_t kUnitSystemMmGMs = 7;
inline constexpr int32_t kUnitSystemMmMgMs = 8;
inline constexpr int32_t kUnitSystemCount = 8;

// ---- Quantity codes ------------------------------------------------------------------
inline constexpr int32_t kQuantityCount = 100;
inline constexpr int32_t kQuantityMass = 1;
inline constexpr int32_t kQuantityLength = 2;
inline constexpr int32_t kQuantityTime = 3;
inline constexpr int32_t kQuantityDensity = 4;
inline constexpr int32_t kQuantityStress = 5;
inline constexpr int32_t kQuantityEnergy = 6;
inline constexpr int32_t kQuantityVelocity = 7;
inline constexpr int32_t kQuantityTemperature = 8;
inline constexpr int32_t kQuantityAcceleration = 9;
inline constexpr int32_t kQuantityForce = 10;
inline constexpr int32_t kQuantityViscosity = 11;
inline constexpr int32_t kQuantityRate = 12;
inline constexpr int32_t kQuantityForcePerLength = 13;  // deck word "ROTATION"
inline constexpr int32_t kQuantityStressRootLength = 14;
inline constexpr int32_t kQuantityStressPerLength = 15;
inline constexpr int32_t kQuantityVolume = 16;
inline constexpr int32_t kQuantityInverseTemperature = 17;
inline constexpr int32_t kQuantityHeatCapacity = 18;
inline constexpr int32_t kQuantityThermalConductivity = 19;
inline constexpr int32_t kQuantityMassLengthSquared = 20;
inline constexpr int32_t kQuantityStrain = 28;
inline constexpr int32_t kQuantityMoment = 30;
inline constexpr int32_t kQuantityEntropy = 31;  // energy per temperature
inline constexpr int32_t kQuantityAngleDegrees = 36;
inline constexpr int32_t kQuantityAngleRadians = 37;
inline constexpr int32_t kQuantityContactStiffness = 38;
inline constexpr int32_t kQuantitySpringStiffness = 39;
inline constexpr int32_t kQuantitySpinRadians = 40;
inline constexpr int32_t kQuantitySpinDegrees = 41;
inline constexpr int32_t kQuantityMomentum = 42;
inline constexpr int32_t kQuantityImpulseIntensity = 43;
inline constexpr int32_t kQuantityDampingStiffness = 44;
inline constexpr int32_t kQuantityTorsionalStiffness = 45;
inline constexpr int32_t kQuantityArea = 46;
inline constexpr int32_t kQuantityPower = 47;

// Factor of quantity q (1..100) in system s (1..8): rglobal_ words 2101..2900.
inline double& unit_scale_factor(int32_t q, int32_t s) {
  return rg(kUnitScaleFactorFirst + (s - 1) * kQuantityCount + q - 1);
}
// Factor of quantity q in the model's system: rglobal_ words 10084..10183.
inline double& model_scale_factor(int32_t q) {
  return rg(kModelScaleFactorFirst + q - 1);
}

// The model's unit names: mass, length, time and temperature, 15 characters
// each, blank until the model's unit system is known.
inline constexpr int kUnitNameWidth = 15;
struct UnitString {
  char mass[kUnitNameWidth];
  char length[kUnitNameWidth];
  char time[kUnitNameWidth];
  char temperature[kUnitNameWidth];
};
extern UnitString unit_string_;

// Name of a unit system ("SI" .. "MMMGMS"); empty for other codes.
std::string_view unit_system_name(int32_t system);

// ---- Operations ------------------------------------------------------------------

// Fills the factor table, model_scale_factor (SI factors when the model has
// no system), the mass, length and time names of the model's system with its
// temperature name defaulted ("F" for IPS, else "K"), and writes the
// "[ UNITS ]" section of the info file when the model has a system.
void unit_system_scale_factors_();
// The mass, length and time names of the model's system, and its temperature
// name when none is set ("F" for IPS, else "K"); nothing without a system.
void set_model_unit_names_();

// A value of quantity q written in from_system, in the model's system (SI
// when the model has none). Unchanged for quantity 0 or above 100, for
// from_system 0 or equal to the model's, and for quantities without factors.
// Temperatures also move their zero point between kelvin and Fahrenheit.
double convert_between_unit_systems_(double value, int32_t quantity, int32_t from_system);

// Bare factor from one system to another (no temperature offset); 1 when the
// quantity or a system is 0.
double sf_convert_between_unit_systems_(int32_t quantity, int32_t from_system, int32_t to_system);

// Converts field `field` of a command with the given unit-table id from
// from_system into the model's system, when the field unit tables give the
// field a quantity. A command of a keyword family whose unit table has no
// row for it, or a value in a field no quantity code describes, is left
// unconverted with one warning per unit-table id.
void convert_unit_system_(int32_t unit_table_id, int32_t field, int32_t from_system, double& value);

// Reads the unit-system name behind "~CONVERT_FROM_" (column 15 on) of a
// directive line and stores its code in `code` and in kInputUnitSystem. A
// name that is no unit system stops the run with message 22 naming the file
// and line of the directive (when given).
void convert_unit_system_types_(std::string_view line, int32_t& code, int32_t length,
                                int32_t file_index = 0, int32_t line_number = 0);

// Quantity code of a quantity word (its first 10 characters, any case, the
// word's beginning compared); 0 when none.
int32_t string_to_quantity_(std::string_view text, int32_t length);

// The 20-character label of a quantity code ("stress", "unknown", ...).
void get_units_(std::span<char> label, int32_t quantity, int32_t length);

// ---- Field unit tables ---------------------------------------------------------------

// Creates the eleven field unit arrays (ip_key_unit .. ip_dp_unit) with their
// fixed sizes, zero-filled, and fills them with set_units_ (deck merge start).
void create_field_unit_tables_();
// Writes the contents of the tables into the arrays (given whole).
void set_units_(std::span<int32_t> key_unit, std::span<int32_t> mat_unit,
                std::span<int32_t> eos_unit, std::span<int32_t> comp_unit,
                std::span<int32_t> geo_unit, std::span<int32_t> csys_unit,
                std::span<int32_t> dmg_unit, std::span<int32_t> his_unit,
                std::span<int32_t> merge_unit, std::span<int32_t> dp_unit);
// Quantity of field `field` of a command with that unit-table id (0: none).
int32_t field_quantity_(int32_t unit_table_id, int32_t field);
// The same from the tables themselves, without the database arrays.
int32_t field_table_quantity_(int32_t unit_table_id, int32_t field);
// True when the unit table of that id has a row with any converted field.
bool field_unit_row_known_(int32_t unit_table_id);
// True for an ordinary keyword (ids 1-999) whose real fields the tables do
// not describe: its values cannot be converted from another unit system.
bool field_unit_unknown_(int32_t unit_table_id);
// Quantity of history variable k of a material type (0: none).
int32_t history_quantity_(int32_t material_type, int32_t k);

// Replaces unit-system and quantity words by their codes in a deck card:
// each whole token (bounded by column 1, a blank or a comma on the left, a
// blank, a comma or the line's end on the right) that starts in columns
// 1..80 in an unprotected column and equals a word is overwritten by a
// blank, the code and blanks, so that the line keeps its columns.
void replace_units_with_integer_(std::span<char> line, std::span<const int32_t> protect,
                                 int32_t length);
// The same for a line of material text from the material library: the plain
// fields are upper-cased first; a line holding "#", a double quote, "*" or
// "=" is left as it is.
void replace_units_with_integer2_(std::span<char> line, int32_t length);
