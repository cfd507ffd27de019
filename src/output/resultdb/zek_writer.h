// The record writer of the result database: the file header, the framing of
// records (optionally with LZMA-compressed bodies), the min/max lists and the
// element and node records. Every failure ends the run with exit code 1
// through the orderly stop; nothing is thrown out of the writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "output/resultdb/Lzma.h"
#include "output/resultdb/zek_attribute_names.h"
#include "output/resultdb/zek_contour.h"
#include "output/resultdb/zek_input_records.h"
#include "output/resultdb/zek_record_queue.h"

inline constexpr int kNameField = 40;
inline constexpr int32_t kFormatVersion = 4;
inline constexpr int32_t kHeaderSize = 20;
inline constexpr int32_t kFlagCompressed = 1;
inline constexpr int32_t kFlagReducedPoints = 2;

// One extreme pair of one result for one slot.
struct MinMax {
  const char* name = "";
  float min = 0.0f;
  float max = 0.0f;
  int32_t entityKind = 0;
  int32_t attribute = 0;
  int32_t groupKind = 0;
  int32_t groupId = 0;
};
using MinMaxLists = std::vector<std::vector<MinMax>>;

// The context of one element class in one frame.
struct FrameInfo {
  int32_t frame = 0;
  int32_t partCount = 0;
  int32_t slotCount = 0;
  int32_t elementCount = 0;
  int32_t activeCount = 0;
  int32_t pointCount = 0;
  int32_t reducedPointCount = 0;
  int32_t nodesPerElement = 0;
  int32_t elementType = 0;
  float time = 0.0f;
  float timeStep = 0.0f;
};

// The context of the SPH records of one frame.
struct FrameParticleInfo {
  int32_t frame = 0;
  int32_t particleCount = 0;
  int32_t extraCount = 0;
  int32_t partCount = 0;
  int32_t slotCount = 0;
};

enum VectorType : int32_t {
  kVectorCoordinate = 2000,
  kVectorVelocity = 2001,
  kVectorAcceleration = 2002,
  kVectorDisplacement = 2003,
};
enum ScalarType : int32_t {
  kScalarSphFreeSurface = 3046,
  kScalarSphMass = 3047,
  kScalarSph = 3997,
  kScalarNode = 3998,
  kScalarElement = 3999,
};

class SlotExtremes;
struct RebarObject;
struct SprConnectorObject;

// One quantity of a fold: its name, attribute and column in the extremes.
struct FoldEntry {
  const char* name;
  int32_t attribute;
  int32_t column;
};

class ZekWriter {
 public:
  ZekWriter(int32_t version, int32_t flags, int32_t benchmark, ZekAttributeNames* names);
  ~ZekWriter();
  ZekWriter(const ZekWriter&) = delete;
  ZekWriter& operator=(const ZekWriter&) = delete;

  // ---- Files and framing ----
  // A new file (append false) is written under the temporary name
  // path + ".tmp" and renamed to path when closed whole. An append (append
  // true) gathers the records in memory and adds them to the file in one
  // checked write when closed. A failed write or close removes the
  // temporary file and stops the run.
  void openFile(const char* path, bool append);
  void closeFile();
  // Cuts a torn last record (a length word past the end of the file, or a
  // length word cut short) from a main file; true when something was cut.
  // Benchmark files, whose length words are 1, are left as they are.
  static bool cutTornRecord(const char* path, bool benchmark);
  // Removes the frame and min/max records of the frames for which drop(frame)
  // is true from a whole main file; true when something was removed.
  // Benchmark files are left as they are.
  static bool dropFrames(const char* path, bool benchmark,
                         const std::function<bool(int32_t)>& drop);
  static std::string temporaryName(const std::string& path) { return path + ".tmp"; }
  // From here to closeFile the records of the open new file are queued:
  // compressed by several threads and written by one thread, in the order
  // they were queued, while the next records are packed. Nothing changes
  // with one thread, for an append, or without an open file. A failure of
  // a queued record stops the run at the next record or at closeFile.
  void queueRecords();
  // Closes the open new file once the writer thread has written its queued
  // records, while the caller goes on. The records of the append opened
  // next (the frame and min/max records of the main file) follow it in the
  // background when that file is closed, so the main file lists a frame
  // only after its file is whole. settle() waits for both and stops the run
  // on the first failure of either, with the error closeFile gives. Without
  // a queue it is closeFile.
  void parkFile();
  // Waits for a parked file and the append behind it; stops the run on a
  // failure of either. A new file opened next settles first.
  void settle();
  void setHeader();
  void writeFile(const ZekRecord& record);
  // As writeFile; the buffer goes back to the writer for the next record.
  void writeFile(ZekRecord&& record);
  // An empty record whose buffer is reused from earlier records.
  ZekRecord newRecord() { return queue_.take(); }
  // The length word of a record of n bytes stored plain or with a block of
  // m bytes; false when it does not fit in 32 bits.
  static bool lengthWord(uint64_t bytes, bool compressed, uint32_t& word);

  // ---- Serialisation ----
  static void pushBack(ZekRecord& r, int32_t value);
  static void pushBack(ZekRecord& r, float value);
  static void pushBack(ZekRecord& r, double value);
  static void pushBack(ZekRecord& r, uint8_t value);
  static void pushBack(ZekRecord& r, const int32_t* values, int64_t n);
  static void pushBack(ZekRecord& r, const float* values, int64_t n);
  static void pushBack(ZekRecord& r, const double* values, int64_t n);
  static void pushBack(ZekRecord& r, const char* text, int64_t n);
  static void pushBack(ZekRecord& r, const unsigned char* bytes, int64_t n);
  // A 40-byte name field: the text, cut at 40, zero-filled.
  static void pushName(ZekRecord& r, const char* name);
  static std::vector<float> allocArray(int32_t n, float value);

  // ---- Frame, meta and min/max records ----
  void setFrame(int32_t frame, float time);
  void setMeta(int32_t word, int32_t rows, const unsigned char* labels,
               const unsigned char* values);
  static void addResultData(std::vector<MinMax>& list, const MinMax& entry);
  static bool compareResultData(const MinMax& a, const MinMax& b);
  static void sortMinMax(std::vector<MinMax>& list, int32_t slotCount);
  void setDataMinMax(int32_t frame, int32_t slotCount, const std::vector<MinMax>& list);

  // ---- Element records ----
  // setElementDataScalar reads contours of the location table; with
  // userOutput it reads user variable attribute - 50 (t - 10) of the
  // user-material elements (types 10-19) instead. Each writes zeros for
  // the elements of the other kind.
  static int32_t getCorrectElementTypeID(int32_t elementType);
  void setElementID(const FrameInfo& info);
  void setElementPartID(const FrameInfo& info, const int32_t* parts);
  void setElementDataStructure(const FrameInfo& info, const int32_t* nodeMap,
                               const int32_t* connectivity, int32_t remap);
  void setElementMass(const FrameInfo& info, const int32_t* unused = nullptr);
  void setElementVolume(const FrameInfo& info, const int32_t* unused = nullptr);
  void setElementErode(const FrameInfo& info, const int32_t* failure);
  void setElementDataScalar(const FrameInfo& info, MinMaxLists& lists,
                            const ElementObject& elements, const MaterialObject& materials,
                            const char* name, HistoryAttribute attribute, bool userOutput = false);
  void setElementDataScalarFromTensor(const FrameInfo& info, MinMaxLists& lists,
                                      const ElementObject& elements,
                                      const MaterialObject& materials, const char* name,
                                      TensorType tensor);
  void setElementDataTensor(const FrameInfo& info, MinMaxLists& lists,
                            const ElementObject& elements, const MaterialObject& materials,
                            const char* name, TensorType tensor);
  // Rotated components of one integration point (strain shears halved);
  // six zeros when a value is NaN.
  static void matMul(int32_t point, int32_t pointsPerElement, int64_t element, float* out,
                     const double* tensor, const double* rotation, TensorType type);
  static float calcEffectiveStress(float mean, const float* values);
  static float calcEffectiveStrainRate(float mean, const float* values);

  // ---- Node records ----
  void setNodeID(int32_t frame, int32_t nodeCount);
  void setNodeFree(int32_t frame, int32_t nodeCount, const int32_t* flags);
  void setNodeDataScalar(int32_t frame, int32_t nodeCount, const float* values, const char* name);
  void setNodeDataVector(int32_t frame, int32_t nodeCount, const double* values, const char* name,
                         VectorType type);
  void setNodeMergeFailed(int32_t frame, int32_t tieCount, const int32_t* ties,
                          const int32_t* nodeMask);
  void setNodeMergeFailedInterface(int32_t frame, int32_t tieCount, const int32_t* ties);
  void calculateNodeScalarMinMax(const FrameInfo& info, MinMaxLists& lists,
                                 const ElementObject& elements, const int32_t* nodeFlags,
                                 const float* values, const char* name, int32_t elementType,
                                 ScalarType type);
  void calculateNodeVectorMinMax(const FrameInfo& info, MinMaxLists& lists,
                                 const ElementObject& elements, const int32_t* nodeFlags,
                                 const double* values, const double* reference, int32_t elementType,
                                 VectorType type);

  // ---- SPH records ----
  void setSphIDInfo(const FrameParticleInfo& info, const int32_t* unused = nullptr);
  void setSphPartIDInfo(const FrameParticleInfo& info, const int32_t* order, const int32_t* parts);
  void setSphErodeInfo(const FrameParticleInfo& info, const int32_t* order, const int32_t* status);
  void setSphErodeSpecialInfo(const FrameParticleInfo& info, const int32_t* order,
                              const int32_t* status, const int32_t* second);
  void setSphDataScalar(const FrameParticleInfo& info, MinMaxLists& lists, const int32_t* order,
                        const int32_t* status, const int32_t* partSlot, const int32_t* partIds,
                        const float* values, const char* name, ScalarType type);
  void setSphDataVector(const FrameParticleInfo& info, MinMaxLists& lists, const int32_t* order,
                        const int32_t* status, const int32_t* partSlot, const int32_t* partIds,
                        const float* values, const float* reference, const char* name,
                        VectorType type);

  // ---- Material directions ----
  void setMatDir(int32_t frame, int32_t materialId, int32_t elementCount,
                 const int32_t* elementIds);
  void setMatDirVector(int32_t frame, int32_t materialId, int32_t directionsPerElement,
                       int64_t valueCount, const double* directions);

  // ---- Records of subsystems not built yet ----
  // Each is reached only when its subsystem has items, which no run has
  // yet; reached, it stops the run naming the record kind.
  void setSpringConnector(int32_t frame, int32_t count, const int32_t* ids, const int32_t* first,
                          const int32_t* second);
  void setSpringConnectorFailed(int32_t frame, int32_t count, const int32_t* ids,
                                const int32_t* failed);
  void setSprConnectorID(int32_t frame, int32_t count, const int32_t* idata);
  void setSprConnectorRivet(int32_t frame, int32_t count, const double* rdata);
  void setSprConnectorDataScalar(int32_t frame, MinMaxLists& lists, int32_t count,
                                 const SprConnectorObject& rivets, int32_t index, const char* name);
  void setGlueLineConnector(int32_t frame, int32_t id, int32_t points, int32_t word4,
                            const double* pointData);
  void setSpotWeldConnector(int32_t frame, int32_t id, int32_t points, float value7, float value8,
                            const int32_t* pointInts, const double* pointReals);
  void setRebar(int32_t frame, int32_t count, const int32_t* itruss, const double* rtruss);
  void setRebarFailed(int32_t frame, int32_t count, const int32_t* itruss);
  void setRebarDataScalar(int32_t frame, MinMaxLists& lists, int32_t partCount,
                          const RebarObject& rebar, int32_t column, const char* name);
  void setRebarVectortMinMax(int32_t frame, MinMaxLists& lists, int32_t partCount,
                             const RebarObject& rebar, const int32_t* nodeFlags,
                             const double* values, const double* reference, VectorType type);
  void setFragment(int32_t frame, int32_t type, int32_t id, int32_t members, float mass,
                   const float* velocity, const float* centre, const float* spin,
                   const float* shape, const int32_t* list);
  void setParticleAlive(int32_t frame, const int32_t* live, int32_t part, int32_t type,
                        int32_t count);
  void setParticleVector(int32_t frame, std::vector<MinMax>& list, const int32_t* live,
                         int32_t part, int32_t type, VectorType vector, const float* values,
                         int32_t count);
  void setParticleDisplacementMinMax(std::vector<MinMax>& list, const int32_t* live, int32_t part,
                                     const float* initial, const float* current, int32_t count);
  void setParticleScalar(int32_t frame, std::vector<MinMax>& list, const int32_t* live,
                         int32_t part, int32_t type, const float* values, const char* name,
                         int32_t count);
  // Value of particle j at values[offset + j * stride].
  void setParticleScalar(int32_t frame, std::vector<MinMax>& list, const int32_t* live,
                         int32_t part, int32_t type, const float* values, const char* name,
                         int32_t count, int32_t stride, int32_t offset);
  void setParticleSurface(int32_t frame, int32_t part, int32_t type, const float* values,
                          int32_t count);
  void setCFDDataScalar(int32_t frame, std::vector<MinMax>& list, int32_t grid, const float* first,
                        const float* second, const int32_t* cells, const char* name,
                        const float* values, int32_t vector, int32_t word, int32_t attribute);
  void setElementRefineInterface(int32_t frame, int32_t count, const int32_t* faces);
  void setVulnerableAreaAssessment(int32_t frame, int32_t word, int32_t view, const int32_t* cells,
                                   float angle1, float angle2, const float* block,
                                   const float* coord, const float* dir, const float* damage);
  void setVulnerableAreaAssessmentHitPointX(int32_t frame, int32_t word, int32_t view,
                                            const int32_t* cells, const float* hits);
  void setVulnerableAreaAssessmentLayer(int32_t frame, int32_t word, int32_t view, int32_t cell,
                                        int32_t layers, const int32_t* material,
                                        const float* thickness, const float* angle,
                                        const int32_t* part, const float* lof);

  int32_t flags() const { return flags_; }
  int32_t version() const { return version_; }
  const ZekContour& contour() const { return contour_; }

 private:
  // The first three words of a record.
  ZekRecord head(int32_t kind, int32_t frame, int32_t third);
  // Writes the queued records and closes the queue; stops the run on a
  // failure of one of them.
  void endQueue();
  // The records of the open file go through the queue (a parked file's
  // queue is its own).
  bool queued() const { return !hasParked_ && queue_.active(); }
  // Stops the run on a failure of the queue or of a write to the file at path.
  void stopOn(const ZekRecordQueue::Failure& failure, const std::string& path);
  // Waits for the parked file's records, closes and renames it, then writes
  // and closes the append behind it; the first failure is kept in parked_.
  void finishParked();
  // Adds the extremes of every slot to its list under the lock (format
  // versions above 2 only): one entry per quantity, with the slot's group.
  void foldSlots(MinMaxLists& lists, SlotExtremes& extremes, const std::vector<FoldEntry>& entries,
                 const std::vector<int32_t>& groupIds, int32_t entityKind, int32_t groupKind);
  [[noreturn]] void fail_write();
  // Closes and removes the temporary file of an unfinished new file.
  void discard();
  void write_bytes(const void* data, size_t n);

  std::FILE* stream_ = nullptr;
  std::string path_;        // the file's final name
  bool appending_ = false;  // records gathered in pending_ until closed
  ZekRecord pending_;
  ZekRecord block_;  // the compressed body of a record written at once
  ZekRecordQueue queue_;
  // A new file whose queued records are still being written, the append
  // that follows it and the outcome of both.
  struct Parked {
    std::FILE* stream = nullptr;
    std::string path;
    std::FILE* append = nullptr;
    std::string appendPath;
    ZekRecord bytes;
    ZekRecordQueue::Failure failure;
    std::string failedPath;
  };
  Parked parked_;
  bool hasParked_ = false;
  std::thread closer_;  // runs finishParked once the append is handed over
  Kestrom::Lzma lzma_;
  ZekAttributeNames* names_ = nullptr;
  std::mutex lock_;
  int32_t version_ = kFormatVersion;
  int32_t flags_ = 0;
  int32_t benchmark_ = 0;
  ZekContour contour_;
};

// Test hook: with n >= 0 every later file write of the result database
// fails once n more bytes have gone out (as a full disk would); -1 (the
// default) turns it off.
void zek_fail_writes_after_for_tests(int64_t n);

// Grows the per-slot lists to at least n slots.
void ensure_slots(MinMaxLists& lists, int32_t n);
