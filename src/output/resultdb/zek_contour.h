// The history-variable contours of the result database: the fixed list of
// contours an element class can offer, where each lies among the history
// variables of a material type, and the value of one contour at one
// integration point.
#pragma once

#include <array>
#include <cstdint>

#include "output/resultdb/zek_input_records.h"

// Contour numbers (1..108 less 20, 22 and 50); 20 is the back-stress tensor.
using HistoryAttribute = int32_t;
inline constexpr HistoryAttribute kContourPlasticStrain = 1;
inline constexpr HistoryAttribute kContourTemperature = 3;
inline constexpr HistoryAttribute kContourDamage = 4;
inline constexpr HistoryAttribute kContourBackStress = 20;
inline constexpr HistoryAttribute kContourDamageTensile = 41;
inline constexpr HistoryAttribute kContourDamageSpalling = 42;
inline constexpr HistoryAttribute kContourDamageCrushing = 43;
inline constexpr HistoryAttribute kContourDamageInitial = 44;
inline constexpr HistoryAttribute kContourDamageDuctile = 86;

enum TensorType : int32_t {
  kTensorStrain = 4000,
  kTensorStress = 4001,
  kTensorStrainRate = 4002,
  kTensorBackStress = 4003,
};

inline constexpr int32_t kRecordElementScalar = 1008;
inline constexpr int32_t kRecordElementTensor = 1010;

struct ContourHistory {
  int32_t kind = 0;  // 1010 tensor entry, 1008 scalar entry
  int32_t tensorType = 0;
  HistoryAttribute attribute = 0;
  const char* name = "";
  bool enabled = false;
};

inline constexpr int kContourCount = 109;
using ContourList = std::array<ContourHistory, kContourCount>;

class ZekContour {
 public:
  // The 109 contours in their fixed order, enabled where some live element
  // of the class can deliver them.
  ContourList getContourInfo(const ElementObject& elements, const MaterialObject& materials,
                             int32_t elementCount) const;
  // Some live, non-user-material element of the class keeps the contour.
  bool containsHistory(const ElementObject& elements, const MaterialObject& materials,
                       HistoryAttribute attribute, int32_t elementCount) const;
  // 0-based offset of the contour among the history variables of one point
  // of material type t; -1 when the type does not keep it.
  static int32_t getHistoryOffset(HistoryAttribute attribute, int32_t materialType);
  // The contour at 0-based point `point` of the element whose history starts
  // at the 1-based position `start` of history (element 1 at index 0).
  // Damage values are never below 0.
  static float getHistoryData(HistoryAttribute attribute, int32_t materialType, int32_t damageModel,
                              int64_t start, int32_t point, int32_t perPoint,
                              const double* history);
};
