// The one result writer of a run: turns the model arrays into the records
// of the result database. The main file receives the header, the run
// header, the initial records and, per output, a frame and a min/max record;
// every output also writes one frame file. The arrays are looked up afresh
// at every call (a growth of a pool moves them); the counts are those of
// the first output, with which the initial records were written.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "output/resultdb/zek_contour.h"
#include "output/resultdb/zek_input_records.h"
#include "output/resultdb/zek_writer.h"

// The run-header rows: labels and values in slots of 100 characters.
struct MetaObject {
  int32_t rows = 0;
  const unsigned char* labels = nullptr;
  const unsigned char* values = nullptr;
};

// The material directions of one output (1-based pointers, as filled by
// collect_element_directions_).
struct MatFiberObject {
  int32_t materials = 0;
  const int32_t* perMaterial = nullptr;   // directions per element, per material
  const int32_t* elementPtr = nullptr;    // materials + 1 entries
  const int32_t* directionPtr = nullptr;  // materials + 1 entries
  const int32_t* elementIds = nullptr;
  const double* directions = nullptr;  // three per direction
  const int32_t* materialIds = nullptr;
};

// The SPH particles as the SPH solver keeps them: their count and history
// table. placeholder: the SPH set-up is not built yet, so a run has none;
// tests fill it by hand.
struct SphObject {
  int32_t count = 0;
  int32_t formulation = 0;
  int32_t historyCount = 0;
  const int32_t* historyFlags = nullptr;  // 1 = write the variable
  const char* historyNames = nullptr;     // 40 characters each
  static SphObject current();
};

// The rebar elements with the user IDs of their parts.
struct RebarObject {
  int32_t count = 0;
  const int32_t* itruss = nullptr;
  const double* rtruss = nullptr;
  std::vector<int32_t> partIds;
};
struct SprConnectorObject {
  const int32_t* idata = nullptr;
  const double* rdata = nullptr;
};

// One fragment of the SPH particles.
struct SphFragments {
  std::vector<int32_t> numbers;
  std::vector<std::vector<int32_t>> members;  // positions in ID order, ascending
  std::vector<float> masses;
  std::vector<std::array<float, 3>> velocities, centres, spins;
  std::vector<std::array<float, 9>> shapes;
};

class KestromOutput {
 public:
  KestromOutput(MaterialObject materials, NodeObject nodes, NumObject counts, MergeObject merges,
                FlagsObject flags, MetaObject meta, SphObject sph, std::string resultFile);
  KestromOutput(const KestromOutput&) = delete;
  KestromOutput& operator=(const KestromOutput&) = delete;

  // The contour lists and the initial records; with s > 0 also a frame 0 at
  // time 0 (a continued run that starts a new result file).
  void writeInit(unsigned int s, bool freshFile);
  void writeOutput(float time, float timeStep, int frame);
  void writePreview();
  void writeVulnerableArea();
  void updateFiberObject(MatFiberObject directions) { fibers_ = directions; }
  std::string getNumericFilename(int frame) const;
  void setElementInitInfo(int32_t slots, int32_t count, int32_t nodes, const ElementObject& object,
                          int32_t elementType);
  void setElementInfo(MinMaxLists& lists, int32_t frame, int32_t slots, int32_t count,
                      int32_t nodes, float time, float timeStep, int32_t points, int32_t reduced,
                      const MaterialObject& materials, const ElementObject& object,
                      const ContourList& contours, int32_t elementType);

  static std::vector<int32_t> getRebarInternalToUser(int32_t count, const int32_t* itruss);
  static int32_t convertPartIdSPH(const int32_t* parts, std::vector<int32_t>& slots,
                                  std::vector<int32_t>& list, int32_t n);
  static void createSPHReverseID(const int32_t* ids, int32_t n, std::vector<int32_t>& order);
  // Groups the SPH particles by their fragment variable.
  void getSPHFragments(const std::vector<int32_t>& order, SphFragments& out) const;

  int32_t slotCount() const { return slots_; }
  const NumObject& counts() const { return counts_; }
  const std::vector<int32_t>& sphPartIds() const { return sphPartIds_; }
  const std::vector<int32_t>& sphSlots() const { return sphSlots_; }
  const std::string& resultFile() const { return file_; }
  ZekWriter& writer() { return writer_; }

 private:
  void nodeRecords(int frame, MinMaxLists& lists);
  void sphRecords(int frame, MinMaxLists& lists, const std::vector<int32_t>& order);
  void fragmentRecords(int frame, int32_t type, int32_t count, int32_t offset);
  // The cell records of the gas grid.
  void cfdRecords(int frame, MinMaxLists& lists);
  // The records of every particle part of the particle domain.
  void particleRecords(int frame, MinMaxLists& lists);
  // A node array of `nodes` values, or zeros when the model has none.
  const float* nodeScalar(const float* values) const;
  const char* impulseName() const;

  ZekAttributeNames names_;
  ZekWriter writer_;
  MaterialObject materials_;
  NodeObject nodes_;
  NumObject counts_;
  MergeObject merges_;
  FlagsObject flags_;
  MetaObject meta_;
  SphObject sph_;
  std::string file_;
  int32_t slots_ = 0;
  std::vector<int32_t> rebarPartIds_;
  int32_t sphPartCount_ = 0;
  std::vector<int32_t> sphSlots_, sphPartIds_;
  std::vector<float> sphSmoothing_, sphMass_, sphReference_;
  // Names of a frame's records read from the stored name fields (user and
  // SPH history variables): the frame's extremes list holds pointers to them
  // until the frame is written, so they live until the next frame.
  std::deque<std::string> frameLabels_;
  const char* frameLabel(const char* stored);
  bool sphReferenceSet_ = false;
  std::array<ContourList, 10> contours_{};  // by writing-order position
  MatFiberObject fibers_;
  std::vector<float> zeros_;
};

// The inverse of a symmetric tensor (xx, yy, zz, xy, yz, zx); out is left
// as it is when the determinant is 0.
void invert_tensor(const double* t, double* out);
// out = a x b.
void cross(const float* a, const float* b, float* out);
