// Memory file "kestrom.mem" and the reservations of the model build.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "class_arrays.h"
#include "database.h"
#include "database/db_internal.h"
#include "element_classes.h"
#include "expressions.h"
#include "file_names.h"
#include "globals.h"
#include "messages.h"
#include "units.h"

namespace {

constexpr int kUnitMemoryFile = 317;  // open only while the file is written

std::string memory_file_name() {
  std::string prefix = output_folder_prefix();
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  return prefix + "kestrom.mem";
}

// The value field of a "(a3, i10)" record: characters 4 to 13, blanks ignored,
// an all-blank field read as 0. False when the field is not an integer.
bool read_value_field(const std::string& line, int64_t& value) {
  std::string field = line.size() > 3 ? line.substr(3, 10) : std::string();
  field.erase(std::remove(field.begin(), field.end(), ' '), field.end());
  if (!field.empty() && field.back() == '\r') field.pop_back();
  if (field.empty()) {
    value = 0;
    return true;
  }
  size_t i = (field[0] == '+' || field[0] == '-') ? 1 : 0;
  if (i == field.size()) return false;
  int64_t v = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    v = v * 10 + (field[i] - '0');
  }
  value = field[0] == '-' ? -v : v;
  return true;
}

// Key of a record: the first three characters, blank-padded.
std::string record_key(const std::string& line) {
  std::string key = line.substr(0, std::min<size_t>(line.size(), 3));
  key.resize(3, ' ');
  return key;
}

int64_t ig64(int word) {
  return static_cast<int64_t>(ig(word));
}

// Element counts of the nine solid classes (words 1..9), shells and the shape
// groups used by several formulas.
struct ElementCounts {
  int64_t t[10] = {};  // t[1]..t[9]
  int64_t shells = 0, kt = 0, kh = 0, kp = 0;
};

ElementCounts element_counts() {
  ElementCounts c;
  for (int k = 1; k <= 9; ++k) c.t[k] = ig64(kSolidCountFirst + k - 1);
  c.shells = ig64(kShellCount);
  c.kt = c.t[1] + c.t[3] + c.t[5];
  c.kh = c.t[2] + c.t[4] + c.t[6];
  c.kp = c.t[7] + c.t[8] + c.t[9];
  return c;
}

// The reservation formulas scale by 1.2 in single precision, truncated.
int64_t scaled_1_2(int64_t value) {
  return static_cast<int64_t>(1.2f * static_cast<float>(value));
}

}  // namespace

void read_file_memory_usage_(int64_t& ni, int64_t& nr, int64_t& ns, int64_t& nc) {
  const std::string name = memory_file_name();
  {
    std::ifstream in(name);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
      int64_t value = 0;
      if (!read_value_field(line, value)) break;
      const std::string key = record_key(line);
      if (key == "ia ") ni = value;
      if (key == "ra ") nr = value;
      if (key == "sa ") ns = value;
      if (key == "ca ") nc = value;
    }
  }
  std::remove(name.c_str());
}

void write_file_memory_usage_() {
  // The next run sizes its pools from this file: it is written whole, and a
  // failed write or close ends the run rather than leave a cut file to be
  // read. A folder that takes no file is passed over.
  const std::string name = memory_file_name();
  if (!unit_open_whole(kUnitMemoryFile, name)) return;
  const DbPool order[] = {kPoolC, kPoolS, kPoolI, kPoolR};
  char line[64];
  for (DbPool p : order) {
    std::snprintf(line, sizeof line, "%sa %10lld", std::string(db_pool_letter(p)).c_str(),
                  static_cast<long long>(db_allocated_size(p)));
    unit_write_line(kUnitMemoryFile, line);
  }
  if (!unit_close_whole(kUnitMemoryFile, name)) report_write_fault_(name, errno);
}

void alloc_memory_global_(int64_t nr, int64_t ns, int64_t ni, int64_t nc) {
  const int64_t amount[kDbPoolCount] = {ni, nr, ns, nc};
  db_apply_all_growths();
  for (DbPool p : {kPoolR, kPoolS, kPoolI, kPoolC})
    if (amount[p] > 0) db_alloc_pool(p, amount[p] + db_used_size(p));
}

void alloc_memory_nodes_(int32_t stage) {
  const ElementCounts c = element_counts();
  const int64_t nodes = ig64(kNodeCount), faces = ig64(kFaceCount), all = ig64(kElementCount);
  if (stage == 1) {
    const int64_t top_user_node = ig64(kLargestNodeId), top_user_element = ig64(kLargestElementId);
    const int64_t ccon = 2 * (4 * c.kt + 8 * c.kh + 6 * c.kp + 4 * c.shells);
    alloc_memory_global_(3 * nodes, 0,
                         ccon + 3 * nodes + 2 * top_user_node + 5 * top_user_element + 1, 0);
  } else if (stage == 2) {
    const int64_t sph = ig64(kSphPresent);
    const int64_t widest = std::max({6 * nodes, 3 * faces, 3 * all, 3 * sph});
    alloc_memory_global_(38 * nodes + std::max(6 * nodes, faces), nodes + faces,
                         widest + 3 + 55 * nodes + faces + 2 * all + 11, 0);
  }
}

void alloc_memory_elements_(int32_t stage) {
  const ElementCounts c = element_counts();
  if (stage == 1) {
    // Per class code 1..9: reals a + (points) * (fields per point), single reals,
    // integers.
    static constexpr int64_t kA[10] = {0, 100, 670, 364, 2209, 786, 5206, 495, 802, 2455};
    static constexpr int64_t kS[10] = {0, 12, 76, 36, 220, 94, 516, 52, 77, 228};
    static constexpr int64_t kI[10] = {0, 23, 38, 39, 57, 39, 94, 31, 43, 65};
    const int64_t fields = ig64(kFieldValueCount);
    int64_t r = 2 * c.shells, s = 0, i = 11 * c.shells, largest = 0;
    for (int k = 1; k <= 9; ++k) {
      r += (kA[k] + kClassPoints[k] * fields) * c.t[k];
      s += kS[k] * c.t[k];
      i += kI[k] * c.t[k];
      largest = std::max(largest, c.t[k]);
    }
    alloc_memory_global_(r, s, i + 10 * largest, 0);
  } else if (stage == 2) {
    const int64_t x = 6 * c.kh + 4 * c.kt + 5 * c.kp + c.shells;
    const int64_t y = 9 * c.kp + 12 * c.kh + 6 * c.kt + 4 * c.shells;
    int64_t history = 0;
    for (int word = kHistoryLengthFirst; word < kHistoryLengthFirst + 9; ++word)
      history += ig64(word);
    alloc_memory_global_(scaled_1_2(4 * y + 10 * x + history), scaled_1_2(6 * x),
                         scaled_1_2(40 * x + 18 * y + 3), 0);
  }
}

void alloc_memory_node_split_(int32_t stage, int32_t n32, int32_t m32) {
  const int64_t n = n32, m = m32;
  const int64_t nodes = ig64(kNodeCount), records = ig64(kNodeSplitting);
  switch (stage) {
    case 1:
      alloc_memory_global_(15 * records + 5 * n, 0, 11 * records + 13 * n + 12 * nodes + 1, 0);
      break;
    case 2: {
      const int64_t all = ig64(kElementCount);
      alloc_memory_global_(2 * nodes, 10 * all, 3 * nodes + 12 * n + ig64(kFaceCount) + 2 * all, 0);
      break;
    }
    case 3:
      alloc_memory_global_(15 * n, 0, 11 * n + 12 * m, 0);
      break;
    case 4:
      alloc_memory_global_(0, 0, n + ig64(kEdgeCount) + 1, 0);
      break;
    default:
      break;
  }
}

void alloc_memory_constraint_factors_(int32_t a, int32_t b) {
  alloc_memory_global_(int64_t{a} + 3 * int64_t{b}, 0,
                       int64_t{a} + b + 2 * ig64(kNodeCount) + 40000, 0);
}

void alloc_memory_contact_(int32_t stage, int32_t n32, int32_t m32) {
  const int64_t n = n32, m = m32;
  const int64_t nodes = ig64(kNodeCount), faces = ig64(kFaceCount), contacts = ig64(kContactCount);
  const int64_t triangles = ig64(kContactTriangleCount);
  const bool gpu_contact = ig(kGpuContact) != 0;
  switch (stage) {
    case 1: {
      const int64_t parts = ig64(kPartCount), second_count = ig64(kLegacyContactCounter);
      alloc_memory_global_(96 * faces + 100 * n,
                           3 * nodes * (std::max(second_count, contacts) + 2) + parts + 6 * faces,
                           parts * parts + nodes, 0);
      break;
    }
    case 2: {
      int64_t i = faces + n + 18 * triangles + 1;
      if (!gpu_contact) i += 40 * triangles;
      alloc_memory_global_(0, 2 * m + 15 * nodes + 5 * faces + 39 * triangles + contacts * nodes, i,
                           0);
      break;
    }
    case 3: {
      const int64_t points = ig64(kContactPointCount),
                    candidates = ig64(kCandidatesPerContactPoint);
      int64_t i = triangles + 5 * n + nodes + candidates * points;
      i += ig(kGpuContact) == 1 ? 28 * points : candidates * points;
      alloc_memory_global_(10 * n, 11 * n + triangles, i, 0);
      break;
    }
    default:
      break;
  }
}

void alloc_memory_particles_(int32_t a32, int32_t b32, int32_t c32, int32_t d32) {
  const int64_t a = a32, b = b32, c = c32, d = d32;
  const int64_t nodes = ig64(kNodeCount), faces = ig64(kFaceCount);
  const int64_t domains = ig64(kParticleDomainPresent), particles = ig64(kParticleCount);
  const int64_t contact_list = ig64(kParticleContactListLength);
  int64_t s = 104 * particles + 6 * nodes + b + 46 * c + 6 * faces + 4 * d + 1;
  int64_t i = 44 * particles + 49 * b + domains * faces + a + 1;
  if (ig(kGpuParticleDomain) != 0) {
    s += 100 * domains;
    i += 100 * domains;
  } else {
    i += 3 * contact_list * particles;
    const int32_t follow = ig(kParticleDomainRun);
    if ((follow == 0 && ig(kParticleSetupOptionA) == 0) || (follow == 1 && d > 0))
      s += 6 * contact_list * particles;
  }
  if (ig(kParticleSetupOptionB) > 0) {
    i += 2 * c;
    s += 19 * c;
  }
  alloc_memory_global_(0, s, i, 0);
}

// The initial deformation gradients of a class are created when the first
// one is stored: most models never store one, and the nine values per point
// are the largest array such a model would otherwise carry unused. Created
// as the identity at every point. Grows the real pool: callers re-read
// positions after it and never call it inside a parallel region.
bool ini_fmat_allocated_(int32_t cls) {
  if (!is_solid_class(cls)) return false;
  const int64_t need = 9LL * kClassPoints[cls] * solid_element_count(cls);
  return db_capacity(kPoolR, class_arrays(cls).ini_fmat) >= need;
}

void ensure_ini_fmat_(int32_t cls) {
  if (!is_solid_class(cls) || ini_fmat_allocated_(cls)) return;
  const slot::R s = class_arrays(cls).ini_fmat;
  const int64_t points = int64_t{kClassPoints[cls]} * solid_element_count(cls);
  db_expand(s, 9 * points - db_capacity(kPoolR, s));
  double* f0 = db_view(s).data();
  for (int64_t p = 0; p < points; ++p)
    for (int k = 0; k < 9; ++k) f0[9 * p + k] = k % 4 == 0 ? 1.0 : 0.0;
}

// The parameter store is created with room for 100,000 parameters so the
// deck reader never has to grow it; once the model is built it keeps room
// for the parameters defined (at least 64). A later definition grows it
// again as during the input. The include-file tree (300,000 positions at the
// start) and the include transformations keep their filled entries only:
// every reader stops at the filled length and every writer appends, so a
// restart that merges further files grows them again.
void release_parameter_room_() {
  const int64_t n = std::max<int64_t>(ig64(kParameterCount), 64);
  struct Field {
    DbPool pool;
    int64_t slot;
    int64_t keep;
  };
  const Field fields[] = {
      {kPoolI, slot::ip_parm_size, n},
      {kPoolI, slot::ip_parm_nrow, n},
      {kPoolI, slot::ip_parm_unit, 2 * n},
      {kPoolI, slot::ip_parm_scope, 2 * n},
      {kPoolI, slot::ip_parm_file, n},
      {kPoolI, slot::ip_parm_line, n},
      {kPoolI, slot::ip_parm_used, n},
      {kPoolI, slot::ip_parm_name, kParameterNameWidth * n},
      {kPoolR, slot::ip_parm_value, kParameterValueSlots * n},
      {kPoolR, slot::ip_parm_unit_sf, n},
      {kPoolC, slot::ip_parm_cname, kParameterDescriptionWidth * n},
      {kPoolI, slot::ip_parm_type, n},
      {kPoolI, slot::ip_file_tree, db_filled_length(kPoolI, slot::ip_file_tree)},
      {kPoolI, slot::ip_transform_idat, db_filled_length(kPoolI, slot::ip_transform_idat)},
      {kPoolR, slot::ip_transform_rdat, db_filled_length(kPoolR, slot::ip_transform_rdat)},
  };
  {
    const DbGrowthBatch batch;
    for (const Field& f : fields) {
      const int64_t extra = db_capacity(f.pool, f.slot) - f.keep;
      if (extra <= 0) continue;
      switch (f.pool) {
        case kPoolI:
          db_expand(static_cast<slot::I>(f.slot), -extra);
          break;
        case kPoolR:
          db_expand(static_cast<slot::R>(f.slot), -extra);
          break;
        case kPoolC:
          db_expand(static_cast<slot::C>(f.slot), -extra);
          break;
        default:
          break;
      }
    }
  }
  // A filled length never reaches past the array.
  for (const Field& f : fields) {
    DbSlotPair& pair = db_pair(f.pool, f.slot);
    pair.last = std::min(pair.last, pair.first + db_capacity(f.pool, f.slot) - 1);
  }
}
