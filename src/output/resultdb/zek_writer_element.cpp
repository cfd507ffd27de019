// Element records of the result database: identities, masses, volumes,
// connectivity, eroded elements, history scalars, derived scalars and
// tensors, with the per-part extremes of each frame's values.
#include <omp.h>

#include <cmath>
#include <cstring>

#include "globals.h"
#include "materials/stress_values.h"
#include "mesh_access.h"
#include "output/resultdb/slot_extremes.h"
#include "output/resultdb/zek_writer.h"

namespace {

constexpr int32_t kRecordElementId = 1005;
constexpr int32_t kRecordElementPart = 1006;
constexpr int32_t kRecordStructure = 1009;
constexpr int32_t kRecordErode = 1016;
constexpr int32_t kRecordMass = 1064;
constexpr int32_t kRecordVolume = 1065;
constexpr int32_t kEntityElements = 1;
constexpr int32_t kGroupSolidPart = 2;

// The ten user material types; setElementDataScalar gives each of them a block of 50 attribute
// numbers, counted from type 10.
bool is_user_material(int32_t t) {
  return t >= 10 && t <= 19;
}

// Parts are numbered from 1. A number outside 1 to the part count gives ID 0 and is not passed to
// part_i2u_, so elements without a valid part can be written too.
int32_t part_id_or_zero(int32_t part) {
  return part >= 1 && part <= ig(kPartCount) ? part_i2u_(part) : 0;
}

// User ID of slot s: the part's for slots below the part count, else 0.
int32_t slot_part_id(const FrameInfo& info, int32_t s) {
  // Slot s holds part s + 1, the inverse of the fold calls below, which use part - 1 as the slot.
  return s < info.partCount ? part_id_or_zero(s + 1) : 0;
}

// Values written per element.
int32_t written_points(const FrameInfo& info, int32_t flags) {
  // Reduced output keeps the leading points of each element, as the loops run from point 0. Only
  // the written layout shrinks: the stress and strain arrays are still stepped through by
  // pointCount.
  return (flags & kFlagReducedPoints) != 0 ? info.reducedPointCount : info.pointCount;
}

// Runs body(e) for e = 0 .. count-1 in parallel, each thread gathering into
// its own extremes, merged into `total` after.
template <class Body>
void for_elements(int32_t count, SlotExtremes& total, int32_t width, Body body) {
#pragma omp parallel
  {
    // One set of extremes per thread, so body can fold without a lock. The body must write only
    // the bytes of its own element, because other elements are handled at the same time.
    SlotExtremes mine(total.slots(), width);
#pragma omp for schedule(static)
    for (int32_t e = 0; e < count; ++e) body(e, mine);
#pragma omp critical(zek_element_extremes)
    // Every thread merges once, after its share of the loop; the critical section keeps two merges
    // from changing total together.
    total.merge(mine);
  }
}

// An int32 record of one value per element, in the buffer r.
template <class Value>
ZekRecord per_element(ZekRecord r, int32_t kind, const FrameInfo& info, Value value) {
  ZekWriter::pushBack(r, kind);
  ZekWriter::pushBack(r, info.frame);
  ZekWriter::pushBack(r, info.elementType);
  // A negative count is treated as zero, which leaves a record of just the three header words.
  const int32_t n = info.elementCount > 0 ? info.elementCount : 0;
  const size_t at = r.size();
  // The full size is set before the parallel loop, and the pointer is taken after it. Growing the
  // buffer later would move it and leave out dangling; with fixed places each thread fills its own
  // four bytes, so the order stays that of the elements.
  r.resize(at + 4 * static_cast<size_t>(n));
  uint8_t* out = r.data() + at;
#pragma omp parallel for schedule(static)
  for (int32_t e = 0; e < n; ++e) {
    const auto v = value(e);
    // The slots are four bytes wide, so value must return an int32 or a float; a lambda returning
    // double fails to compile here instead of spilling into the next slot.
    static_assert(sizeof v == 4);
    // Copied as bytes because the buffer is a byte array in which the values need not be aligned.
    std::memcpy(out + 4 * static_cast<size_t>(e), &v, 4);
  }
  return r;
}

void put_float(uint8_t* at, float v) {
  std::memcpy(at, &v, 4);
}

}  // namespace

int32_t ZekWriter::getCorrectElementTypeID(int32_t elementType) {
  return element_class_code(elementType);
}

void ZekWriter::setElementID(const FrameInfo& info) {
  const int32_t c = getCorrectElementTypeID(info.elementType);
  // Loops count elements from 0, the lookup takes numbers from 1, hence e + 1. The class code is
  // found once, outside the parallel loop.
  writeFile(per_element(newRecord(), kRecordElementId, info,
                        [c](int32_t e) { return element_i2u_(e + 1, c); }));
}

void ZekWriter::setElementPartID(const FrameInfo& info, const int32_t* parts) {
  writeFile(per_element(newRecord(), kRecordElementPart, info, [parts](int32_t e) {
    // Without a part array the record keeps its full length and holds zeros.
    return parts == nullptr ? 0 : part_id_or_zero(parts[e]);
  }));
}

void ZekWriter::setElementMass(const FrameInfo& info, const int32_t*) {
  const int32_t c = getCorrectElementTypeID(info.elementType);
  writeFile(per_element(newRecord(), kRecordMass, info,
                        [c](int32_t e) { return static_cast<float>(element_mass_(e + 1, c)); }));
}

void ZekWriter::setElementVolume(const FrameInfo& info, const int32_t*) {
  const int32_t c = getCorrectElementTypeID(info.elementType);
  writeFile(per_element(newRecord(), kRecordVolume, info,
                        [c](int32_t e) { return static_cast<float>(element_volume_(e + 1, c)); }));
}

void ZekWriter::setElementDataStructure(const FrameInfo& info, const int32_t* nodeMap,
                                        const int32_t* connectivity, int32_t remap) {
  ZekRecord r = head(kRecordStructure, info.frame, info.elementType);
  pushName(r, names_ != nullptr ? names_->Get(ResultName::kStructure) : "Structure");
  const int64_t per = info.nodesPerElement > 0 ? info.nodesPerElement : 0;
  // The product is formed in 64 bits, since elements times nodes can exceed the int32 range.
  // Negative counts give an empty list.
  const int64_t n = (info.elementCount > 0 ? info.elementCount : 0) * per;
  const int32_t nodes = ig(kNodeCount);
  // Shell connectivity is written unmapped even when remap is set.
  const bool map = remap != 0 && info.elementType != kTypeShell && nodeMap != nullptr;
  const size_t at = r.size();
  r.resize(at + 4 * static_cast<size_t>(n));
  uint8_t* out = r.data() + at;
#pragma omp parallel for schedule(static)
  for (int64_t k = 0; k < n; ++k) {
    int32_t node = connectivity == nullptr ? 0 : connectivity[k];
    // A zero in nodeMap means the node stands for itself. With nodeMap[6] = 3, node 7 is written
    // with the user ID of node 3.
    if (map && node >= 1 && node <= nodes && nodeMap[node - 1] != 0) node = nodeMap[node - 1];
    // The range is tested again after the mapping, because the replacement may differ from the
    // node checked above. Anything outside 1 to the node count is written as 0, so every element
    // keeps its fixed number of entries.
    const int32_t id = node >= 1 && node <= nodes ? node_i2u_(node) : 0;
    std::memcpy(out + 4 * k, &id, 4);
  }
  writeFile(std::move(r));
}

// Lists only elements whose failure flag is exactly 1; other nonzero flags are left out. The loop
// is serial because the record grows as hits are found, which also keeps the IDs in element order.
// The record is written even when nothing is listed.
void ZekWriter::setElementErode(const FrameInfo& info, const int32_t* failure) {
  ZekRecord r = head(kRecordErode, info.frame, info.elementType);
  const int32_t c = getCorrectElementTypeID(info.elementType);
  for (int32_t e = 0; failure != nullptr && e < info.elementCount; ++e)
    if (failure[e] == 1) pushBack(r, element_i2u_(e + 1, c));
  writeFile(std::move(r));
}

// ---- Scalars ----------------------------------------------------------------------

namespace {

std::vector<int32_t> part_slot_ids(const FrameInfo& info) {
  std::vector<int32_t> ids(static_cast<size_t>(info.slotCount > 0 ? info.slotCount : 0));
  // One ID per slot, in slot order, as foldSlots indexes this list by slot.
  for (int32_t s = 0; s < static_cast<int32_t>(ids.size()); ++s) ids[s] = slot_part_id(info, s);
  return ids;
}

}  // namespace

void ZekWriter::foldSlots(MinMaxLists& lists, SlotExtremes& extremes,
                          const std::vector<FoldEntry>& entries,
                          const std::vector<int32_t>& groupIds, int32_t entityKind,
                          int32_t groupKind) {
  // Up to version 2 the lists stay untouched, though the callers still write their records.
  if (version_ <= 2) return;
  // The lock covers both the growth of the lists and the additions, so writers sharing a list
  // cannot interleave. Callers must not hold it already.
  std::lock_guard guard(lock_);
  ensure_slots(lists, extremes.slots());
  for (int32_t s = 0; s < extremes.slots(); ++s)
    for (const FoldEntry& f : entries)
      addResultData(lists[static_cast<size_t>(s)],
                    MinMax{f.name, extremes.lo(s, f.column), extremes.hi(s, f.column), entityKind,
                           f.attribute, groupKind, groupIds[static_cast<size_t>(s)]});
}

void ZekWriter::setElementDataScalar(const FrameInfo& info, MinMaxLists& lists,
                                     const ElementObject& elements, const MaterialObject& materials,
                                     const char* name, HistoryAttribute attribute,
                                     bool userOutput) {
  ZekRecord r = head(kRecordElementScalar, info.frame, info.elementType);
  pushBack(r, int32_t{kScalarElement});
  pushName(r, name);
  const ElementArrays a = elements.resolve();
  const MaterialArrays m = materials.resolve();
  const int32_t n = written_points(info, flags_);
  const int32_t count = info.elementCount > 0 ? info.elementCount : 0;
  const size_t at = r.size();
  r.resize(at + 4 * static_cast<size_t>(n) * count);
  uint8_t* out = r.data() + at;
  // Damage is special in two ways: failed elements still count toward its extremes, and its low
  // extreme is not allowed below zero. A user variable with the same number gets neither
  // treatment.
  const bool damage = !userOutput && attribute == kContourDamage;
  SlotExtremes extremes(info.slotCount, 1);
  for_elements(count, extremes, 1, [&](int32_t e, SlotExtremes& mine) {
    // Zeros for the elements the record does not cover.
    std::memset(out + 4 * static_cast<size_t>(n) * e, 0, 4 * static_cast<size_t>(n));
    // Returning early leaves the zeros just written and adds nothing to the extremes, so those
    // zeros cannot distort a part's range.
    if (a.part == nullptr || a.historyStart == nullptr || a.history == nullptr) return;
    const int32_t part = a.part[e];
    const int32_t t = m.partType(part);
    const int32_t h = m.variablesPerPoint(t);
    const int64_t start = a.historyStart[e];
    const bool live = a.failure == nullptr || a.failure[e] == 0;
    uint8_t* values = out + 4 * static_cast<size_t>(n) * e;
    // User-output records read the user variables of user-material elements
    // only; contour records read the location table of every other type.
    int32_t k = -1;
    if (userOutput != is_user_material(t)) return;
    if (userOutput) {
      // Attributes are numbered in blocks of 50 per user type. Attribute 103 for type 12 gives 103
      // - 100 = 3, the fourth variable; for type 11 it gives 53, which is outside 0 to 49, so that
      // element stays zero.
      k = attribute - 50 * (t - 10);
      if (k < 0 || k > 49) return;
    } else if (ZekContour::getHistoryOffset(attribute, t) == -1) {
      return;
    }
    const int32_t d = m.damageModel(m.partMaterialIndex(part));
    for (int32_t j = 0; j < n; ++j) {
      // historyStart counts from 1, hence the - 1, and the points of an element lie h variables
      // apart. With start 101, k 3, h 8 and point 2 the index is 100 + 3 + 16 = 119.
      const float v = userOutput
                          ? static_cast<float>(a.history[start - 1 + k + int64_t{j} * h])
                          : ZekContour::getHistoryData(attribute, t, d, start, j, h, a.history);
      put_float(values + 4 * j, v);
      // A failed element's value is written to the record but, except for damage, kept out of the
      // part's range.
      if (live || damage) mine.fold(part - 1, 0, v);
    }
  });
  // With no active elements the extremes are set to zero rather than left at their starting
  // values.
  if (info.activeCount == 0) extremes.zero();
  for (int32_t s = 0; s < extremes.slots(); ++s) {
    // This must precede the next test. A range of -0.2 to -0.1 first becomes 0 to -0.1, is then
    // seen as inverted and ends as 0 to 0. Only the extremes change; the values in the record are
    // not clamped.
    if (damage && extremes.lo(s, 0) < 0.0f) extremes.lo(s, 0) = 0.0f;
    if (extremes.lo(s, 0) > extremes.hi(s, 0)) extremes.lo(s, 0) = extremes.hi(s, 0) = 0.0f;
  }
  foldSlots(lists, extremes, {{name, kGenericScalar, 0}}, part_slot_ids(info), kEntityElements,
            kGroupSolidPart);
  writeFile(std::move(r));
}

// Von Mises stress from components in the order xx, yy, zz, xy, yz, zx; mean must be a third of
// the first three. Each shear appears twice in the full tensor, hence the 2. Uniaxial 300 has mean
// 100 and deviators 200, -100, -100: the root of 1.5 * 60000 is 300.
float ZekWriter::calcEffectiveStress(float mean, const float* t) {
  const float d[3] = {t[0] - mean, t[1] - mean, t[2] - mean};
  double sum = 0.0;
  for (float x : d) sum += static_cast<double>(x) * x;
  double shear = 0.0;
  for (int k = 3; k < 6; ++k) shear += static_cast<double>(t[k]) * t[k];
  return static_cast<float>(std::sqrt(1.5 * (sum + 2.0 * shear)));
}

float ZekWriter::calcEffectiveStrainRate(float mean, const float* t) {
  const float d[3] = {t[0] - mean, t[1] - mean, t[2] - mean};
  double sum = 0.0;
  for (float x : d) sum += static_cast<double>(x) * x;
  double shear = 0.0;
  for (int k = 3; k < 6; ++k) shear += static_cast<double>(t[k]) * t[k];
  return static_cast<float>(std::sqrt(2.0 / 3.0 * (sum + 0.5 * shear)));
}

void ZekWriter::setElementDataScalarFromTensor(const FrameInfo& info, MinMaxLists& lists,
                                               const ElementObject& elements,
                                               const MaterialObject& materials, const char* name,
                                               TensorType tensor) {
  // Other tensor types produce neither a record nor extremes.
  if (tensor != kTensorStress && tensor != kTensorStrainRate) return;
  const ElementArrays a = elements.resolve();
  const double* source = tensor == kTensorStress ? a.stress : a.strainIncrement;
  if (source == nullptr && tensor == kTensorStrainRate && info.elementCount > 0)
    require_strain_increments(info.elementType, info.elementCount);
  // Without source data nothing is written at all, unlike the other element records, which would
  // carry zeros. The check comes before the record is begun.
  if (source == nullptr) return;
  const MaterialArrays m = materials.resolve();
  ZekRecord r = head(kRecordElementScalar, info.frame, info.elementType);
  pushBack(r, int32_t{kScalarElement});
  pushName(r, name);
  const int32_t n = written_points(info, flags_);
  const int64_t stride = info.pointCount;
  const int32_t count = info.elementCount > 0 ? info.elementCount : 0;
  const size_t at = r.size();
  r.resize(at + 4 * static_cast<size_t>(n) * count);
  uint8_t* out = r.data() + at;
  const float dt = info.timeStep;
  SlotExtremes extremes(info.slotCount, 1);
  for_elements(count, extremes, 1, [&](int32_t e, SlotExtremes& mine) {
    std::memset(out + 4 * static_cast<size_t>(n) * e, 0, 4 * static_cast<size_t>(n));
    const int32_t part = a.part == nullptr ? 0 : a.part[e];
    // Elements of material type 4 keep their zeros and do not enter the extremes;
    // setElementDataTensor treats them alike.
    if (m.partType(part) == 4) return;
    const bool live = a.failure == nullptr || a.failure[e] == 0;
    for (int32_t j = 0; j < n; ++j) {
      // Six components per point, with all points of an element stored together. For 8 points per
      // element, point 1 of element 2 starts at 6 * (1 + 16) = 102, even when fewer points are
      // written.
      const double* p = source + 6 * (j + stride * e);
      float t[6];
      for (int k = 0; k < 6; ++k) t[k] = static_cast<float>(p[k]);
      const float mean = (t[0] + t[1] + t[2]) / 3.0f;
      float v = 0.0f;
      if (tensor == kTensorStress)
        v = calcEffectiveStress(mean, t);
      else if (dt > 0.0f)
        v = calcEffectiveStrainRate(mean, t) / dt;
      put_float(out + 4 * (static_cast<size_t>(n) * e + j), v);
      if (live) mine.fold(part - 1, 0, v);
    }
  });
  if (info.activeCount == 0) extremes.zero();
  foldSlots(lists, extremes, {{name, kGenericScalar, 0}}, part_slot_ids(info), kEntityElements,
            kGroupSolidPart);
  writeFile(std::move(r));
}

// ---- Tensors ----------------------------------------------------------------------

void ZekWriter::matMul(int32_t point, int32_t pointsPerElement, int64_t element, float* out,
                       const double* tensor, const double* rotation, TensorType type) {
  // Number of the point over all elements. It steps by the stored points per element, not the
  // written ones, and also selects the point's rotation matrix.
  const int64_t q = point + static_cast<int64_t>(pointsPerElement) * element;
  // For back stress the caller has already moved the pointer to this point, as history is not laid
  // out in sixes; otherwise it is the start of the whole array.
  const double* tp = type == kTensorBackStress ? tensor : tensor + 6 * q;
  float t[6], r[9];
  bool nan = false;
  // Once a NaN is found the remaining components are not loaded, which is harmless because the
  // function returns before using them.
  for (int k = 0; k < 6; ++k) nan = nan || std::isnan(t[k] = static_cast<float>(tp[k]));
  if (rotation == nullptr) {
    // No rotation means the identity: indices 0, 4 and 8 are the diagonal.
    for (int k = 0; k < 9; ++k) r[k] = k % 4 == 0 ? 1.0f : 0.0f;
  } else {
    for (int k = 0; k < 9; ++k)
      nan = nan || std::isnan(r[k] = static_cast<float>(rotation[9 * q + k]));
  }
  // A NaN in the tensor or its rotation turns the whole point into zeros, and the caller folds
  // these into the extremes like any other value.
  if (nan) {
    for (int k = 0; k < 6; ++k) out[k] = 0.0f;
    return;
  }
  // Engineering shears are halved to tensor shears, since only a true tensor rotates by the
  // product below. They are not doubled again, so a stored 0.02 without rotation is written as
  // 0.01.
  if (type == kTensorStrain)
    for (int k = 3; k < 6; ++k) t[k] *= 0.5f;
  // M column by column; T symmetric.
  auto M = [&r](int i, int j) { return r[i + 3 * j]; };
  const float T[3][3] = {{t[0], t[3], t[5]}, {t[3], t[1], t[4]}, {t[5], t[4], t[2]}};
  // Entry i, j of M * T * transposed M. For a quarter turn about z, normals 10, 20, 30 become 20,
  // 10, 30.
  auto rtr = [&](int i, int j) {
    float s = 0.0f;
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) s += M(i, x) * T[x][y] * M(j, y);
    return s;
  };
  out[0] = rtr(0, 0);
  out[1] = rtr(1, 1);
  // A rotation keeps the trace, so zz is what remains of the sum: 60 - 20 - 10 = 30 in the example
  // above. This needs M to be orthonormal.
  out[2] = t[0] + t[1] + t[2] - out[0] - out[1];
  out[3] = rtr(0, 1);
  out[4] = rtr(1, 2);
  out[5] = rtr(2, 0);
}

void ZekWriter::setElementDataTensor(const FrameInfo& info, MinMaxLists& lists,
                                     const ElementObject& elements, const MaterialObject& materials,
                                     const char* name, TensorType tensor) {
  const ElementArrays a = elements.resolve();
  const MaterialArrays m = materials.resolve();
  ZekRecord r = head(kRecordElementTensor, info.frame, info.elementType);
  pushBack(r, static_cast<int32_t>(tensor));
  pushName(r, name);
  // Number of derived values per point. They take extremes columns 6 and up and are not stored in
  // the record, which holds six floats, 24 bytes, per point.
  const int32_t derived = tensor == kTensorStress ? 12 : tensor == kTensorStrain ? 2 : 0;
  const int32_t width = 6 + derived;
  const double* source = tensor == kTensorStress   ? a.stress
                         : tensor == kTensorStrain ? a.strain
                                                   : a.history;
  const int32_t n = written_points(info, flags_);
  const int32_t stride = info.pointCount;
  const int32_t count = info.elementCount > 0 ? info.elementCount : 0;
  const size_t at = r.size();
  r.resize(at + 24 * static_cast<size_t>(n) * count);
  uint8_t* out = r.data() + at;
  SlotExtremes extremes(info.slotCount, width);
  for_elements(count, extremes, width, [&](int32_t e, SlotExtremes& mine) {
    std::memset(out + 24 * static_cast<size_t>(n) * e, 0, 24 * static_cast<size_t>(n));
    if (source == nullptr || a.part == nullptr) return;
    const int32_t part = a.part[e];
    const int32_t t = m.partType(part);
    if (t == 4) return;
    int32_t b = 0, h = 0;
    int64_t start = 0;
    if (tensor == kTensorBackStress) {
      b = ZekContour::getHistoryOffset(kContourBackStress, t);
      if (b == -1 || a.historyStart == nullptr) return;
      h = m.variablesPerPoint(t);
      start = a.historyStart[e];
    }
    // Failed elements are written as zeros here, whereas the scalar records keep their values.
    if (a.failure != nullptr && a.failure[e] != 0) return;
    for (int32_t j = 0; j < n; ++j) {
      float group[6];
      const double* tp =
          tensor == kTensorBackStress ? source + start - 1 + b + int64_t{j} * h : source;
      // The rotation is looked up with the full point stride, so reduced output still pairs each
      // tensor with its own matrix.
      matMul(j, stride, e, group, tp, a.rotation, tensor);
      for (int k = 0; k < 6; ++k) mine.fold(part - 1, k, group[k]);
      float values[12];
      if (tensor == kTensorStress) stress_values_(group, values);
      if (tensor == kTensorStrain) strain_values_(group, values);
      for (int k = 0; k < derived; ++k) mine.fold(part - 1, 6 + k, values[k]);
      std::memcpy(out + 24 * (static_cast<size_t>(n) * e + j), group, 24);
    }
  });
  if (info.activeCount == 0) extremes.zero();
  const int32_t base = tensor == kTensorStress   ? kStressXX
                       : tensor == kTensorStrain ? kStrainXX
                                                 : kBackstressXX;
  std::vector<FoldEntry> entries;
  auto named = [this](int32_t attribute) {
    return names_ != nullptr ? names_->GetNameFromAttribute(attribute) : "";
  };
  for (int k = 0; k < 6; ++k) entries.push_back({named(base + k), base + k, k});
  for (int k = 0; k < derived; ++k) {
    // Relies on the attribute numbers running consecutively in the order of the derived values;
    // the component numbers above must follow xx, yy, zz, xy, yz, zx likewise.
    const int32_t attribute = tensor == kTensorStress ? kPressure + k : kVolumetricStrain + k;
    entries.push_back({named(attribute), attribute, 6 + k});
  }
  foldSlots(lists, extremes, entries, part_slot_ids(info), kEntityElements, kGroupSolidPart);
  writeFile(std::move(r));
}
