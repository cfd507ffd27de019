// Records of one element slice cut from the records of the whole family:
// per-element and per-point arrays start at the slice's first element, the
// model tables stay whole, nothing is copied.
#include <algorithm>
#include <cstdint>

#include "gpu/element_processing.h"

namespace {

// Moves a pointer by k of its own elements; a null pointer (an array the
// family does not use) stays null.
template <class T>
T* advance(T* p, int64_t k) {
  return p == nullptr ? p : p + k;
}

}  // namespace

ElemProcessInitParam ElementProcessingRepacker::repackInitParam(ElemProcessInitParam param,
                                                                ElementType type, int start,
                                                                int count) const {
  const int64_t n = std::max(param.numElements, 0);
  // A slice that would run past the last element ends at it; a slice from
  // the end on (more element GPUs than elements) holds nothing.
  const int64_t first = std::clamp<int64_t>(start, 0, n);
  const int64_t taken = std::clamp<int64_t>(count, 0, n - first);
  const int64_t end = first + taken;
  const int64_t p = first * param.pointsPerElement;
  const int64_t w = inverseJacobianWidth(type);
  // History: the slice starts at its first element's first word U and holds
  // up to the next slice's first word, the last slice up to the family's
  // last used word L. An empty slice starts past L and holds nothing.
  int64_t historyMove = 0;
  int64_t historyLength = param.historyLength;
  if (param.historyStart != nullptr) {
    if (taken == 0) {
      historyMove = std::max(param.historyLength, 0);
      historyLength = 0;
    } else {
      const int64_t u = param.historyStart[first];
      historyMove = u - 1;
      historyLength = end == n ? param.historyLength - u + 1 : param.historyStart[end] - u;
    }
  }
  param.connectivity = advance(param.connectivity, first * param.nodesPerElement);
  param.dxiDyRef = advance(param.dxiDyRef, p * w);
  param.defGradInit = advance(param.defGradInit, 9 * p);
  param.volumeInit = advance(param.volumeInit, p);
  param.stretch = advance(param.stretch, 6 * p);
  param.stress = advance(param.stress, 6 * p);
  param.strain = advance(param.strain, 6 * p);
  param.sizeFactors = advance(param.sizeFactors, 4 * first);
  param.elementSize = advance(param.elementSize, first);
  param.elementStiffness = advance(param.elementStiffness, 6 * first);
  param.history = advance(param.history, historyMove);
  param.dampingData = advance(param.dampingData, 2 * first);
  param.dampingStress = advance(param.dampingStress, 6 * p);
  param.elementPart = advance(param.elementPart, first);
  param.historyStart = advance(param.historyStart, first);
  param.initialDefGradFlags = advance(param.initialDefGradFlags, first);
  param.restoredFlags = advance(param.restoredFlags, first);
  // Each slice starts from its own points' words of both halves.
  param.eosData = advance(param.eosData, p);
  param.numElements = static_cast<int32_t>(taken);
  param.historyLength = static_cast<int32_t>(historyLength);
  param.firstElement = static_cast<int32_t>(first);
  return param;
}

DefgradRuntimeParam ElementProcessingRepacker::repackDefgradParam(DefgradRuntimeParam param,
                                                                  ElementType type, int start,
                                                                  int pointsPerElement) const {
  const int64_t p = static_cast<int64_t>(start) * pointsPerElement;
  param.elementFail = advance(param.elementFail, start);
  param.elementSize = advance(param.elementSize, start);
  param.dxiDx = advance(param.dxiDx, p * inverseJacobianWidth(type));
  param.volume = advance(param.volume, p);
  param.strainIncrement = advance(param.strainIncrement, 6 * p);
  return param;
}

StressParam ElementProcessingRepacker::repackStressParam(StressParam param, ElementType, int start,
                                                         int pointsPerElement) const {
  const int64_t p = static_cast<int64_t>(start) * pointsPerElement;
  param.elementFail = advance(param.elementFail, start);
  param.stress = advance(param.stress, 6 * p);
  param.rotation = advance(param.rotation, 9 * p);
  param.elementStiffness = advance(param.elementStiffness, 6 * static_cast<int64_t>(start));
  // Each slice writes its own points' words of both halves (see StressParam).
  param.eosData = advance(param.eosData, p);
  param.damage = advance(param.damage, p);
  return param;
}

InternalForcesParam ElementProcessingRepacker::repackInternalForceParam(
    InternalForcesParam param, ElementType, int start, int pointsPerElement) const {
  const int64_t p = static_cast<int64_t>(start) * pointsPerElement;
  param.stress = advance(param.stress, 6 * p);
  param.strain = advance(param.strain, 6 * p);
  param.defGrad = advance(param.defGrad, 9 * p);
  param.rotation = advance(param.rotation, 9 * p);
  return param;
}
