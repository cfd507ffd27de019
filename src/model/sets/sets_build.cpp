// The set stores built from the set commands (part, element and face sets),
// the checks of geometry sets, and the set echoes of the info and binary info
// files.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "deck_expressions.h"
#include "deck_reader.h"
#include "element_classes.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_entry.h"
#include "include_transform.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_sets.h"
#include "sets_internal.h"
#include "text.h"
#include "units.h"
#include "util.h"

using namespace sets_detail;

namespace {

// Grows the array only by what is lacking: with room for 100 and a need of 130 the step is 30. An
// array already large enough is left as it is, so the second pass of a builder can call this
// again.
void ensure_capacity(slot::I s, int64_t n) {
  const int64_t have = db_capacity(kPoolI, s);
  if (have < n) db_expand(s, n - have);
}
void ensure_capacity(slot::C s, int64_t n) {
  const int64_t have = db_capacity(kPoolC, s);
  if (have < n) db_expand(s, n - have);
}

constexpr int32_t kAttentionEmptyPartSet = attention::kEmptyPartSet;
constexpr int32_t kAttentionEmptyNodeSet = attention::kEmptyNodeSet;
constexpr int32_t kAttentionEmptyElementSet = attention::kEmptyElementSet;

void iline(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void cline(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}
void heading(std::string_view text) {
  write_iinfo_(text, 0, static_cast<int32_t>(text.size()), 0);
  write_blank_();
}
// A caption and the values eight per line in 10 columns.
void list_lines(std::string_view caption, const std::vector<int32_t>& values) {
  // An empty list prints neither caption nor values, so callers need no test of their own.
  if (values.empty()) return;
  write_iinfo_(caption, 0, static_cast<int32_t>(caption.size()), 0);
  write_ilist_(values, 1, static_cast<int32_t>(values.size()), 0);
}
void empty_set_attention(std::string_view text, int32_t id, int32_t topic) {
  std::string line(text);
  // The ID is joined straight to the text, which must therefore end in a blank.
  line += std::to_string(id);
  write_tattention_(line, static_cast<int32_t>(line.size()));
  write_iattention_("", 0, 0, 0);
  attention_raise_(topic);
}

// Card line (1 = the first card) and field of value j (0-based) of a list
// of eight values per line that starts on card `first_line`.
int32_t list_line(int64_t j, int32_t first_line = 2) {
  return first_line + static_cast<int32_t>(j / 8);
}
int32_t list_field(int64_t j) {
  return static_cast<int32_t>(j % 8) + 1;
}

// ---- Part sets before the mesh tables ---------------------------------------------
// A geometry whose test needs data built after the part sets: a coordinate
// system, a part surface, seed growth, or a combination holding one.
bool needs_mesh(int32_t geometry_id, int depth = 0) {
  const int32_t g = geo_ordinal(geometry_id);
  // An unknown ID counts as needing nothing here; part_set_members reports it before asking.
  if (g == 0) return false;
  const int32_t type = geo_int(g, 3);
  if (geo_int(g, 2) > 0) return true;
  if (type == kGeoPart || type == kGeoSeedNode || type == kGeoSeedCoordinate) return true;
  // Members are examined one level deep. The depth test keeps a combination that names itself,
  // directly or through another, from recursing without end.
  if (type == kGeoCombination && depth == 0)
    for (int k = 6; k <= 13; ++k) {
      // Member IDs are stored as reals and may carry a sign, so they are rounded and stripped of
      // it before the lookup.
      const int32_t m = std::abs(static_cast<int32_t>(std::lround(geo_real(g, k))));
      if (m != 0 && needs_mesh(m, 1)) return true;
    }
  return false;
}

// Element commands read before the element tables: keyword, class code.
constexpr std::array<std::array<int32_t, 2>, 10> kElementKeywords = {{{2, kTetl},
                                                                      {3, kHexl},
                                                                      {4, kTetq},
                                                                      {5, kHexq},
                                                                      {6, kTetc},
                                                                      {7, kHexc},
                                                                      {34, kPril},
                                                                      {53, kPriq},
                                                                      {50, kPric},
                                                                      {26, kShell}}};

// Corner nodes a geometry test of part selection takes (quadratic prisms
// none).
int32_t selection_corners(int32_t cls) {
  if (cls == kPriq) return 0;
  return class_corner_count(cls);
}

// Serves mark_parts_in_set_2_ while there are no mesh tables: element corners are still user node
// IDs in the raw commands, and their coordinates come from the NODE commands.
void mark_parts_from_commands(std::span<int32_t> part_mask, const GeoQuery& q) {
  // Node ID -> NODE command index, built once.
  const int32_t nodes = keyword_command_count(kKeywordNode);
  const int64_t istride = record_stride(0, kKeywordNode, 1),
                rstride = record_stride(1, kKeywordNode, 3);
  const slot::I ni = db_sub(slot::ip_ikey, kKeywordNode);
  const slot::R nr = db_sub(slot::ip_rkey, kKeywordNode);
  int32_t largest = 0;
  for (int32_t k = 1; k <= nodes; ++k)
    largest = std::max(largest, db_at(ni, istride * (k - 1) + 1));
  // Indexed directly by user ID, so its size follows the largest ID and not the number of nodes. A
  // 0 means no NODE command has that ID.
  std::vector<int32_t> index(static_cast<size_t>(largest) + 1, 0);
  for (int32_t k = 1; k <= nodes; ++k) {
    const int32_t id = db_at(ni, istride * (k - 1) + 1);
    // The first command with an ID wins. IDs 5, 9, 5 give index[5] = 1 and index[9] = 2.
    if (id > 0 && index[static_cast<size_t>(id)] == 0) index[static_cast<size_t>(id)] = k;
  }
  for (const auto& [kw, cls] : kElementKeywords) {
    const int32_t count = keyword_command_count(kw);
    // An element record is its ID, its part ID and then its nodes, hence 2 plus the node count;
    // corner c sits at offset 2 + c.
    const int64_t stride = record_stride(0, kw, 2 + class_node_count(cls));
    const slot::I s = db_sub(slot::ip_ikey, kw);
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t part = part_u2i_(db_at(s, stride * (e - 1) + 2), 0);
      // One corner inside is enough to select a part, so the elements of a part already marked are
      // skipped without a geometry test.
      if (part == 0 || part_mask[static_cast<size_t>(part - 1)] != 0) continue;
      for (int32_t c = 1; c <= selection_corners(cls); ++c) {
        const int32_t id = db_at(s, stride * (e - 1) + 2 + c);
        // The range test guards the array access. A corner whose node is not defined is passed
        // over, and the remaining corners can still select the part.
        if (id < 1 || id > largest || index[static_cast<size_t>(id)] == 0) continue;
        if (q.inside(&db_at(nr, rstride * (index[static_cast<size_t>(id)] - 1) + 1), 0.0)) {
          part_mask[static_cast<size_t>(part - 1)] = 1;
          break;
        }
      }
    }
  }
}

// Parts of one SET_PART command into `parts` (user IDs, increasing internal
// part order for a geometry, increasing user ID for expression lines).
void part_set_members(int32_t m, int64_t head, std::vector<int32_t>& parts) {
  parts.clear();
  const int32_t geometry = set_value(kKeywordSetPart, head + 1);
  const int32_t transform = set_value(kKeywordSetPart, head + 2);
  int32_t node_offset = 0, element_offset = 0, part_offset = 0;
  include_transform_id_off_(node_offset, element_offset, part_offset, transform);
  const int32_t np = ig(kPartCount);
  if (geometry != 0) {
    if (geo_ordinal(geometry) == 0)
      error1_(kKeywordSetPart, m, 1, 2, kMsgInvalidGeometryId, 1, geometry, 0, 0);
    // Before the mesh tables exist, a geometry that depends on them cannot be evaluated, so it is
    // reported before the query is built.
    if (!mesh_ready() && needs_mesh(geometry))
      error1_(kKeywordSetPart, m, 1, 2, kMsgInvalidValue, 1, geometry, 0, 0);
    const GeoQuery q(geometry, kKeywordSetPart);
    std::vector<int32_t> mask(static_cast<size_t>(np) + 1, 0);
    mark_parts_in_set_2_(mask, q);
    for (int32_t p = 1; p <= np; ++p)
      if (mask[static_cast<size_t>(p - 1)] != 0 && part_has_material(p))
        parts.push_back(part_i2u_(p));
    return;
  }
  // Expression lines: v > 0 includes part o + v, v < 0 excludes o + |v|;
  // exclusion wins in any order.
  const int32_t largest = max_part_id();
  // Indexed by user part ID: 0 not named, 1 included, -1 excluded. Using IDs as the index also
  // removes duplicates and yields the increasing order of the final loop.
  std::vector<int32_t> state(static_cast<size_t>(largest) + 1, 0);
  const slot::C s = db_sub(slot::ip_ckey, kKeywordSetPart);
  const int64_t n = db_filled_length(kPoolC, s);
  int64_t start = 1;
  // Each command's text is a title of kTitleWidth characters, lines of the same width, and a
  // single '*'. The walk passes the m - 1 earlier commands. The title is stepped over untested, so
  // one starting with '*' does not end its command early.
  for (int32_t r = 1; r < m && start <= n; ++r) {
    int64_t p = start + kTitleWidth;
    while (p <= n && db_at(s, p) != '*') p += kTitleWidth;
    start = p + 1;
  }
  int32_t line_number = 1;
  // The '*' is looked for only in the first column of a line, so one inside an expression is read
  // as part of it. The length test keeps a full line within the filled text.
  for (int64_t p = start + kTitleWidth; p + kTitleWidth - 1 <= n && db_at(s, p) != '*';
       p += kTitleWidth) {
    // Counted before the blank test, so blank lines still advance the number and the reported line
    // matches the card.
    ++line_number;
    std::array<char, kTitleWidth> line{};
    for (int k = 0; k < kTitleWidth; ++k) line[static_cast<size_t>(k)] = db_at(s, p + k);
    if (trim_blanks(std::string_view(line.data(), line.size())).empty()) continue;
    error_code_(kKeywordSetPart, m, line_number, 0);
    std::vector<int32_t> values;
    evaluate_integer_list_(line, 1, kTitleWidth, values, 0);
    const size_t examined = std::min(values.size(), static_cast<size_t>(largest));
    for (size_t k = 0; k < examined; ++k) {
      const int32_t v = values[k];
      // The offset is added to the magnitude and the sign is kept for the choice below: with an
      // offset of 100, v = -3 excludes part 103.
      const int32_t id = part_offset + std::abs(v);
      if (v == 0 || id < 1 || id > largest) continue;
      const int32_t part = part_u2i_(id, 0);
      if (part == 0) continue;
      if (!part_has_material(part)) continue;
      int32_t& e = state[static_cast<size_t>(id)];
      // An exclusion overwrites an inclusion, but an inclusion never overwrites an exclusion, so
      // the values 3, -3, 3 leave part 3 out.
      if (v < 0)
        e = -1;
      else if (e != -1)
        e = 1;
    }
  }
  for (int32_t id = 1; id <= largest; ++id)
    if (state[static_cast<size_t>(id)] == 1) parts.push_back(id);
}

// Stops with the two SET_FACE lines and the corner node IDs.
[[noreturn]] void invalid_face(const std::array<int32_t, 4>& ids) {
  std::string text;
  for (int k = 0; k < (ids[3] == 0 ? 3 : 4); ++k) {
    text += ' ';
    text += std::to_string(ids[static_cast<size_t>(k)]);
  }
  for (int unit : {kUnitScreen, kUnitInfo}) {
    list_write(unit, "Error in command *SET_FACE");
    std::string line = "Invalid face with nodes:";
    line += text;
    list_write(unit, line);
  }
  // The GPU side is shut down before the stop because control does not come back from here.
  gpu_destroy_();
  stop_code_(1);
}

// The split face nearest to the centroid of the corners; 0 when none.
int32_t split_face(const std::array<int32_t, 4>& corners) {
  double centre[3] = {0, 0, 0};
  const int count = corners[3] == 0 ? 3 : 4;
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < 3; ++i) centre[i] += coord(corners[static_cast<size_t>(k)])[i] / count;
  double best = 1e20;
  int32_t face = 0;
  for (int k = 0; k < count; ++k) {
    // Only groups reached from the given corners are searched, not all split faces.
    const int32_t g = db_at(slot::ip_split_n2g, 2LL * corners[static_cast<size_t>(k)] - 1);
    if (g == 0) continue;
    for (int32_t r = db_at(slot::ip_split_ptr, g); r < db_at(slot::ip_split_ptr, g + 1); ++r)
      for (int w = 7; w <= 9; ++w) {
        const int32_t f = db_at(slot::ip_split_list, 12LL * (r - 1) + w);
        if (f < 1) continue;
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
          const double d = db_at(slot::ip_face_center, 3LL * (f - 1) + i + 1) - centre[i];
          d2 += d * d;
        }
        const double d = std::sqrt(d2);
        // The comparison is strict, so of two faces at equal distance the one met first is kept.
        if (d < best) best = d, face = f;
      }
  }
  return face;
}

}  // namespace

// Marks are added to what the mask already holds, so a caller wanting one geometry alone must pass
// a cleared mask. The mask is indexed by internal part number less one.
void mark_parts_in_set_2_(std::span<int32_t> part_mask, const GeoQuery& geometry) {
  if (!mesh_ready()) {
    mark_parts_from_commands(part_mask, geometry);
    return;
  }
  std::array<int32_t, 64> nodes{};
  for (int32_t cls : kAllClasses) {
    // A class for which this is 0 cannot select a part here, as its corner loop does not run.
    const int32_t corners = selection_corners(cls);
    for (int32_t e = 1; e <= class_count(cls); ++e) {
      const int32_t part = element_pid_(e, cls);
      if (part < 1 || part_mask[static_cast<size_t>(part - 1)] != 0) continue;
      element_nodes_(e, cls, nodes);
      for (int32_t c = 0; c < corners; ++c) {
        const int32_t n = nodes[static_cast<size_t>(c)];
        if (n > 0 && geometry.inside(coord(n), 0.0)) {
          part_mask[static_cast<size_t>(part - 1)] = 1;
          break;
        }
      }
    }
  }
}

// Runs twice: pass 1 delivers the total and fills IDs, titles and pointers, and pass 2 also stores
// the member list. Members are worked out anew in each pass, so the part data they rest on must
// not change in between if the totals are to agree.
void init_part_set_(int32_t& total, int32_t pass) {
  total = 0;
  if (max_part_id() == 0) return;
  const std::vector<SetRecord> records = set_records(kKeywordSetPart);
  const int32_t sets = static_cast<int32_t>(records.size());
  if (sets == 0) return;
  // Each pair is compared once, and the error names the later command, j + 1 in 1-based counting.
  for (int32_t j = 1; j < sets; ++j)
    for (int32_t i = 0; i < j; ++i)
      if (set_value(kKeywordSetPart, records[static_cast<size_t>(i)].head) ==
          set_value(kKeywordSetPart, records[static_cast<size_t>(j)].head))
        error1_(kKeywordSetPart, j + 1, 1, 1, kMsgMultiplyDefinedPartSetId, 1,
                set_value(kKeywordSetPart, records[static_cast<size_t>(j)].head), 0, 0);
  ensure_capacity(slot::ip_part_set_id, sets);
  ensure_capacity(slot::ip_part_set_ptr, sets + 1LL);
  ensure_capacity(slot::ip_part_set_title, static_cast<int64_t>(kTitleWidth) * sets);
  std::vector<std::vector<int32_t>> members(static_cast<size_t>(sets));
  for (int32_t m = 1; m <= sets; ++m) {
    const SetRecord& r = records[static_cast<size_t>(m - 1)];
    // The cycle values follow ID, geometry and transform in the record, and must be in place
    // before the expressions of this set are evaluated. A short record is filled up with 0: with
    // head 10 and end 15, values come from 13 and 14 and the other three are 0.
    for (int32_t k = 1; k <= 5; ++k)
      repeat_cycle_(k) = r.head + 2 + k < r.end ? set_value(kKeywordSetPart, r.head + 2 + k) : 0;
    db_at(slot::ip_part_set_id, m) = set_value(kKeywordSetPart, r.head);
    const std::string title = blank_padded(set_title(kKeywordSetPart, m), kTitleWidth);
    for (int k = 0; k < kTitleWidth; ++k)
      db_at(slot::ip_part_set_title, static_cast<int64_t>(kTitleWidth) * (m - 1) + k + 1) =
          title[static_cast<size_t>(k)];
    part_set_members(m, r.head, members[static_cast<size_t>(m - 1)]);
    total += static_cast<int32_t>(members[static_cast<size_t>(m - 1)].size());
  }
  // Set m owns entries ptr(m) to ptr(m + 1) - 1. Member counts 2, 0, 3 give pointers 1, 3, 3, 6,
  // so an empty set has equal neighbours and the closing pointer spares the last set a special
  // case.
  int32_t next = 1;
  if (pass == 2) ensure_capacity(slot::ip_part_set_list, total);
  for (int32_t m = 1; m <= sets; ++m) {
    db_at(slot::ip_part_set_ptr, m) = next;
    for (int32_t id : members[static_cast<size_t>(m - 1)]) {
      if (pass == 2) db_at(slot::ip_part_set_list, next) = id;
      ++next;
    }
  }
  db_at(slot::ip_part_set_ptr, sets + 1) = next;
}

// Follows the same two passes as the part sets, but validates the element IDs in both, so a bad ID
// is already found while counting.
void init_element_set_(int32_t& total, int32_t pass) {
  total = 0;
  if (ig(kLargestElementId) == 0) return;
  const std::vector<SetRecord> records = set_records(kKeywordSetElement);
  const int32_t sets = static_cast<int32_t>(records.size());
  if (sets == 0) return;
  ensure_capacity(slot::ip_element_set_id, sets);
  ensure_capacity(slot::ip_element_set_ptr, sets + 1LL);
  // Zeros are padding of the eight-value cards and are not members. The loop below skips them in
  // the same way, which keeps total equal to the number of pairs stored.
  for (const SetRecord& r : records)
    for (int64_t p = r.head + 1; p < r.end; ++p)
      total += set_value(kKeywordSetElement, p) != 0 ? 1 : 0;
  if (pass == 2) ensure_capacity(slot::ip_element_set_list, 2LL * total);
  int32_t next = 1;
  for (int32_t m = 1; m <= sets; ++m) {
    const SetRecord& r = records[static_cast<size_t>(m - 1)];
    db_at(slot::ip_element_set_id, m) = set_value(kKeywordSetElement, r.head);
    db_at(slot::ip_element_set_ptr, m) = next;
    for (int64_t p = r.head + 1; p < r.end; ++p) {
      const int32_t v = set_value(kKeywordSetElement, p);
      if (v == 0) continue;
      // An ID naming no element never becomes a pair.
      int32_t index = 0, cls = 0;
      // An ID outside 1 to the largest skips the lookup, leaving index and cls at 0, and so falls
      // into the same error as an unused ID within the range.
      if (v > 0 && v <= ig(kLargestElementId)) element_u2i_(v, index, cls);
      if (index == 0 || cls == 0)
        error1_(kKeywordSetElement, m, list_line(p - r.head - 1), list_field(p - r.head - 1),
                kMsgInvalidElementId, 1, v, 0, 0);
      // A member takes two entries, index then class, because an index is only unique within its
      // class. Member 3 fills entries 5 and 6, while the pointers count members and not entries.
      if (pass == 2) {
        db_at(slot::ip_element_set_list, 2LL * next - 1) = index;
        db_at(slot::ip_element_set_list, 2LL * next) = cls;
      }
      ++next;
    }
  }
  db_at(slot::ip_element_set_ptr, sets + 1) = next;
  for (int32_t j = 2; j <= sets; ++j)
    for (int32_t i = 1; i < j; ++i)
      if (db_at(slot::ip_element_set_id, i) == db_at(slot::ip_element_set_id, j))
        error1_(kKeywordSetElement, j, 1, 1, kMsgMultiplyDefinedElementSetId, 1,
                db_at(slot::ip_element_set_id, j), 0, 0);
}

void init_geo_set_() {
  const std::vector<SetRecord> records = set_records(kKeywordSetGeometry);
  const int32_t sets = static_cast<int32_t>(records.size());
  if (sets == 0) return;
  for (int32_t j = 1; j < sets; ++j)
    for (int32_t i = 0; i < j; ++i)
      if (set_value(kKeywordSetGeometry, records[static_cast<size_t>(i)].head) ==
          set_value(kKeywordSetGeometry, records[static_cast<size_t>(j)].head))
        error0_(kKeywordSetGeometry, j + 1, 1, 1, kMsgDuplicatedGeometrySetId, 1);
  for (int32_t m = 1; m <= sets; ++m) {
    const SetRecord& r = records[static_cast<size_t>(m - 1)];
    // Geometry IDs start two places after the head, so that much is subtracted to get the card and
    // field for the error.
    for (int64_t p = r.head + 2; p < r.end; ++p) {
      const int32_t v = set_value(kKeywordSetGeometry, p);
      // A negative entry refers to the geometry of the same magnitude, so the sign is dropped for
      // the lookup but kept in the message.
      if (v != 0 && geo_ordinal(std::abs(v)) == 0)
        error1_(kKeywordSetGeometry, m, list_line(p - r.head - 2), list_field(p - r.head - 2),
                kMsgInvalidGeometryId, 1, v, 0, 0);
    }
  }
  heading("[ GEOMETRY SETS ]");
  for (int32_t m = 1; m <= sets; ++m) {
    const SetRecord& r = records[static_cast<size_t>(m - 1)];
    iline("  SET ID", set_value(kKeywordSetGeometry, r.head));
    cline("  TITLE", set_title(kKeywordSetGeometry, m));
    write_blank_();
    std::vector<int32_t> values;
    int64_t last_positive = 0;
    // The echo stops at the last positive value, which removes the padding but keeps zeros further
    // in: 4, 0, 2, 0, 0 is listed as 4, 0, 2. Without a positive value the list stays empty and
    // its caption is not printed.
    for (int64_t p = r.head + 2; p < r.end; ++p)
      if (set_value(kKeywordSetGeometry, p) > 0) last_positive = p;
    for (int64_t p = r.head + 2; p <= last_positive; ++p)
      values.push_back(set_value(kKeywordSetGeometry, p));
    list_lines("  Geometries in set:", values);
    write_blank_();
  }
}

void init_face_set_(int32_t& total, int32_t pass) {
  total = 0;
  const std::vector<SetRecord> records = set_records(kKeywordSetFace);
  const int32_t sets = static_cast<int32_t>(records.size());
  if (sets == 0) return;
  ensure_capacity(slot::ip_face_set_id, sets);
  ensure_capacity(slot::ip_face_set_ptr, sets + 1LL);
  // Four values make a face and an incomplete group is dropped: 10 values count as 2 faces. The
  // bound p + 3 < r.end below leaves out the same remainder, so the list is never filled beyond
  // total.
  for (const SetRecord& r : records) total += static_cast<int32_t>((r.end - r.head - 1) / 4);
  if (pass == 2) {
    ensure_capacity(slot::ip_face_set_list, total);
    heading("[ FACE SETS ]");
  }
  const bool splitting = ig(kNodeSplitting) != 0;
  int32_t next = 1;
  for (int32_t m = 1; m <= sets; ++m) {
    const SetRecord& r = records[static_cast<size_t>(m - 1)];
    db_at(slot::ip_face_set_id, m) = set_value(kKeywordSetFace, r.head);
    db_at(slot::ip_face_set_ptr, m) = next;
    const int32_t first = next;
    for (int64_t p = r.head + 1, group = 0; p + 3 < r.end; p += 4, ++group) {
      // Counting needs no node lookup, so faces are resolved and node IDs checked in pass 2.
      if (pass == 1) {
        ++next;
        continue;
      }
      std::array<int32_t, 4> ids{}, corners{};
      for (int k = 0; k < 4; ++k) {
        ids[static_cast<size_t>(k)] = set_value(kKeywordSetFace, p + k);
        const int32_t id = ids[static_cast<size_t>(k)];
        // A zero fourth node means a triangle and stays 0 in corners; a zero in the first three
        // places goes through the lookup like any other ID.
        if (k == 3 && id == 0) continue;
        corners[static_cast<size_t>(k)] = node_u2i_(id, 0);
        if (corners[static_cast<size_t>(k)] == 0)
          error1_(kKeywordSetFace, m, 2 + static_cast<int32_t>(group), k + 1, kMsgInvalidNodeId, 1,
                  id, 0, 0);
      }
      if (splitting) {
        bool grouped = false;
        // The search by distance is made only if a corner belongs to a split group; other faces
        // keep the nodes as given.
        for (int32_t c : corners)
          grouped = grouped || (c > 0 && db_at(slot::ip_split_n2g, 2LL * c - 1) != 0);
        const int32_t f = grouped ? split_face(corners) : 0;
        if (f > 0) {
          for (int k = 0; k < 4; ++k) {
            const int32_t c = face_corner(f, k + 1);
            if (k == 3 && c == 0) continue;
            corners[static_cast<size_t>(k)] = c;
            // The command record itself is rewritten with the user IDs of the split face, so later
            // readers of the record see the face that was stored. A triangle's fourth value is not
            // touched.
            db_at(db_sub(slot::ip_ikey, kKeywordSetFace), p + k) = node_i2u_(c);
          }
          if (face_corner(f, 4) == 0) corners[3] = 0;
        }
      }
      const int32_t face = corner_nodes_2_face_id_(corners, 0);
      // ids was filled before the record was rewritten, so the message shows the nodes as they
      // stood in the command.
      if (face == 0) invalid_face(ids);
      db_at(slot::ip_face_set_list, next++) = face;
    }
    if (pass == 2) {
      iline("  FACE SET ID", db_at(slot::ip_face_set_id, m));
      cline("  TITLE", set_title(kKeywordSetFace, m));
      iline("  Number of faces in set", next - first);
      write_blank_();
      std::vector<int32_t> faces;
      for (int32_t k = first; k < next; ++k) faces.push_back(db_at(slot::ip_face_set_list, k));
      if (!faces.empty()) write_ibnfo_(kBnfoFaceSet, db_at(slot::ip_face_set_id, m), faces);
    }
  }
  db_at(slot::ip_face_set_ptr, sets + 1) = next;
}

void write_node_set_info_() {
  const std::vector<SetRecord> records = set_records(kKeywordSetNode);
  if (records.empty()) return;
  heading("[ NODE SETS ]");
  const int32_t n = node_count();
  std::vector<int32_t> mask(static_cast<size_t>(n) + 1);
  for (size_t k = 0; k < records.size(); ++k) {
    int32_t id = set_value(kKeywordSetNode, records[k].head);
    // Keeps the ID read from the record for the echo, whatever mark_set_ does with id.
    const int32_t set_id = id;
    // One mask serves all the sets, so it must be cleared each time or nodes of earlier sets would
    // be listed again.
    std::fill(mask.begin(), mask.end(), 0);
    mark_set_(id, kKeywordSetNode, mask, 0);
    std::vector<int32_t> ids;
    for (int32_t i = 1; i <= n; ++i)
      if (mask[static_cast<size_t>(i - 1)] != 0) ids.push_back(node_i2u_(i));
    iline("  SET ID", set_id);
    cline("  TITLE", set_title(kKeywordSetNode, static_cast<int32_t>(k) + 1));
    iline("  Number of nodes", static_cast<int32_t>(ids.size()));
    write_blank_();
    if (!ids.empty()) write_ibnfo_(kBnfoNodeSet, set_id, ids);
    if (ids.empty()) empty_set_attention("Empty node set with id ", set_id, kAttentionEmptyNodeSet);
  }
}

// Reads the commands and not the stored pairs, so the IDs appear in the order written and a
// repeated ID is counted each time.
void write_element_set_info_() {
  const std::vector<SetRecord> records = set_records(kKeywordSetElement);
  if (records.empty()) return;
  heading("[ ELEMENT SETS ]");
  for (size_t k = 0; k < records.size(); ++k) {
    const SetRecord& r = records[k];
    const int32_t set_id = set_value(kKeywordSetElement, r.head);
    std::vector<int32_t> ids;
    for (int64_t p = r.head + 1; p < r.end; ++p) {
      const int32_t v = set_value(kKeywordSetElement, p);
      if (v == 0) continue;
      if (v < 1 || v > ig(kLargestElementId))
        error1_(kKeywordSetElement, static_cast<int32_t>(k) + 1, list_line(p - r.head - 1),
                list_field(p - r.head - 1), kMsgInvalidElementId, 1, v, 0, 0);
      ids.push_back(v);
    }
    iline("  SET ID", set_id);
    cline("  TITLE", set_title(kKeywordSetElement, static_cast<int32_t>(k) + 1));
    iline("  Number of elements", static_cast<int32_t>(ids.size()));
    write_blank_();
    if (!ids.empty()) write_ibnfo_(kBnfoElementSet, set_id, ids);
    if (ids.empty())
      empty_set_attention("Empty element set with id ", set_id, kAttentionEmptyElementSet);
  }
}

// Relies on the arrays of init_part_set_, including the list that only its pass 2 stores, so that
// pass must have run first.
void write_part_set_info_() {
  const int32_t sets = keyword_command_count(kKeywordSetPart);
  if (sets == 0 || max_part_id() == 0) return;
  heading("[ PART SETS ]");
  for (int32_t m = 1; m <= sets; ++m) {
    const int32_t set_id = db_at(slot::ip_part_set_id, m);
    double mass = 0.0, moment[3] = {0, 0, 0};
    for (int32_t cls : kAllClasses) {
      const int32_t n = class_count(cls);
      if (n < 1) continue;
      std::vector<int32_t> flags(static_cast<size_t>(n), 0);
      // The flags belong to one class, since element numbers start at 1 in each. Summing over the
      // classes gives the mass and first moment of the whole set.
      mark_elements_in_set_(kEntityPartSet, set_id, cls, flags, 0);
      for (int32_t e = 1; e <= n; ++e) {
        if (flags[static_cast<size_t>(e - 1)] == 0) continue;
        const double me = element_mass_(e, cls);
        std::array<double, 3> c{};
        element_center_(e, cls, c);
        mass += me;
        for (int i = 0; i < 3; ++i) moment[i] += me * c[static_cast<size_t>(i)];
      }
    }
    double c[3] = {0, 0, 0};
    // A set without mass, such as an empty one, keeps its centre at the origin instead of dividing
    // by zero.
    if (mass != 0.0)
      for (int i = 0; i < 3; ++i) c[i] = moment[i] / mass;
    const double largest = std::max({std::abs(c[0]), std::abs(c[1]), std::abs(c[2])});
    // Components that are tiny beside the largest are rounding residue and print as 0. For (250,
    // 0.02, -3) the threshold is 0.025, so y becomes 0 and z stays.
    for (double& v : c)
      if (std::abs(v) < 1e-4 * largest) v = 0.0;
    std::vector<int32_t> parts;
    for (int32_t e = db_at(slot::ip_part_set_ptr, m); e < db_at(slot::ip_part_set_ptr, m + 1); ++e)
      parts.push_back(db_at(slot::ip_part_set_list, e));
    std::string title(kTitleWidth, ' ');
    for (int k = 0; k < kTitleWidth; ++k)
      title[static_cast<size_t>(k)] =
          db_at(slot::ip_part_set_title, static_cast<int64_t>(kTitleWidth) * (m - 1) + k + 1);
    iline("  SET ID", set_id);
    cline("  TITLE", trim_right_blanks(title));
    write_rinfo_(info_label("  Mass"), mass, kInfoLabelWidth);
    write_rinfo_(info_label("  x-center of gravity"), c[0], kInfoLabelWidth);
    write_rinfo_(info_label("  y-center of gravity"), c[1], kInfoLabelWidth);
    write_rinfo_(info_label("  z-center of gravity"), c[2], kInfoLabelWidth);
    write_blank_();
    list_lines("  Parts in set:", parts);
    write_blank_();
    write_ibnfo_(kBnfoPartSet, set_id, parts);
    if (parts.empty())
      empty_set_attention("Empty part set with id ", set_id, kAttentionEmptyPartSet);
  }
}

void write_face_list_() {
  const int32_t nf = face_count();
  if (nf == 0) return;
  // Four entries per face whatever its shape, so a reader can find a face by position: face 2
  // starts at index 4. The missing fourth corner of a triangle is written as 0.
  std::vector<int32_t> ids(4 * static_cast<size_t>(nf));
  for (int32_t f = 1; f <= nf; ++f)
    for (int k = 1; k <= 4; ++k) {
      const int32_t n = face_corner(f, k);
      ids[4 * static_cast<size_t>(f - 1) + k - 1] = n > 0 ? node_i2u_(n) : 0;
    }
  write_ibnfo_(kBnfoFaceList, 0, ids);
}

// A part has a material: before the part information its material entry is
// the ID as written (0 for none); after it the internal index, parts without
// a material pointing past the materials (the closing record).
bool part_has_material(int32_t part) {
  const int32_t mat = part_mid_(part);
  // The two meanings cannot be told apart by value, so the flag must change together with the
  // entries. With 5 materials, an entry of 900 is a valid ID before indexing, whereas afterwards 6
  // already means none.
  if (ig(kPartMaterialsIndexed) == 0) return mat != 0;
  return mat >= 1 && mat <= ig(kMaterialCount);
}
