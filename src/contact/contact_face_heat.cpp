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

struct Buffers {
  std::vector<double> temperature, heat;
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
  const double* t = &db_at(slot::ip_face_t, 1);
  b.temperature.assign(t, t + faces);
  b.heat.assign(static_cast<size_t>(faces), 0.0);
}

void contact_face_heat_join_() {
  Buffers& b = buffers();
  const int64_t faces = static_cast<int64_t>(b.heat.size());
  if (faces == 0 || db_capacity(kPoolR, slot::ip_face_dq) < faces) return;
  double* dq = &db_at(slot::ip_face_dq, 1);
  for (int64_t f = 0; f < faces; ++f) {
    const double q = b.heat[static_cast<size_t>(f)];
    if (q == 0.0) continue;
    b.heat[static_cast<size_t>(f)] = 0.0;
    if (dq[f] == kNoFrictionHeat) continue;
    dq[f] += q;
  }
}

bool contact_face_heat_buffers_(double*& temperature, double*& heat) {
  Buffers& b = buffers();
  const size_t faces = static_cast<size_t>(std::max(ig(kFaceCount), 0));
  if (faces == 0 || b.heat.size() != faces) return false;
  temperature = b.temperature.data();
  heat = b.heat.data();
  return true;
}
