// SPH records of the result database: particle IDs, parts, eroded
// particles, scalars and vectors in ascending particle-ID order, with the
// per-part extremes of the live particles.
#include <cmath>
#include <cstring>

#include "globals.h"
#include "mesh_access.h"
#include "output/resultdb/slot_extremes.h"
#include "output/resultdb/zek_writer.h"

namespace {

// Walks the output positions p and finds the particle's index in the data arrays through order,
// where a null order means p itself. All records share these positions, so a value at p belongs to
// the part written at p, and an eroded particle is named by its p. The data members also fold the
// live particles into a SlotExtremes by part slot and let foldSlots carry the result into the
// caller's lists. A status of 0 means live.
constexpr int32_t kRecordSphId = 1011;
constexpr int32_t kRecordSphPart = 1012;
constexpr int32_t kRecordSphVector = 1013;
constexpr int32_t kRecordSphScalar = 1014;
constexpr int32_t kRecordSphEroded = 1018;
constexpr int32_t kEntitySph = 4;
constexpr int32_t kGroupSphPart = 4;

// Returns one ID per slot. Slots from partCount upward, and all slots when partIds is null, keep
// 0; a negative slot count gives an empty list.
std::vector<int32_t> sph_slot_ids(const FrameParticleInfo& info, const int32_t* partIds) {
  std::vector<int32_t> ids(static_cast<size_t>(info.slotCount > 0 ? info.slotCount : 0), 0);
  for (int32_t s = 0; s < static_cast<int32_t>(ids.size()); ++s)
    if (s < info.partCount && partIds != nullptr) ids[static_cast<size_t>(s)] = partIds[s];
  return ids;
}

// Treats a negative count as no particles.
int32_t particles(const FrameParticleInfo& info) {
  return info.particleCount > 0 ? info.particleCount : 0;
}

}  // namespace

// Writes the positions themselves, counted from 0: three particles give 0, 1, 2.
void ZekWriter::setSphIDInfo(const FrameParticleInfo& info, const int32_t*) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSphId);
  pushBack(r, info.frame);
  for (int32_t p = 0; p < particles(info); ++p) pushBack(r, p);
  writeFile(std::move(r));
}

void ZekWriter::setSphPartIDInfo(const FrameParticleInfo& info, const int32_t* order,
                                 const int32_t* parts) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSphPart);
  pushBack(r, info.frame);
  const int32_t count = ig(kPartCount);
  // Position p names the part of the particle whose values every SPH data
  // record writes at p.
  for (int32_t p = 0; p < particles(info); ++p) {
    const int32_t i = order == nullptr ? p : order[p];
    const int32_t part = parts == nullptr ? 0 : parts[i];
    // The range check comes before the conversion, so part_i2u_ is called just for numbers from 1
    // to the part count; other particles get 0.
    pushBack(r, part >= 1 && part <= count ? part_i2u_(part) : 0);
  }
  writeFile(std::move(r));
}

// Same record with a single status array.
void ZekWriter::setSphErodeInfo(const FrameParticleInfo& info, const int32_t* order,
                                const int32_t* status) {
  setSphErodeSpecialInfo(info, order, status, nullptr);
}

// Lists the positions of the particles that either array marks with a positive value. With order =
// {2, 0, 1} and status = {0, 0, 1}, position 0 refers to particle 2, so the record lists 0.
void ZekWriter::setSphErodeSpecialInfo(const FrameParticleInfo& info, const int32_t* order,
                                       const int32_t* status, const int32_t* second) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSphEroded);
  pushBack(r, info.frame);
  for (int32_t p = 0; p < particles(info); ++p) {
    const int32_t i = order == nullptr ? p : order[p];
    const bool gone = (status != nullptr && status[i] > 0) || (second != nullptr && second[i] > 0);
    if (gone) pushBack(r, p);
  }
  writeFile(std::move(r));
}

// Writes a value for every particle, eroded or not, because skipping one would shift all later
// positions. Null values are written as 0.
void ZekWriter::setSphDataScalar(const FrameParticleInfo& info, MinMaxLists& lists,
                                 const int32_t* order, const int32_t* status,
                                 const int32_t* partSlot, const int32_t* partIds,
                                 const float* values, const char* name, ScalarType type) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSphScalar);
  pushBack(r, info.frame);
  pushBack(r, static_cast<int32_t>(type));
  pushName(r, name);
  // Damage is recognised by the text in the name, and the match is case-sensitive.
  const bool damage = name != nullptr && std::strstr(name, "Damage") != nullptr;
  SlotExtremes extremes(info.slotCount, 1);
  bool live_any = false;
  for (int32_t p = 0; p < particles(info); ++p) {
    const int32_t i = order == nullptr ? p : order[p];
    float v = values == nullptr ? 0.0f : values[i];
    const bool live = status == nullptr || status[i] == 0;
    if (live) {
      // Limited before both the fold and the write, so the record and the extremes agree: a live
      // 1.3 becomes 1.0 in both. The value of a particle that is not live is written as it stands.
      if (damage && v > 1.0f) v = 1.0f;
      if (partSlot != nullptr) extremes.fold(partSlot[i], 0, v);
      live_any = true;
    }
    pushBack(r, v);
  }
  // Without a live particle nothing was folded, so the extremes are set to zero before foldSlots
  // reads them.
  if (!live_any) extremes.zero();
  writeFile(std::move(r));
  foldSlots(lists, extremes, {{name, kGenericScalar, 0}}, sph_slot_ids(info, partIds), kEntitySph,
            kGroupSphPart);
}

// The record gets the values as passed in, four floats apart, while the extremes are taken of the
// difference from reference. For x = 5 with a reference of 4, the record holds 5 and the fold sees
// 1.
void ZekWriter::setSphDataVector(const FrameParticleInfo& info, MinMaxLists& lists,
                                 const int32_t* order, const int32_t* status,
                                 const int32_t* partSlot, const int32_t* partIds,
                                 const float* values, const float* reference, const char* name,
                                 VectorType type) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSphVector);
  pushBack(r, info.frame);
  pushBack(r, static_cast<int32_t>(type));
  pushName(r, name);
  SlotExtremes extremes(info.slotCount, 4);
  bool live_any = false;
  for (int32_t p = 0; p < particles(info); ++p) {
    const int32_t i = order == nullptr ? p : order[p];
    const float* v = values == nullptr ? nullptr : values + 4LL * i;
    for (int k = 0; k < 3; ++k) pushBack(r, v == nullptr ? 0.0f : v[k]);
    // The components are already in the record at this point, so skipping here affects the
    // extremes alone. Any non-zero status counts as not live, a negative one included.
    if (status != nullptr && status[i] != 0) continue;
    live_any = true;
    if (v == nullptr || partSlot == nullptr) continue;
    double square = 0.0;
    for (int k = 0; k < 3; ++k) {
      const float d = v[k] - (reference == nullptr ? 0.0f : reference[4LL * i + k]);
      square += static_cast<double>(d * d);
      extremes.fold(partSlot[i], k, d);
    }
    // Quantity 3 is the length of the difference vector, folded per particle because it cannot be
    // derived from the component extremes.
    extremes.fold(partSlot[i], 3, static_cast<float>(std::sqrt(square)));
  }
  if (!live_any) extremes.zero();
  // A type other than velocity or displacement is reported as coordinates, which have no magnitude
  // entry.
  const int32_t first = type == kVectorVelocity       ? kVelocityX
                        : type == kVectorDisplacement ? kDisplacementX
                                                      : kCoordinateX;
  auto named = [this](int32_t attribute) {
    return names_ != nullptr ? names_->GetNameFromAttribute(attribute) : "";
  };
  // The last member of an entry is the quantity number used in fold: 0 to 2 for the components, 3
  // for the magnitude.
  std::vector<FoldEntry> entries;
  for (int k = 0; k < 3; ++k) entries.push_back({named(first + k), first + k, k});
  if (type == kVectorVelocity || type == kVectorDisplacement)
    entries.push_back({named(first + 3), first + 3, 3});
  foldSlots(lists, extremes, entries, sph_slot_ids(info, partIds), kEntitySph, kGroupSphPart);
  // The displacement call only gathers extremes: the coordinates went out
  // with their own record.
  if (type != kVectorDisplacement) writeFile(std::move(r));
}
