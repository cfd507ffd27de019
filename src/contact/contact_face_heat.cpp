// The friction heat of the contact worker: the worker adds the heat of its
// pairs into a per-face buffer of its own and reads the face temperatures as
// they stood when it started, while the heat step of the main thread
// deposits and resets the face heat entries and rewrites the face
// temperatures. After the join the buffer goes into the face heat entries,
// which the next heat step deposits. A face marked as taking no friction
// heat (-1e20) keeps its marker.
#include "contact/contact_face_heat.h"

#include <algorithm>
#include <vector>

#include "database.h"
#include "globals.h"

namespace {

// Below this many faces the join runs on the calling thread.
constexpr int64_t kMinParallelFaces = 4096;

struct Buffers {
  std::vector<double> temperature, heat;
  // Where and in which cycle the temperatures were last copied, and whether
  // friction heat was on then; every heat entry is 0 (the join has taken
  // them).
  const double* source = nullptr;
  int32_t cycle = -1;
  bool copied_with_heat = false;
  bool heat_clear = false;
};
Buffers& buffers() {
  static Buffers b;
  return b;
}

}  // namespace

void contact_face_heat_start_() {
  const int32_t faces = ig(kFaceCount);
  Buffers& b = buffers();
  if (faces < 1 || db_capacity(kPoolR, slot::ip_face_t) < faces) {
    b.temperature.clear();
    b.heat.clear();
    return;
  }
  // Only the heat step rewrites the face temperatures, and only with friction
  // heat on: otherwise the copy stands where it was taken from the same array
  // in the cycle before, without friction heat (a new model, a restored state
  // or a gap of cycles copies again).
  const double* t = &db_at(slot::ip_face_t, 1);
  const bool heat = ig(kFrictionHeatFlag) == 1;
  const int32_t cycle = ig(kCycleCounter);
  if (heat || b.copied_with_heat || t != b.source || cycle != b.cycle + 1 ||
      b.temperature.size() != static_cast<size_t>(faces)) {
    b.temperature.assign(t, t + faces);
    b.source = t;
    b.copied_with_heat = heat;
  }
  b.cycle = cycle;
  if (!b.heat_clear || b.heat.size() != static_cast<size_t>(faces))
    b.heat.assign(static_cast<size_t>(faces), 0.0);
  b.heat_clear = false;
}

void contact_face_heat_join_() {
  Buffers& b = buffers();
  const int64_t faces = static_cast<int64_t>(b.heat.size());
  if (faces == 0 || db_capacity(kPoolR, slot::ip_face_dq) < faces) return;
  double* dq = &db_at(slot::ip_face_dq, 1);
  double* heat = b.heat.data();
  // Each face takes its own entry alone: the team shares the faces.
#pragma omp parallel for schedule(static) if (faces > kMinParallelFaces)
  for (int64_t f = 0; f < faces; ++f) {
    const double q = heat[f];
    if (q == 0.0) continue;
    heat[f] = 0.0;
    if (dq[f] == kNoFrictionHeat) continue;
    dq[f] += q;
  }
  b.heat_clear = true;
}

bool contact_face_heat_buffers_(double*& temperature, double*& heat) {
  Buffers& b = buffers();
  const size_t faces = static_cast<size_t>(std::max(ig(kFaceCount), 0));
  if (faces == 0 || b.heat.size() != faces) return false;
  temperature = b.temperature.data();
  heat = b.heat.data();
  return true;
}
