// The wear export: at the end of the run the accumulated wear of the contact
// faces becomes "_contact_wear.k", an include that moves every worn node by
// its worn depth as an initial displacement scaled by the parameter wear_sf.
#include <cstdio>
#include <string>
#include <vector>

#include "contact/contact_outputs.h"
#include "contact_entry.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"
#include "text.h"
#include "units.h"

namespace {

constexpr int kUnitContactWear = 311;
// The fifth and sixth words are the face types that the triangulation reads; only the first four
// are taken as nodes here.
constexpr int kFace1Words = 6;

std::string field(std::string_view text) {
  return std::string(trim_blanks(text));
}

}  // namespace

std::string contact_wear_line_(int32_t node_id, const double* displacement) {
  std::string line = "N, " + field(fort_i(node_id, 11));
  for (int d = 0; d < 3; ++d) line += ", [" + field(fort_e(displacement[d], 11, 3)) + "*%wear_sf]";
  return line;
}

// Adds to both spans without clearing them, so the caller passes zeros, with three displacement
// entries per area entry. The division by area is left to the caller. Two faces with wear 0.2,
// normal (0, 0, 1) and area 2 give a shared node -0.4 and 4, hence -0.1 in z.
void contact_wear_displacements_(int64_t faces, const float* face_wear, const int32_t* face_1,
                                 const double* face_norm, const double* face_area,
                                 std::span<float> displacement, std::span<float> area) {
  const int64_t nodes = static_cast<int64_t>(area.size());
  for (int64_t f = 0; f < faces; ++f) {
    const float wear = face_wear[f];
    // Written as a negation so that a NaN wear is skipped too.
    if (!(wear > 0.0f)) continue;
    for (int j = 0; j < 4; ++j) {
      // A node listed twice in a face is added twice to both sums.
      const int32_t n = face_1[kFace1Words * f + j];
      if (n < 1 || n > nodes) continue;
      // The minus sign moves the node against the face normal.
      for (int d = 0; d < 3; ++d)
        displacement[3 * (n - 1) + d] -= static_cast<float>(wear * face_norm[3 * f + d]);
      area[n - 1] += static_cast<float>(face_area[f]);
    }
  }
}

void output_contact_wear_displacements_() {
  const int64_t nodes = ig(kNodeCount), faces = ig(kFaceCount);
  const auto wear = db_view(slot::ip_cont_fwear);
  // Without a wear value for each face, no file is written.
  if (wear.size() < faces) return;
  std::vector<float> displacement(3 * static_cast<size_t>(nodes), 0.0f);
  std::vector<float> area(static_cast<size_t>(nodes), 0.0f);
  contact_wear_displacements_(faces, wear.data(), db_view(slot::ip_face_1).data(),
                              db_view(slot::ip_face_norm).data(),
                              db_view(slot::ip_face_area).data(), displacement, area);
  const std::string name = file_name_slot(kSlotContactWear);
  // Shared by a failed open and a failed close; the unit is closed before the file name is
  // reported.
  auto fail = [&] {
    unit_close(kUnitContactWear);
    list_write(kUnitScreen, "Contact wear file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  };
  if (!unit_open_whole(kUnitContactWear, name)) fail();
  fwrite_unit(kUnitContactWear, "(a10)", {"*PARAMETER"});
  // The format width equals the text length, so a changed text needs a changed width. The value
  // 1.0 leaves the displacements unscaled.
  fwrite_unit(kUnitContactWear, "(a14)", {"%wear_sf = 1.0"});
  fwrite_unit(kUnitContactWear, "(a21)", {"*INITIAL_DISPLACEMENT"});
  const int32_t* i2u = db_view(slot::ip_node_i2u).data();
  for (int64_t n = 0; n < nodes; ++n) {
    // A positive area shows that a worn face touched the node, and it keeps the division below
    // from dividing by zero.
    if (!(area[n] > 0.0f)) continue;
    const double d[3] = {displacement[3 * n] / area[n], displacement[3 * n + 1] / area[n],
                         displacement[3 * n + 2] / area[n]};
    // The loop index is the internal node number; the file carries the number that i2u maps it to.
    unit_write_line(kUnitContactWear, contact_wear_line_(i2u[n], d));
  }
  fwrite_unit(kUnitContactWear, "(a4)", {"*END"});
  if (!unit_close_whole(kUnitContactWear, name)) fail();
}
