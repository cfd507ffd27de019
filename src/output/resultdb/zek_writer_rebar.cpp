// Rebar records of the result database: the bars (1029), their failure
// flags (1030), one scalar of every bar (1031), and the extremes of the
// scalars and of the bar nodes' vectors per rebar part.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "mesh_access.h"
#include "output/resultdb/zek_output.h"
#include "output/resultdb/zek_writer.h"

namespace {

// Reads bars from two tables of 100 words per bar, integers in itruss and reals in rtruss. The
// three records list the bars in table order, so the failure flags and scalars carry no bar ID and
// are matched to the bars by position. The two extremes members first reduce the values into local
// arrays indexed by part slot, then add one set of entries per slot to the lists, after
// ensure_slots has been called for them.
constexpr int64_t kWords = 100;
// Field numbers count from 1, as word() expects; the part field holds a slot number that also
// counts from 1.
constexpr int kTrussPart = 6, kTrussNode1 = 7, kTrussNode2 = 8, kTrussFailed = 9, kTrussPartId = 10;
constexpr int32_t kRecordRebar = 1029, kRecordRebarFailed = 1030, kRecordRebarScalar = 1031;
constexpr int32_t kRebarEntityKind = 8, kRebarScalarAttribute = 53, kRebarGroupKind = 5;

// For bar e = 2 and field 7 this reads index 206. The 64-bit kWords makes the whole index 64-bit.
int32_t word(const int32_t* itruss, int32_t e, int f) {
  return itruss[kWords * e + f - 1];
}

// Attributes of the x component and of the magnitude (-1: none).
void rebar_vector_attributes(VectorType type, int32_t& first, int32_t& magnitude) {
  switch (type) {
    case kVectorCoordinate:
      first = 18, magnitude = -1;
      return;
    case kVectorVelocity:
      first = 25, magnitude = 28;
      return;
    case kVectorAcceleration:
      first = 29, magnitude = 32;
      return;
    // A type not named above is reported with the displacement attributes.
    case kVectorDisplacement:
    default:
      first = 21, magnitude = 24;
      return;
  }
}

}  // namespace

// Writes three words per bar: the part ID as the table holds it and both end nodes, converted by
// node_i2u_.
void ZekWriter::setRebar(int32_t frame, int32_t count, const int32_t* itruss, const double*) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordRebar);
  pushBack(r, frame);
  for (int32_t e = 0; e < count; ++e) {
    pushBack(r, word(itruss, e, kTrussPartId));
    pushBack(r, node_i2u_(word(itruss, e, kTrussNode1)));
    pushBack(r, node_i2u_(word(itruss, e, kTrussNode2)));
  }
  writeFile(std::move(r));
}

// Reduces the failure word to a flag: a positive value gives 1, zero or a negative value gives 0.
void ZekWriter::setRebarFailed(int32_t frame, int32_t count, const int32_t* itruss) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordRebarFailed);
  pushBack(r, frame);
  for (int32_t e = 0; e < count; ++e) pushBack(r, word(itruss, e, kTrussFailed) > 0 ? 1 : 0);
  writeFile(std::move(r));
}

// The column counts from 0, unlike the field numbers of word(): column 4 of bar 1 is index 104.
void ZekWriter::setRebarDataScalar(int32_t frame, MinMaxLists& lists, int32_t partCount,
                                   const RebarObject& rebar, int32_t column, const char* name) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordRebarScalar);
  pushBack(r, frame);
  pushName(r, name);
  // A negative part count would turn into a huge size in the cast, so it is raised to 0 first.
  const size_t slots = static_cast<size_t>(std::max(partCount, 0));
  std::vector<float> lo(slots, 1e20f), hi(slots, -1e20f);
  for (int32_t e = 0; e < rebar.count; ++e) {
    const float v = static_cast<float>(rebar.rtruss[kWords * e + column]);
    pushBack(r, v);
    const int32_t slot = word(rebar.itruss, e, kTrussPart) - 1;
    // A bar outside the slots is left out of the extremes only; its value is already in the
    // record, which keeps the later positions right.
    if (slot < 0 || slot >= partCount) continue;
    lo[slot] = std::min(lo[slot], v);
    hi[slot] = std::max(hi[slot], v);
  }
  writeFile(std::move(r));
  // The lock covers just the update of the lists; the reduction above works on local arrays.
  std::lock_guard guard(lock_);
  ensure_slots(lists, partCount);
  for (int32_t k = 0; k < partCount; ++k)
    addResultData(
        lists[static_cast<size_t>(k)],
        MinMax{name, lo[k], hi[k], kRebarEntityKind, kRebarScalarAttribute, kRebarGroupKind,
               k < static_cast<int32_t>(rebar.partIds.size()) ? rebar.partIds[k] : 0});
}

// Visits both end nodes of each bar, so a node shared by two bars is folded twice, which cannot
// change a minimum or maximum. With a reference the difference is folded: 5.0 against 4.5 counts
// as 0.5.
void ZekWriter::setRebarVectortMinMax(int32_t, MinMaxLists& lists, int32_t partCount,
                                      const RebarObject& rebar, const int32_t* nodeFlags,
                                      const double* values, const double* reference,
                                      VectorType type) {
  const size_t slots = static_cast<size_t>(std::max(partCount, 0));
  std::vector<float> lo[4], hi[4];
  for (int i = 0; i < 4; ++i) lo[i].assign(slots, 1e20f), hi[i].assign(slots, -1e20f);
  for (int32_t e = 0; e < rebar.count && values != nullptr; ++e) {
    const int32_t slot = word(rebar.itruss, e, kTrussPart) - 1;
    if (slot < 0 || slot >= partCount) continue;
    for (int f : {kTrussNode1, kTrussNode2}) {
      const int32_t n = word(rebar.itruss, e, f);
      // Node numbers count from 1, so a smaller one names no node; a node flagged 1 is left out.
      if (n < 1 || (nodeFlags != nullptr && nodeFlags[n - 1] == 1)) continue;
      float d[4];
      double square = 0.0;
      for (int i = 0; i < 3; ++i) {
        // Both operands are narrowed to float before the subtraction, so the difference is that of
        // the single-precision values.
        const float v = static_cast<float>(values[3LL * (n - 1) + i]);
        const float ref =
            reference == nullptr ? 0.0f : static_cast<float>(reference[3LL * (n - 1) + i]);
        d[i] = v - ref;
        square += static_cast<double>(d[i] * d[i]);
      }
      // The magnitude needs extremes of its own, because the largest x, y and z may come from
      // different nodes.
      d[3] = static_cast<float>(std::sqrt(square));
      for (int i = 0; i < 4; ++i) {
        lo[i][slot] = std::min(lo[i][slot], d[i]);
        hi[i][slot] = std::max(hi[i][slot], d[i]);
      }
    }
  }
  int32_t first = 0, magnitude = 0;
  rebar_vector_attributes(type, first, magnitude);
  auto named = [this](int32_t attribute) {
    return names_ != nullptr ? names_->GetNameFromAttribute(attribute) : "";
  };
  ensure_slots(lists, partCount);
  for (int32_t k = 0; k < partCount; ++k) {
    // A slot beyond the end of partIds gets part ID 0.
    const int32_t id = k < static_cast<int32_t>(rebar.partIds.size()) ? rebar.partIds[k] : 0;
    for (int i = 0; i < 3; ++i)
      addResultData(lists[static_cast<size_t>(k)],
                    MinMax{named(first + i), lo[i][k], hi[i][k], kRebarEntityKind, first + i,
                           kRebarGroupKind, id});
    // Coordinates come with -1 here and add three entries instead of four.
    if (magnitude >= 0)
      addResultData(lists[static_cast<size_t>(k)],
                    MinMax{named(magnitude), lo[3][k], hi[3][k], kRebarEntityKind, magnitude,
                           kRebarGroupKind, id});
  }
}
