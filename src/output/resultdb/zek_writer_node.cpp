// Node records of the result database: IDs, free nodes, scalars, vectors,
// released tied nodes, and the per-part extremes of node quantities over
// the elements of one class.
#include <omp.h>

#include <cmath>
#include <cstring>

#include "globals.h"
#include "mesh_access.h"
#include "output/resultdb/slot_extremes.h"
#include "output/resultdb/zek_writer.h"

namespace {

constexpr int32_t kRecordNodeId = 1004;
constexpr int32_t kRecordNodeVector = 1007;
constexpr int32_t kRecordNodeScalar = 1020;
constexpr int32_t kRecordReleasedTies = 1023;
constexpr int32_t kRecordReleasedInterfaces = 1024;
constexpr int32_t kRecordFreeNodes = 1032;
// Tie t starts at word 10 * t. The functions below read word 0 as the node, word 2 as the state
// and word 3 as the value listed in the interface record.
constexpr int32_t kTieWords = 10;
constexpr int32_t kTieReleased = 2;

// Node numbers start at 1; any number outside the model gives 0 instead of a lookup.
int32_t node_id_or_zero(int32_t node) {
  return node >= 1 && node <= ig(kNodeCount) ? node_i2u_(node) : 0;
}

std::vector<int32_t> part_slot_ids(const FrameInfo& info) {
  std::vector<int32_t> ids(static_cast<size_t>(info.slotCount > 0 ? info.slotCount : 0));
  // Slot s stands for part s + 1. Slots at or beyond the part count get ID 0 but keep their place,
  // because foldSlots reads this list by slot.
  for (int32_t s = 0; s < static_cast<int32_t>(ids.size()); ++s)
    ids[static_cast<size_t>(s)] =
        s < info.partCount && s + 1 <= ig(kPartCount) ? part_i2u_(s + 1) : 0;
  return ids;
}

// Runs body(e, extremes) over the elements of a class in parallel with
// per-thread extremes merged into total.
template <class Body>
void over_elements(int32_t count, SlotExtremes& total, int32_t width, Body body) {
#pragma omp parallel
  {
    // Each thread folds into its own copy, so a node shared by elements of different threads needs
    // no lock.
    SlotExtremes mine(total.slots(), width);
#pragma omp for schedule(static)
    for (int32_t e = 0; e < count; ++e) body(e, mine);
#pragma omp critical(zek_node_extremes)
    // Merging is serialized because all threads write to the same total.
    total.merge(mine);
  }
}

// Attribute of the x component and of the magnitude of a vector type (-1
// when it has no magnitude).
void vector_attributes(VectorType type, int32_t& first, int32_t& magnitude) {
  switch (type) {
    case kVectorCoordinate:
      first = kCoordinateX;
      // The caller tests for a negative number and then enters no magnitude.
      magnitude = -1;
      return;
    case kVectorVelocity:
      first = kVelocityX;
      magnitude = kVelocityMagnitude;
      return;
    case kVectorAcceleration:
      first = kAccelerationX;
      magnitude = kAccelerationMagnitude;
      return;
    case kVectorDisplacement:
    // Unlisted types are handled as displacement, so both outputs are set on every path.
    default:
      first = kDisplacementX;
      magnitude = kDisplacementMagnitude;
      return;
  }
}

}  // namespace

void ZekWriter::setNodeID(int32_t frame, int32_t nodeCount) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordNodeId);
  pushBack(r, frame);
  const int32_t n = nodeCount > 0 ? nodeCount : 0;
  const size_t at = r.size();
  // Sized before the loop so that threads can write their own entries in place. Entry i belongs to
  // node i + 1, and entries past the model's node count hold 0.
  r.resize(at + 4 * static_cast<size_t>(n));
  uint8_t* out = r.data() + at;
#pragma omp parallel for schedule(static)
  for (int32_t i = 0; i < n; ++i) {
    const int32_t id = node_id_or_zero(i + 1);
    std::memcpy(out + 4 * static_cast<size_t>(i), &id, 4);
  }
  writeFile(std::move(r));
}

void ZekWriter::setNodeFree(int32_t frame, int32_t nodeCount, const int32_t* flags) {
  if (nodeCount <= 0 || flags == nullptr) return;
  ZekRecord r = newRecord();
  pushBack(r, kRecordFreeNodes);
  pushBack(r, frame);
  bool listed = false;
  for (int32_t i = 0; i < nodeCount; ++i) {
    // Only a flag of exactly 1 marks a node for the list.
    if (flags[i] != 1) continue;
    pushBack(r, node_id_or_zero(i + 1));
    listed = true;
  }
  // The header alone is not worth a record: if no node was found, the buffer is dropped.
  if (listed) writeFile(std::move(r));
}

void ZekWriter::setNodeDataScalar(int32_t frame, int32_t nodeCount, const float* values,
                                  const char* name) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordNodeScalar);
  pushBack(r, frame);
  pushBack(r, int32_t{kScalarNode});
  pushName(r, name);
  pushBack(r, values, nodeCount);
  writeFile(std::move(r));
}

void ZekWriter::setNodeDataVector(int32_t frame, int32_t nodeCount, const double* values,
                                  const char* name, VectorType type) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordNodeVector);
  pushBack(r, frame);
  pushBack(r, static_cast<int32_t>(type));
  pushName(r, name);
  // Three components per node. The 64-bit factor prevents overflow, which an int32 product would
  // reach above 715827882 nodes.
  pushBack(r, values, 3LL * (nodeCount > 0 ? nodeCount : 0));
  writeFile(std::move(r));
}

void ZekWriter::setNodeMergeFailed(int32_t frame, int32_t tieCount, const int32_t* ties,
                                   const int32_t* nodeMask) {
  if (ties == nullptr) return;
  ZekRecord r = newRecord();
  pushBack(r, kRecordReleasedTies);
  pushBack(r, frame);
  bool listed = false;
  const int32_t nodes = ig(kNodeCount);
  for (int32_t t = 0; t < tieCount; ++t) {
    const int32_t* tie = ties + static_cast<int64_t>(kTieWords) * t;
    const int32_t node = tie[0];
    // Ties in any other state are skipped before their node is looked at.
    if (tie[2] != kTieReleased) continue;
    // The range is tested before the mask is read, so a bad node number cannot index outside it.
    // Such a node counts as unmasked and is listed as 0.
    const bool masked =
        nodeMask != nullptr && node >= 1 && node <= nodes && nodeMask[node - 1] != 0;
    if (masked) continue;
    // One entry per released tie, so a node with two released ties appears twice.
    pushBack(r, node_id_or_zero(node));
    listed = true;
  }
  if (listed) writeFile(std::move(r));
}

void ZekWriter::setNodeMergeFailedInterface(int32_t frame, int32_t tieCount, const int32_t* ties) {
  if (ties == nullptr) return;
  ZekRecord r = newRecord();
  pushBack(r, kRecordReleasedInterfaces);
  pushBack(r, frame);
  bool listed = false;
  for (int32_t t = 0; t < tieCount; ++t) {
    const int32_t* tie = ties + static_cast<int64_t>(kTieWords) * t;
    if (tie[2] != kTieReleased) continue;
    // Written as stored, without conversion to a user ID and without removing repeats. No node
    // mask applies here, so the number of entries can differ from that of setNodeMergeFailed.
    pushBack(r, tie[3]);
    listed = true;
  }
  if (listed) writeFile(std::move(r));
}

void ZekWriter::calculateNodeScalarMinMax(const FrameInfo& info, MinMaxLists& lists,
                                          const ElementObject& elements, const int32_t* nodeFlags,
                                          const float* values, const char* name,
                                          int32_t elementType, ScalarType) {
  // Nodes carry no part of their own, so the ranges are gathered through the elements. A node on
  // the border of two parts counts for both, and a node without an element counts for none.
  const ElementArrays a = elements.resolve();
  const int32_t nodes = ig(kNodeCount);
  const int32_t per = info.nodesPerElement;
  SlotExtremes extremes(info.slotCount, 1);
  over_elements(info.elementCount > 0 ? info.elementCount : 0, extremes, 1,
                [&](int32_t e, SlotExtremes& mine) {
                  if (a.connectivity == nullptr || a.part == nullptr || values == nullptr) return;
                  // Elements with failure flag 1 do not contribute, but their nodes still count
                  // through intact neighbours.
                  if (a.failure != nullptr && a.failure[e] == 1) return;
                  const int32_t slot = a.part[e] - 1;
                  for (int32_t k = 0; k < per; ++k) {
                    // The element's nodes lie together in the connectivity; with 8 per element,
                    // node 2 of element 3 is at 26. The index is formed in 64 bits because the
                    // product can be large.
                    const int32_t n = a.connectivity[static_cast<int64_t>(per) * e + k];
                    if (n < 1 || n > nodes) continue;
                    // Nodes flagged 1 are left out of the range, the same flag value that
                    // setNodeFree lists.
                    if (nodeFlags != nullptr && nodeFlags[n - 1] == 1) continue;
                    mine.fold(slot, 0, values[n - 1]);
                  }
                });
  // With no active elements zeros replace the untouched starting values before the lists are
  // filled.
  if (info.activeCount == 0) extremes.zero();
  foldSlots(lists, extremes, {{name, kGenericNodeScalar, 0}}, part_slot_ids(info), 1,
            elementType == kTypeShell ? 1 : 2);
}

void ZekWriter::calculateNodeVectorMinMax(const FrameInfo& info, MinMaxLists& lists,
                                          const ElementObject& elements, const int32_t* nodeFlags,
                                          const double* values, const double* reference,
                                          int32_t elementType, VectorType type) {
  const ElementArrays a = elements.resolve();
  const int32_t nodes = ig(kNodeCount);
  const int32_t per = info.nodesPerElement;
  // Columns 0 to 2 hold the x, y and z components and column 3 the magnitude; the entries built at
  // the end must use the same columns.
  SlotExtremes extremes(info.slotCount, 4);
  over_elements(info.elementCount > 0 ? info.elementCount : 0, extremes, 4,
                [&](int32_t e, SlotExtremes& mine) {
                  if (a.connectivity == nullptr || a.part == nullptr || values == nullptr) return;
                  const int32_t slot = a.part[e] - 1;
                  for (int32_t k = 0; k < per; ++k) {
                    const int32_t n = a.connectivity[static_cast<int64_t>(per) * e + k];
                    if (n < 1 || n > nodes) continue;
                    if (nodeFlags != nullptr && nodeFlags[n - 1] == 1) continue;
                    float d[3];
                    double square = 0.0;
                    for (int i = 0; i < 3; ++i) {
                      const float v = static_cast<float>(values[3LL * (n - 1) + i]);
                      // Without a reference the values themselves are used; with one, the
                      // difference from it, such as current minus initial positions.
                      const float ref = reference == nullptr
                                            ? 0.0f
                                            : static_cast<float>(reference[3LL * (n - 1) + i]);
                      d[i] = v - ref;
                      square += static_cast<double>(d[i] * d[i]);
                      mine.fold(slot, i, d[i]);
                    }
                    // The magnitude is folded per node, because its extremes cannot be derived
                    // from those of the components. Components 3, 4 and 12 give 13.
                    mine.fold(slot, 3, static_cast<float>(std::sqrt(square)));
                  }
                });
  int32_t first = 0, magnitude = 0;
  vector_attributes(type, first, magnitude);
  std::vector<FoldEntry> entries;
  auto named = [this](int32_t attribute) {
    return names_ != nullptr ? names_->GetNameFromAttribute(attribute) : "";
  };
  // Coordinates skip this entry, although column 3 was filled for them as well.
  if (magnitude >= 0) entries.push_back({named(magnitude), magnitude, 3});
  // The y and z attributes must directly follow that of x in the numbering.
  for (int i = 0; i < 3; ++i) entries.push_back({named(first + i), first + i, i});
  foldSlots(lists, extremes, entries, part_slot_ids(info), 1, elementType == kTypeShell ? 1 : 2);
}
