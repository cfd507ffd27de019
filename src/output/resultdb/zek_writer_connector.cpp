// Connector and material-direction records of the result database: the
// material directions, the springs and the rivets.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mesh_access.h"
#include "output/resultdb/zek_output.h"
#include "output/resultdb/zek_writer.h"
#include "util.h"

namespace {

constexpr int32_t kRecordSpring = 1026;
constexpr int32_t kRecordSpringFailed = 1027;
constexpr int32_t kRecordGlueLine = 1054;
constexpr int64_t kGlueLinePointWords = 20;
constexpr int32_t kRecordMatDir = 1056;
constexpr int32_t kRecordMatDirVector = 1057;
constexpr int32_t kRecordSprId = 1033;
constexpr int32_t kRecordSprRivet = 1034;
constexpr int32_t kRecordSprScalar = 1035;
constexpr int64_t kSprIntWords = 50;
constexpr int64_t kSprRealWords = 60;
// The extremes of a rivet's value: entity kind, attribute and group kind.
constexpr int32_t kSprEntityKind = 16, kSprAttribute = 53, kSprGroupKind = 6;

}  // namespace

void ZekWriter::setMatDir(int32_t frame, int32_t materialId, int32_t elementCount,
                          const int32_t* elementIds) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordMatDir);
  pushBack(r, frame);
  pushBack(r, materialId);
  pushBack(r, elementCount);
  pushBack(r, elementIds, elementCount);
  writeFile(std::move(r));
}

void ZekWriter::setMatDirVector(int32_t frame, int32_t materialId, int32_t directionsPerElement,
                                int64_t valueCount, const double* directions) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordMatDirVector);
  pushBack(r, frame);
  pushBack(r, materialId);
  pushBack(r, directionsPerElement);
  const size_t at = r.size();
  const int64_t n = directions == nullptr || valueCount < 0 ? 0 : valueCount;
  r.resize(at + 4 * static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    const float v = static_cast<float>(directions[k]);
    std::memcpy(r.data() + at + 4 * static_cast<size_t>(k), &v, 4);
  }
  writeFile(std::move(r));
}

// The user springs: per spring its ID and the user IDs of its two nodes.
void ZekWriter::setSpringConnector(int32_t frame, int32_t count, const int32_t* ids,
                                   const int32_t* firstNodes, const int32_t* secondNodes) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSpring);
  pushBack(r, frame);
  for (int32_t i = 0; i < count; ++i) {
    pushBack(r, ids[i]);
    pushBack(r, node_i2u_(firstNodes[i]));
    pushBack(r, node_i2u_(secondNodes[i]));
  }
  writeFile(std::move(r));
}
// The IDs of the failed user springs; no record when none has failed.
void ZekWriter::setSpringConnectorFailed(int32_t frame, int32_t count, const int32_t* ids,
                                         const int32_t* failed) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSpringFailed);
  pushBack(r, frame);
  int32_t listed = 0;
  for (int32_t i = 0; i < count; ++i)
    if (failed[i] != 0) {
      pushBack(r, ids[i]);
      ++listed;
    }
  if (listed != 0) writeFile(std::move(r));
}
// The rivet IDs (word 1 of every rivet's integer record).
void ZekWriter::setSprConnectorID(int32_t frame, int32_t count, const int32_t* idata) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSprId);
  pushBack(r, frame);
  for (int32_t i = 0; i < count; ++i) pushBack(r, idata[kSprIntWords * i]);
  writeFile(std::move(r));
}
// The drawn rivets: per rivet its real values 31 to 44 (the ends of the two
// segments and their radii) in single precision.
void ZekWriter::setSprConnectorRivet(int32_t frame, int32_t count, const double* rdata) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSprRivet);
  pushBack(r, frame);
  for (int32_t i = 0; i < count; ++i)
    for (int32_t w = 31; w <= 44; ++w)
      pushBack(r, static_cast<float>(rdata[kSprRealWords * i + w - 1]));
  writeFile(std::move(r));
}
// One real value of every rivet (index 0-based) with its name; every rivet
// is a slot of its own, whose extremes are its value.
void ZekWriter::setSprConnectorDataScalar(int32_t frame, MinMaxLists& lists, int32_t count,
                                          const SprConnectorObject& rivets, int32_t index,
                                          const char* name) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSprScalar);
  pushBack(r, frame);
  pushName(r, name);
  std::vector<float> lo(static_cast<size_t>(std::max(count, 0)), 1e20f);
  std::vector<float> hi(lo.size(), -1e20f);
  for (int32_t i = 0; i < count; ++i) {
    const float v = static_cast<float>(rivets.rdata[kSprRealWords * i + index]);
    lo[i] = std::min(lo[i], v);
    hi[i] = std::max(hi[i], v);
    pushBack(r, v);
  }
  writeFile(std::move(r));
  std::lock_guard guard(lock_);
  ensure_slots(lists, count);
  for (int32_t i = 0; i < count; ++i)
    addResultData(lists[static_cast<size_t>(i)],
                  MinMax{name, lo[i], hi[i], kSprEntityKind, kSprAttribute, kSprGroupKind,
                         rivets.idata[kSprIntWords * i]});
}
// One glue line: its ID, point count and closed flag, then per point its
// position and damage (point words 17-19 and 13) in single precision.
void ZekWriter::setGlueLineConnector(int32_t frame, int32_t lineId, int32_t pointCount,
                                     int32_t closed, const double* points) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordGlueLine);
  pushBack(r, frame);
  pushBack(r, lineId);
  const int32_t n = points == nullptr ? 0 : std::max(pointCount, 0);
  pushBack(r, n);
  pushBack(r, closed);
  for (int32_t p = 0; p < n; ++p) {
    const double* w = points + kGlueLinePointWords * static_cast<int64_t>(p);
    for (const int word : {17, 18, 19, 13}) {
      const float v = static_cast<float>(w[word - 1]);
      const size_t at = r.size();
      r.resize(at + 4);
      std::memcpy(r.data() + at, &v, 4);
    }
  }
  writeFile(std::move(r));
}
