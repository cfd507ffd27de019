// Smoothing parameters of the node-normal set-up: refinement-interface flags,
// the SMOOTH_MESH commands with their echo, and the part smoothing angles.
#include "model/topology/node_smoothing.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "text.h"

namespace {

constexpr int32_t kw = kKeywordSmoothMesh;
constexpr int kTitleLength = 160;  // two title lines per command
constexpr int kCsysRecord = 100;   // reals per coordinate system
constexpr int kPartRealWords = 1000;
constexpr int kPartSmoothingAngle = 3;
// Stands for no restriction: it is the starting edge limit of each node, and a command that leaves
// its limit at 0 gets it too.
constexpr double kNoLimit = 1e20;

// The smaller of a and b; a NaN a is replaced by b.
double smaller(double a, double b) {
  // A NaN b needs no test: std::min returns a unless b < a, and that comparison is false for a
  // NaN.
  return is_nan_(a) ? b : std::min(a, b);
}

// read_command fills this by position, so the order of the fields must match the order of its
// initializer list.
struct SmoothCommand {
  int32_t type, id, interior, geometry, match, csys;
  double alpha_max, edge_limit;
};

// Integer 6 of the record is not read. An id of -100 becomes 0, so the echo prints 0;
// init_smoothing_commands_ puts -100 back for type 100.
SmoothCommand read_command(int32_t k) {
  auto i = [k](int j) { return command_record_integer(kw, k, j); };
  SmoothCommand c{i(1),
                  i(2),
                  i(3),
                  i(4),
                  i(5),
                  i(7),
                  command_record_real(kw, k, 1),
                  command_record_real(kw, k, 2)};
  if (c.id == -100) c.id = 0;
  return c;
}

// Runs before the command is changed or converted, so it prints alpha_max as read and not in
// radians. The heading appears with the first command alone.
void echo(int32_t k, const SmoothCommand& c) {
  if (k == 1) {
    constexpr std::string_view heading = "[ SMOOTH MESH ]";
    write_iinfo_(heading, 0, static_cast<int32_t>(heading.size()), 0);
    write_blank_();
  }
  std::array<char, kTitleLength> title{};
  int32_t has_title = 0;
  // Titles lie end to end and count from 1, so command 3 starts at character 160 * 2 + 1 = 321.
  set_title_(command_text(kw, int64_t{kTitleLength} * (k - 1) + 1, kTitleLength), title, has_title,
             kTitleLength);
  const std::string_view shown = trim_right_blanks({title.data(), title.size()});
  std::array<char, kEntityTypeNameWidth> type_name{};
  get_entity_type_(c.type, type_name);
  const std::string_view type_text = trim_right_blanks({type_name.data(), type_name.size()});
  write_iinfo_(info_label("  COMMAND ID"), k, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  TITLE"), shown, kInfoLabelWidth, static_cast<int32_t>(shown.size()));
  write_cinfo_(info_label("  Entity type"), type_text, kInfoLabelWidth,
               static_cast<int32_t>(type_text.size()));
  write_iinfo_(info_label("  Entity ID"), c.id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  alpha_max"), c.alpha_max, kInfoLabelWidth);
  write_iinfo_(info_label("  Interior"), c.interior, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Geometry ID"), c.geometry, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Coordinate system ID"), c.csys, kInfoLabelWidth, 1);
  write_blank_();
}

// Largest exterior flag over the nodes of a split group (0 without records).
int32_t group_exterior(int32_t group) {
  // A group owns the records from ptr(group) up to, but not including, ptr(group + 1). Each has 12
  // words with the node in the first, so record 3 is read at word 25.
  const auto ptr = db_view(slot::ip_split_ptr);
  const auto list = db_view(slot::ip_split_list);
  const auto ext = db_view(slot::ip_node_ext);
  int32_t e = 0;
  for (int32_t r = ptr(group); r < ptr(group + 1); ++r)
    e = std::max(e, ext(list(12LL * (r - 1) + 1)));
  return e;
}

// With node splitting on, the nodes of one group share the group's largest flag and so get the
// same answer. A node in group 0 uses its own flag.
int32_t exterior_test(int32_t n) {
  if (ig(kNodeSplitting) > 0) {
    const int32_t group = db_at(slot::ip_split_n2g, 2LL * n);
    if (group != 0) return group_exterior(group);
  }
  return db_at(slot::ip_node_ext, n);
}

}  // namespace

// Has to run before the other steps, which index these arrays by node or face number. The start
// values suit the later minimum searches: 100 lies above a real angle in radians, and an
// angle_match of 1 can be lowered by a command but not raised.
void init_smoothing_work_(SmoothingWork& w) {
  const auto n = static_cast<size_t>(ig(kNodeCount));
  w.smooth_angle.assign(n, 0.0);
  w.part_angle.assign(n, 100.0);
  w.edge_limit.assign(n, kNoLimit);
  w.angle_match.assign(n, 1);
  w.interior.assign(n, 0);
  w.csys_axis.assign(3 * n, 0.0);
  w.csys_origin.assign(3 * n, 0.0);
  w.csys_flag.assign(n, 0);
  w.refine_flag.assign(n, 0);
  w.face_refine_flag.assign(static_cast<size_t>(ig(kFaceCount)), 0);
  w.csys_type = 0;
  w.node_curved.assign(n, 0);
  w.node_feature.assign(n, 0);
  w.node_disp.assign(3 * n, 0.0);
  w.node_relax_disp.assign(3 * n, 0.0);
  w.face_trim_flag.assign(static_cast<size_t>(ig(kFaceCount)), 0);
}

// User IDs that node_u2i_ does not resolve to a positive number are skipped. Faces are flagged
// last because they depend on the final node flags.
void init_smoothing_refine_flags_(SmoothingWork& w, std::span<const int32_t> first,
                                  std::span<const int32_t> second) {
  for (auto list : {first, second})
    for (int32_t id : list)
      if (const int32_t k = node_u2i_(id, 0); k > 0) w.refine_flag[static_cast<size_t>(k - 1)] = 1;
  const int32_t n = ig(kNodeCount);
  // A split node takes over the flag of the node it maps to, replacing its own, so this has to
  // follow the loop over the two lists.
  if (ig(kNodeSplitting) > 0) {
    for (int32_t k = 1; k <= n; ++k)
      if (const int32_t m = db_at(slot::ip_split_n2m, k); m != 0)
        w.refine_flag[static_cast<size_t>(k - 1)] = w.refine_flag[static_cast<size_t>(m - 1)];
  }
  const auto face_1 = db_view(slot::ip_face_1);
  for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
    int32_t c[4];
    for (int k = 0; k < 4; ++k) c[k] = face_1(6LL * (f - 1) + k + 1);
    // A triangle stores 0 as corner 4. Repeating corner 3 keeps the index below valid and leaves
    // the result unchanged.
    if (c[3] == 0) c[3] = c[2];
    bool all = true;
    for (int k = 0; k < 4; ++k) all = all && w.refine_flag[static_cast<size_t>(c[k] - 1)] == 1;
    w.face_refine_flag[static_cast<size_t>(f - 1)] = all ? 1 : 0;
  }
}

// Commands apply in input order, and overlaps are settled per value: the smoothing angle and the
// coordinate system come from the last command that selects the node, edge limit and angle match
// keep the smallest value, and an interior flag stays set once given.
void init_smoothing_commands_(SmoothingWork& w) {
  const int32_t count = command_count(kw), n = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(n)), inside(static_cast<size_t>(n));
  for (int32_t k = 1; k <= count; ++k) {
    SmoothCommand c = read_command(k);
    echo(k, c);
    double axis[3] = {0, 0, 0}, origin[3] = {0, 0, 0};
    if (c.csys != 0) {
      const int32_t s = csys_u2i_(c.csys, 0);
      if (s == 0) error0_(kw, k, 0, 9, kMsgInvalidCoordinateSystemId, 1);
      // Reals 1-3 of a system's record are the origin and 4-6 the axis. System 2 starts at real
      // 101.
      const double* d = &db_at(slot::ip_csys_rdat, int64_t{kCsysRecord} * (s - 1) + 1);
      for (int i = 0; i < 3; ++i) origin[i] = d[i], axis[i] = d[3 + i];
      w.csys_type = csys_type_(s);
    }
    const double alpha = std::numbers::pi * c.alpha_max / 180.0;
    // A limit of 0 becomes kNoLimit, so such a command cannot loosen or tighten what an earlier
    // one set.
    const double limit = c.edge_limit == 0.0 ? kNoLimit : c.edge_limit;
    // Done after the echo, which therefore still shows type 100 and the ID as read.
    if (c.type == 100) c.type = kEntityPartSet, c.id = -100;
    std::fill(mask.begin(), mask.end(), 0);
    mark_nodes_in_entity_(mask, c.type, c.id, kw);
    if (c.geometry != 0) {
      std::fill(inside.begin(), inside.end(), 0);
      // A copy goes into the call and is tested for -1 afterwards, so c.geometry keeps the ID that
      // was read.
      int32_t geometry = c.geometry;
      mark_nodes_in_geometry_(geometry, inside, 0);
      if (geometry == -1) error0_(kw, k, 0, 5, kMsgInvalidGeometryId, 1);
      for (size_t j = 0; j < mask.size(); ++j)
        if (inside[j] == 0) mask[j] = 0;
    }
    for (int32_t v = 1; v <= n; ++v) {
      const auto j = static_cast<size_t>(v - 1);
      if (mask[j] == 0) continue;
      if (c.interior == 1) w.interior[j] = 1;
      w.edge_limit[j] = smaller(w.edge_limit[j], limit);
      w.angle_match[j] = std::min(w.angle_match[j], c.match);
      // Without the interior switch of this command, a node that is not exterior gets 0, even if
      // an earlier command gave it an angle. It then falls back to the part angle in
      // init_smoothing_part_angles_. An alpha_max of 30 is stored as 0.5236.
      w.smooth_angle[j] = c.interior == 1 || exterior_test(v) == 1 ? alpha : 0.0;
      if (c.csys != 0) {
        for (int i = 0; i < 3; ++i)
          w.csys_axis[3 * j + i] = axis[i], w.csys_origin[3 * j + i] = origin[i];
        w.csys_flag[j] = 1;
      }
    }
  }
}

// Must follow init_smoothing_commands_, since the last loop reads an angle of 0 as not set; a
// command angle of 0 therefore also yields to the part angle.
void init_smoothing_part_angles_(SmoothingWork& w) {
  std::array<int32_t, 64> nodes{};
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    for (int32_t e = 1; e <= ig(kSolidCountFirst + c - 1); ++e) {
      const int32_t part = element_pid_(e, c);
      // Elements without a part have no part record to read.
      if (part < 1) continue;
      const double a =
          db_at(slot::ip_part_rdata, int64_t{kPartRealWords} * (part - 1) + kPartSmoothingAngle);
      const int32_t count = element_nodes_(e, c, nodes);
      for (int32_t k = 0; k < count; ++k) {
        const int32_t v = nodes[static_cast<size_t>(k)];
        if (v < 1) continue;
        double& p = w.part_angle[static_cast<size_t>(v - 1)];
        p = smaller(p, a);
      }
    }
  }
  // A node that no element with a part reaches keeps the start value 100 here.
  for (size_t j = 0; j < w.smooth_angle.size(); ++j)
    if (w.smooth_angle[j] == 0.0) w.smooth_angle[j] = w.part_angle[j];
}
