// Stand-in of the visibility service until the angular-grid search is built:
// no face hides another. It keeps the rest of the contract (source moved to a
// coordinate system's origin or mirrored, back faces and faces below the
// mirror plane hidden, grazing shift, shortest distance, sensor slots).
#include <cmath>

#include "air_blast_internal.h"
#include "database.h"
#include "globals.h"
#include "numerics.h"

void shadowing_(int32_t csys, double* source, int32_t* faces, int32_t nfaces, double& dmin,
                int32_t mirror, const double* plane_point, const double* axis, double graze,
                int32_t sensors, double offset, double factor, const double* incoming,
                int32_t slot) {
  dmin = 1e20;
  if (csys != 0)
    for (int k = 0; k < 3; ++k) source[k] = db_at(slot::ip_csys_rdat, 100LL * (csys - 1) + k + 1);
  if (mirror == 1) {
    double d[3] = {source[0] - plane_point[0], source[1] - plane_point[1],
                   source[2] - plane_point[2]};
    const double h = dot_(d, axis);
    for (int k = 0; k < 3; ++k) source[k] -= 2.0 * h * axis[k];
  }
  auto height = [&](const double* x) {
    double d[3] = {x[0] - plane_point[0], x[1] - plane_point[1], x[2] - plane_point[2]};
    return dot_(d, axis);
  };
  for (int32_t k = 0; k < nfaces; ++k) {
    const int32_t f = std::abs(faces[k]);
    const double* c = &db_at(slot::ip_face_center, 3LL * f - 2);
    const double* n = &db_at(slot::ip_face_norm, 3LL * f - 2);
    double e[3] = {c[0] - source[0], c[1] - source[1], c[2] - source[2]}, r = 0.0;
    normalize_(e, r);
    const double cosine = dot_(e, n);
    bool visible = cosine < 0.0;
    if (cosine > 0.0 && cosine < graze) visible = true;  // grazing shift: seen from in front
    if (mirror == 1 && height(c) < 0.0) visible = false;
    faces[k] = visible ? f : -f;
    if (visible) dmin = std::fmin(dmin, r);
  }
  if (sensors != 1 || slot < 1 || slot > kAirBlastSlots) return;
  double in[3] = {incoming[0], incoming[1], incoming[2]}, in_length = 0.0;
  normalize_(in, in_length);
  for (int32_t s = 1; s <= ig(kSensorCount); ++s) {
    if (!is_air_blast_sensor(s)) continue;
    const double* x = &db_at(slot::ip_sensor_rdata, 100LL * (s - 1) + 1);
    if (mirror == 1 && height(x) < 0.0) continue;
    double e[3] = {x[0] - source[0], x[1] - source[1], x[2] - source[2]}, r = 0.0;
    normalize_(e, r);
    double k = 2.0;
    if (in_length != 0.0) {
      const double turn = dot_(in, e);
      if (turn <= 0.0) continue;
      k = 1.0 + turn;
    }
    double& distance = sensor_slot_word(s, kSlotDistance, slot);
    if (distance == 0.0 || distance > offset + r) {
      distance = offset + r;
      sensor_slot_word(s, kSlotWeight, slot) = 0.5 * factor * k;
    }
  }
}
