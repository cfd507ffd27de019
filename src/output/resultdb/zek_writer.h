// The record writer of the result database: the file header, the framing of
// records (optionally with LZMA-compressed bodies), the min/max lists and the
// element and node records. Every failure ends the run with exit code 1
// through the orderly stop; nothing is thrown out of the writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <span>
#include <vector>

#include "output/resultdb/Lzma.h"
#include "output/resultdb/zek_attribute_names.h"
#include "output/resultdb/zek_contour.h"
#include "output/resultdb/zek_input_records.h"

using ZekRecord = std::vector<uint8_t>;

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
  void openFile(const char* path, bool append);
  void closeFile();
  void setHeader();
  void writeFile(const ZekRecord& record);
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

  int32_t flags() const { return flags_; }
  int32_t version() const { return version_; }
  const ZekContour& contour() const { return contour_; }

 private:
  // The first three words of a record.
  static ZekRecord head(int32_t kind, int32_t frame, int32_t third);
  // Adds the extremes of every slot to its list under the lock (format
  // versions above 2 only): one entry per quantity, with the slot's group.
  void foldSlots(MinMaxLists& lists, SlotExtremes& extremes, const std::vector<FoldEntry>& entries,
                 const std::vector<int32_t>& groupIds, int32_t entityKind, int32_t groupKind);
  [[noreturn]] void fail_write();
  void write_bytes(const void* data, size_t n);

  std::FILE* stream_ = nullptr;
  Kestrom::Lzma lzma_;
  ZekAttributeNames* names_ = nullptr;
  std::mutex lock_;
  int32_t version_ = kFormatVersion;
  int32_t flags_ = 0;
  int32_t benchmark_ = 0;
  ZekContour contour_;
};

// Grows the per-slot lists to at least n slots.
void ensure_slots(MinMaxLists& lists, int32_t n);
