// Face list of an element and the face-matching rule of the mesh set-up.

#include <algorithm>

#include "database.h"
#include "element_classes.h"
#include "mesh_access.h"
#include "mesh_setup.h"

void element_face_list_(int32_t index, int32_t cls, std::span<int32_t, 6> faces, int32_t& count) {
  // A class with fewer than six faces leaves zeros past count.
  std::fill(faces.begin(), faces.end(), 0);
  count = class_face_count(cls);
  for (int32_t k = 1; k <= count; ++k) faces[k - 1] = element_face_(k, index, cls);
}

// Zero in both results means no match. For a = 1 2 3 4 and b = 3 2 1 4, b starts at position 3 of
// a and runs backward, giving 3 and -1.
void match_face_(std::span<const int32_t, 4> a, std::span<const int32_t, 4> b, int32_t& position,
                 int32_t& orientation) {
  position = orientation = 0;
  const int n = a[3] == 0 ? 3 : 4;
  if ((b[3] == 0 ? 3 : 4) != n) return;
  int p = -1;
  for (int k = 0; k < n; ++k)
    if (a[k] == b[0]) p = k;
  if (p < 0) return;
  bool forward = true, backward = true;
  for (int k = 1; k < n; ++k) {
    forward = forward && b[k] == a[(p + k) % n];
    // Adding n keeps the index from going negative before the remainder is taken.
    backward = backward && b[k] == a[(p - k + n) % n];
  }
  if (!forward && !backward) return;
  position = p + 1;
  orientation = forward ? 1 : -1;
}
