// The names of the results in the result database: the numbered attribute
// names (AttributeType) and the further names the record writers take
// directly. One table per result database; its texts stay valid and
// unchanged for the table's life.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Numbered results; the value is also the attribute of a min/max entry.
enum AttributeType : int32_t {
  kAttributeNone = -1,
  kStressXX = 0,
  kStrainXX = 6,
  kBackstressXX = 12,
  kCoordinateX = 18,
  kDisplacementX = 21,
  kDisplacementMagnitude = 24,
  kVelocityX = 25,
  kVelocityMagnitude = 28,
  kAccelerationX = 29,
  kAccelerationMagnitude = 32,
  kPressure = 41,
  kGenericScalar = 53,
  kGenericNodeScalar = 54,
  kVolumetricStrain = 60,
  kEffectiveGeometricStrain = 61,
  kErosionFlowVelocity = 62,
};

// The names without a number, in the order the table creates them.
enum class ResultName : int32_t {
  kStructure,
  kStress,
  kBackStress,
  kStrain,
  kCoordinate,
  kCoordinateMagnitude,
  kVelocity,
  kAcceleration,
  kSphSmoothingLength,
  kSphMass,
  kSphPressure,
  kSphDensity,
  kSphFreeSurface,
  kSphEffectivePlasticStrain,
  kSphEffectiveStress,
  kSphState,
  kSphStressXX,
  kSphStressYY,
  kSphStressZZ,
  kSphStressXY,
  kSphStressYZ,
  kSphStressZX,
  kBlastImpulseIntensity,
  kSphImpulseIntensity,
  kBlastAndSphImpulseIntensity,
  kSurfacePressure,
  kContactPressure,
  kContactPenetration,
  kFrictionStress,
  kNormalizedFriction,
  kFrictionEnergy,
  kContactWear,
  kThicknessReduction,
  kThickness,
  kAddedMass,
  kDamage,
  kDensity,
  kEffectivePlasticStrain,
  kTemperature,
  kBulkingPressure,
  kCreepStrain,
  kBurnFraction,
  kComponentThickness,
  kGeometricInelasticStrain,
  kEffectiveStrainRate,
};
inline constexpr int kResultNameCount = 45;
inline constexpr int kLastAttribute = 62;

class ZekAttributeNames {
 public:
  ZekAttributeNames();
  ZekAttributeNames(const ZekAttributeNames&) = delete;
  ZekAttributeNames& operator=(const ZekAttributeNames&) = delete;

  // The name of a numbered result; "" (never null) for values without one.
  const char* GetNameFromAttribute(int32_t value) const;
  // A further name of the table.
  const char* Get(ResultName name) const { return named_[static_cast<size_t>(name)]; }
  // An owned copy of text (at most 40 characters; longer texts are cut),
  // valid for the table's life.
  const char* GetDynamicChar(const char* text);

 private:
  static constexpr size_t kCopyBytes = 41;
  std::vector<std::unique_ptr<std::array<char, kCopyBytes>>> copies_;
  std::array<const char*, kLastAttribute + 1> numbered_{};
  std::array<const char*, kResultNameCount> named_{};
};
