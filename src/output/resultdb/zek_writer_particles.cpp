// Records of the discrete particles of the particle domain, one group (a
// particle part) at a time: live flags (1050), scalars (1051), vectors
// (1052), the displacement extremes, the free-surface particles (1063); and
// the element-refinement interfaces (1059). Each particle member folds the
// extremes of the live particles into the list of the group's slot.
#include <cmath>

#include "output/resultdb/zek_writer.h"

namespace {

// Builds each record in memory with newRecord and pushBack and passes it to writeFile once
// complete. The scalar and vector members write the values of dead particles too, so position j
// means the same particle there as in the live flags; the extremes leave the dead ones out.
// Extremes are gathered in a local Extremes object and reach the caller's list through
// addResultData. The live array holds 0 for a live particle. The surface record drops particles
// and therefore carries each one's index.
constexpr int32_t kRecordLive = 1050, kRecordScalar = 1051, kRecordVector = 1052,
                  kRecordSurface = 1063, kRecordRefineInterface = 1059;
constexpr int32_t kParticleScalarCode = 3996;
constexpr int32_t kEntityParticle = 32, kScalarAttribute = 53, kGroupParticlePart = 7;
constexpr float kSurfaceThreshold = 0.6f;

// Zero means live and any other value means dead; a null array makes every particle live.
bool is_live(const int32_t* live, int32_t j) {
  return live == nullptr || live[j] == 0;
}

// Running extremes of up to four quantities over the live particles; all 0
// when no particle was live.
struct Extremes {
  // The start values are reversed so that the first folded value replaces both ends. fmin and fmax
  // return the other operand when one is NaN, so a NaN value leaves the extremes as they were.
  float lo[4] = {1e20f, 1e20f, 1e20f, 1e20f}, hi[4] = {-1e20f, -1e20f, -1e20f, -1e20f};
  // Set by the caller, not by fold; if it stays false, finish discards whatever was folded.
  bool any = false;
  void fold(int k, float v) {
    lo[k] = std::fmin(lo[k], v);
    hi[k] = std::fmax(hi[k], v);
  }
  // Must run after the last fold and before lo and hi are read, or an empty group would report
  // 1e20 and -1e20.
  void finish() {
    if (any) return;
    for (int k = 0; k < 4; ++k) lo[k] = hi[k] = 0.0f;
  }
};

// Squares in double, since the square of a float above about 1.8e19 no longer fits a float.
float magnitude(const float* v) {
  return static_cast<float>(
      std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]));
}

}  // namespace

// Passes over the particles twice because the number of live ones precedes the flags. With live =
// {0, 3, 0} the record gets 2 and then 1, 0, 1, so the flags have the opposite sense of the input.
void ZekWriter::setParticleAlive(int32_t frame, const int32_t* live, int32_t part, int32_t type,
                                 int32_t count) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordLive);
  pushBack(r, frame);
  pushBack(r, part);
  pushBack(r, type);
  int32_t alive = 0;
  for (int32_t j = 0; j < count; ++j) alive += is_live(live, j) ? 1 : 0;
  pushBack(r, alive);
  for (int32_t j = 0; j < count; ++j) pushBack(r, static_cast<uint8_t>(is_live(live, j) ? 1 : 0));
  writeFile(std::move(r));
}

// Reads one component out of interleaved data: stride 4 and offset 3 take values 3, 7, 11 and so
// on. A null values array writes zeros, which also enter the extremes of the live particles.
void ZekWriter::setParticleScalar(int32_t frame, std::vector<MinMax>& list, const int32_t* live,
                                  int32_t part, int32_t type, const float* values, const char* name,
                                  int32_t count, int32_t stride, int32_t offset) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordScalar);
  pushBack(r, frame);
  pushBack(r, part);
  pushBack(r, type);
  pushBack(r, kParticleScalarCode);
  pushName(r, name);
  Extremes e;
  for (int32_t j = 0; j < count; ++j) {
    // The 64-bit product keeps the index from overflowing for large groups.
    const float v = values == nullptr ? 0.0f : values[offset + int64_t{j} * stride];
    pushBack(r, v);
    if (!is_live(live, j)) continue;
    e.any = true;
    e.fold(0, v);
  }
  e.finish();
  writeFile(std::move(r));
  addResultData(
      list, {name, e.lo[0], e.hi[0], kEntityParticle, kScalarAttribute, kGroupParticlePart, part});
}

void ZekWriter::setParticleScalar(int32_t frame, std::vector<MinMax>& list, const int32_t* live,
                                  int32_t part, int32_t type, const float* values, const char* name,
                                  int32_t count) {
  setParticleScalar(frame, list, live, part, type, values, name, count, 1, 0);
}

// Takes four floats per particle and writes the first three; the magnitude goes to the extremes
// and not to the record.
void ZekWriter::setParticleVector(int32_t frame, std::vector<MinMax>& list, const int32_t* live,
                                  int32_t part, int32_t type, VectorType vector,
                                  const float* values, int32_t count) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordVector);
  pushBack(r, frame);
  pushBack(r, part);
  pushBack(r, type);
  pushBack(r, static_cast<int32_t>(vector));
  const bool coordinates = vector == kVectorCoordinate;
  Extremes e;
  for (int32_t j = 0; j < count; ++j) {
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float* v = values == nullptr ? zero : values + 4LL * j;
    for (int k = 0; k < 3; ++k) pushBack(r, v[k]);
    if (!is_live(live, j)) continue;
    e.any = true;
    for (int k = 0; k < 3; ++k) e.fold(k, v[k]);
    // Coordinates get no magnitude entry; the 0 is a filler that the loop over the components
    // below leaves out.
    e.fold(3, coordinates ? 0.0f : magnitude(v));
  }
  e.finish();
  writeFile(std::move(r));
  // Attributes are consecutive, x, y, z and then the magnitude: velocity uses 25 to 28, and a type
  // that is neither coordinate nor velocity uses 21 to 24.
  const int32_t first = vector == kVectorCoordinate ? 18 : vector == kVectorVelocity ? 25 : 21;
  for (int k = 0; k < (coordinates ? 3 : 4); ++k) {
    const int32_t attribute = first + k;
    const char* component = names_ != nullptr ? names_->GetNameFromAttribute(attribute) : "";
    addResultData(
        list, {component, e.lo[k], e.hi[k], kEntityParticle, attribute, kGroupParticlePart, part});
  }
}

// Writes no record. If either coordinate array is null nothing is folded, and four entries with
// zero extremes are still added.
void ZekWriter::setParticleDisplacementMinMax(std::vector<MinMax>& list, const int32_t* live,
                                              int32_t part, const float* initial,
                                              const float* current, int32_t count) {
  Extremes e;
  for (int32_t j = 0; j < count && initial != nullptr && current != nullptr; ++j) {
    if (!is_live(live, j)) continue;
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = current[4LL * j + k] - initial[4LL * j + k];
    e.any = true;
    for (int k = 0; k < 3; ++k) e.fold(k, d[k]);
    e.fold(3, magnitude(d));
  }
  e.finish();
  for (int k = 0; k < 4; ++k) {
    const int32_t attribute = 21 + k;
    const char* component = names_ != nullptr ? names_->GetNameFromAttribute(attribute) : "";
    addResultData(
        list, {component, e.lo[k], e.hi[k], kEntityParticle, attribute, kGroupParticlePart, part});
  }
}

void ZekWriter::setParticleSurface(int32_t frame, int32_t part, int32_t type, const float* values,
                                   int32_t count) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSurface);
  pushBack(r, frame);
  pushBack(r, part);
  pushBack(r, type);
  for (int32_t j = 0; j < count && values != nullptr; ++j) {
    const float* v = values + 4LL * j;
    // The fourth float is tested and its excess is stored, not the value itself: 0.75 is written
    // as 0.15.
    const float above = v[3] - kSurfaceThreshold;
    // The negated comparison also skips a NaN.
    if (!(above >= 0.0f)) continue;
    pushBack(r, j);
    for (int k = 0; k < 3; ++k) pushBack(r, v[k]);
    pushBack(r, above);
  }
  writeFile(std::move(r));
}

void ZekWriter::setElementRefineInterface(int32_t frame, int32_t count, const int32_t* faces) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordRefineInterface);
  pushBack(r, frame);
  pushBack(r, count);
  // Each interface: its count n, then 4 (n + 1) and n + 1 words.
  int64_t at = 0;
  for (int32_t k = 0; k < count && faces != nullptr; ++k) {
    const int64_t n = faces[at];
    // The length follows from the count at the head of each interface: n = 3 gives 1 + 16 + 4 = 21
    // words, and the next interface starts right after them.
    const int64_t words = 1 + 5 * (n + 1);
    pushBack(r, faces + at, words);
    at += words;
  }
  writeFile(std::move(r));
}
