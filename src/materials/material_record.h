// Named slots of the material property record: 200 reals per material in
// ip_mat_parm, slots counted from 0. The material routines receive a pointer
// to the first slot of their material's record and read it in place.
#pragma once

namespace mat_slot {

inline constexpr int kRecordWidth = 200;

// Slots common to most types.
inline constexpr int kDensity = 0;
inline constexpr int kYoungsModulus = 1;
inline constexpr int kPoissonsRatio = 2;
inline constexpr int kDamagePropertyId = 3;
inline constexpr int kThermalPropertyId = 4;
inline constexpr int kEosId = 5;
inline constexpr int kShearModulusCard = 41;  // E / (2 (1 + nu)) of the card
inline constexpr int kShearModulus = 42;      // shear modulus the model uses
inline constexpr int kBulkModulus = 43;

// Damage block (from the damage property).
inline constexpr int kDamageFieldFirst = 59;  // field indices of parameters 1..8
inline constexpr int kDamageFieldCount = 12;  // the damage driver reads 59..70
inline constexpr int kDamageModel = 79;
inline constexpr int kFailureMode = 80;
inline constexpr int kDamageParameterFirst = 81;
inline constexpr int kDamageParameterCount = 12;  // the driver reads 81..92
inline constexpr int kEosIdCopy = 99;

// Non-local regularisation of the device (0 whenever a damage property is
// attached): the length, 0 for none, and the cap of the regularised strain.
inline constexpr int kRegularisationCap = 68;
inline constexpr int kRegularisationLength = 98;

// Thermal block (from the thermal property).
inline constexpr int kThermalModel = 69;
inline constexpr int kHeatExpansion = 70;  // volumetric coefficient alpha
inline constexpr int kHeatCapacity = 71;
inline constexpr int kConductivity = 72;
inline constexpr int kPlasticWorkConversion = 73;
inline constexpr int kReferenceTemperature = 74;
inline constexpr int kEmissivity = 75;

// Type 1, elastic.
inline constexpr int kElasticA = 6;                // linear shear nonlinearity
inline constexpr int kElasticB = 7;                // quadratic shear nonlinearity
inline constexpr int kElasticViscosity = 8;        // eta
inline constexpr int kElasticFilterTime = 9;       // tau of the rate filter
inline constexpr int kElasticDamping = 10;         // echoed only
inline constexpr int kElasticPressureCutoff = 11;  // lowest pressure, 0 = none

// Type 2, Johnson-Cook.
inline constexpr int kJcA = 6;
inline constexpr int kJcB = 7;
inline constexpr int kJcN = 8;
inline constexpr int kJcC = 9;
inline constexpr int kJcM = 10;
inline constexpr int kJcRoomTemperature = 11;  // T0
inline constexpr int kJcMeltTemperature = 12;  // Tm
inline constexpr int kJcReferenceRate = 13;    // eps0
inline constexpr int kJcHeatCapacity = 14;     // Cp
inline constexpr int kJcHeatFraction = 15;     // k
inline constexpr int kJcSofteningD = 16;
inline constexpr int kJcSofteningE = 17;
inline constexpr int kJcTransitionStrain = 18;  // welding take-over
inline constexpr int kJcSofteningLimit = 19;
inline constexpr int kJcSplitLimit = 20;  // the device's variant only
// Damage model 1 parameters 6..8 that default to eps0, T0 and Tm.
inline constexpr int kJcDamageReferenceRate = 86;
inline constexpr int kJcDamageRoomTemperature = 87;
inline constexpr int kJcDamageMeltTemperature = 88;

}  // namespace mat_slot

// History variables of the types built here, counted from 0.
namespace hist_slot {

// Type 1, elastic (10 values).
inline constexpr int kElasticRateFirst = 0;  // filtered strain rate, 6 values
inline constexpr int kElasticTemperature = 6;
inline constexpr int kElasticDamage = 7;
inline constexpr int kElasticDamage2 = 8;
inline constexpr int kElasticCount = 10;

// Type 2, Johnson-Cook (8 values).
inline constexpr int kJcPlasticStrain = 0;
inline constexpr int kJcRate = 1;
inline constexpr int kJcTemperature = 2;
inline constexpr int kJcDamage = 3;
inline constexpr int kJcDamage2 = 4;
inline constexpr int kJcWeldYield = 5;
inline constexpr int kJcYield = 6;
inline constexpr int kJcVolumeOffset = 7;
inline constexpr int kJcCount = 8;

}  // namespace hist_slot
