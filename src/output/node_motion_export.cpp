// The node-motion export: at the end of the run the motions recorded at the
// ASCII output times become "node_bc_motion.k" in the working folder, one
// "*BC_MOTION" per recorded node with a curve per global direction, so that
// another run can prescribe the same motion.
#include <cstdio>
#include <string>

#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "output_entry.h"
#include "units.h"

namespace {

constexpr int kUnitNodeMotion = 312;
constexpr const char* kFileName = "node_bc_motion.k";

// An integer in eight characters, left-justified (asterisks when it does not fit).
std::string left_eight(int64_t value) {
  const std::string text = fort_i(value, 8);
  const std::string_view digits = left_adjusted(text);
  std::string out(digits);
  out.resize(8, ' ');
  return out;
}

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The motion letter of a recorded kind: velocities are prescribed as
// velocities, accelerations as accelerations, displacements as displacements.
char motion_letter(int32_t kind) {
  if (kind == 2) return 'V';
  if (kind == 3) return 'A';
  return 'D';
}

}  // namespace

void write_node_bc_curve_() {
  const int64_t nodes = ig(kMotionNodeCount);
  if (nodes < 1) return;
  const int64_t records = ig(kRecordCounter);
  const std::string name = kFileName;
  const std::string temporary = name + ".tmp";
  auto fail = [&] {
    unit_close(kUnitNodeMotion);
    std::remove(temporary.c_str());
    list_write(kUnitScreen, "Node motion file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
  };
  if (!unit_open(kUnitNodeMotion, temporary, UnitMode::kWrite)) return fail();
  const char* direction = "XYZ";
  for (int64_t j = 1; j <= nodes; ++j) {
    const int32_t n = db_at(slot::ip_node_icurve, 2 * j - 1);
    const int32_t kind = db_at(slot::ip_node_icurve, 2 * j);
    const std::string id = left_eight(node_i2u_(n));
    unit_write_line(kUnitNodeMotion, "*BC_MOTION");
    unit_write_line(kUnitNodeMotion, id);
    unit_write_line(kUnitNodeMotion, padded("N, " + id, 20));
    for (int i = 0; i < 3; ++i) {
      std::string line{motion_letter(kind)};
      line += ", ";
      line += direction[i];
      line += ", " + left_eight(3 * (j - 1) + i + 1);
      unit_write_line(kUnitNodeMotion, padded(line, 20));
    }
    for (int i = 1; i <= 3; ++i) {
      unit_write_line(kUnitNodeMotion, "*CURVE");
      unit_write_line(kUnitNodeMotion, left_eight(3 * (j - 1) + i));
      for (int64_t r = 1; r <= records; ++r) {
        const double value = db_at(slot::ip_node_rcurve, (r - 1) * 3 * nodes + 3 * (j - 1) + i);
        unit_write_line(kUnitNodeMotion,
                        fort_e(db_at(slot::ip_node_rtime, r), 12, 4) + "," + fort_e(value, 12, 4));
      }
    }
  }
  unit_write_line(kUnitNodeMotion, "*END");
  std::FILE* file = unit_file(kUnitNodeMotion);
  if (file == nullptr || std::fflush(file) != 0 || std::ferror(file) != 0) return fail();
  unit_close(kUnitNodeMotion);
  if (std::rename(temporary.c_str(), name.c_str()) != 0) fail();
}
