// Reading of the ACTIVATE_ELEMENT commands at model build: one activation
// record per (command, selected element), an element being selected when all
// its corner nodes lie in the command's entity, and the echo of each command
// under "[ ELEMENT ACTIVATION CRITERIA ]".
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "logs.h"
#include "mesh/activation/activation.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_entry.h"
#include "model_sets.h"
#include "text.h"

namespace {

using namespace activation;

constexpr int32_t kw = kKeyword;
constexpr int32_t kActivationTitleWidth = 160;
constexpr int32_t kAllParts = 100;  // entity code "all"
constexpr int32_t kPartSet = 7;

struct Command {
  int32_t id = 0, type = 0, entity = 0;
  double on_time = 0.0, off_time = 0.0, xi = 0.0;
  int32_t on_id = 0, off_id = 0;  // user function IDs, 0 for none
  int32_t on_index = 0, off_index = 0;
  std::string title;
  int32_t card = 1;  // card of the data fields in messages
};

// The function ID of real field j of command c (nearest integer of the
// keyword store's function word).
int32_t function_id(int32_t c, int32_t j) {
  const int64_t length = keyword_record_length(1, kw);
  return static_cast<int32_t>(std::lround(command_function(kw, length * (c - 1) + j)));
}

Command read_command(int32_t c) {
  Command m;
  m.id = command_record_integer(kw, c, 1);
  m.type = command_record_integer(kw, c, 2);
  m.entity = command_record_integer(kw, c, 3);
  m.on_time = command_record_real(kw, c, 1);
  m.off_time = command_record_real(kw, c, 2);
  m.xi = command_record_real(kw, c, 3);
  m.on_id = function_id(c, 1);
  m.off_id = function_id(c, 2);
  std::vector<char> title(kActivationTitleWidth, ' ');
  int32_t has_title = 0;
  set_title_(command_text(kw, int64_t{kActivationTitleWidth} * (c - 1) + 1, kActivationTitleWidth),
             title, has_title, kActivationTitleWidth);
  m.title = std::string(trim_blanks(std::string_view(title.data(), title.size())));
  m.card = has_title != 0 ? 2 : 1;
  if (m.off_time == 0.0) m.off_time = kNever;
  // Unknown functions end the run (message 10).
  if (m.on_id != 0) {
    m.on_index = curve_u2i_(m.on_id, 0);
    if (m.on_index == 0) error0_(kw, c, m.card, 4, kMsgInvalidCurveFunctionId, 1);
  }
  if (m.off_id != 0) {
    m.off_index = curve_u2i_(m.off_id, 0);
    if (m.off_index == 0) error0_(kw, c, m.card, 5, kMsgInvalidCurveFunctionId, 1);
  }
  // An element switched off before it is switched on would never be on;
  // a negative stress factor would turn the stress of an element that is
  // off against its strain.
  if (m.on_id == 0 && m.off_id == 0 && m.on_time > m.off_time)
    error0_(kw, c, m.card, 4, kMsgInvalidValue, 1);
  if (m.xi < 0.0) error0_(kw, c, m.card, 6, kMsgInvalidValue, 1);
  if (m.type == kAllParts) {
    m.type = kPartSet;
    m.entity = -100;
  }
  return m;
}

void echo(const Command& m, int32_t elements) {
  const auto iline = [](std::string_view label, int32_t value) {
    write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
  };
  const auto rline = [](std::string_view label, double value) {
    write_rinfo_(info_label(label), value, kInfoLabelWidth);
  };
  iline("  COMMAND ID", m.id);
  write_cinfo_(info_label("  TITLE"), m.title, kInfoLabelWidth,
               static_cast<int32_t>(m.title.size()));
  if (m.type == 6 || m.type == 7 || m.type == 9) write_entity_type_info_(m.type);
  iline("  Entity ID", m.entity);
  iline("  Number of elements", elements);
  if (m.on_index != 0)
    iline("  Activation function", m.on_id);
  else
    rline("  Activation time", m.on_time);
  if (m.off_index != 0)
    iline("  De-activation function", m.off_id);
  else
    rline("  De-activation time", m.off_time);
  rline("  xi", m.xi);
  write_blank_();
}

}  // namespace

void init_activate_(int32_t& records, int32_t pass) {
  records = 0;
  const int32_t commands = command_count(kw);
  if (pass == 2) {
    write_iinfo_("[ ELEMENT ACTIVATION CRITERIA ]", 0, 31, 0);
    write_blank_();
  }
  const int32_t nodes = ig(kNodeCount);
  std::vector<int32_t> mask(static_cast<size_t>(std::max(nodes, 0)) + 1, 0);
  std::array<int32_t, kMaxElementNodes> list{};
  for (int32_t c = 1; c <= commands; ++c) {
    const Command m = read_command(c);
    std::fill(mask.begin(), mask.end(), 0);
    int32_t type = m.type, id = m.entity;
    error_code_(kw, c, m.card, 2);
    mark_nodes_in_entity_(std::span<int32_t>(mask.data(), static_cast<size_t>(nodes)), type, id, 0);
    if (type == -1) error0_(kw, c, m.card, 2, kMsgInvalidEntityType, 1);
    if (id == -1) error0_(kw, c, m.card, 3, kMsgInvalidEntityId, 1);
    int32_t elements = 0;
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t corners = kClassCorners[cls];
      const int32_t count = solid_element_count(cls);
      for (int32_t e = 1; e <= count; ++e) {
        list.fill(0);
        element_nodes_(e, cls, list);
        bool all = true;
        for (int32_t j = 0; j < corners && all; ++j) {
          const int32_t n = list[static_cast<size_t>(j)];
          all = n >= 1 && n <= nodes && mask[static_cast<size_t>(n - 1)] != 0;
        }
        if (!all) continue;
        ++elements;
        ++records;
        if (pass != 2) continue;
        int32_t* r = &db_at(slot::ip_activate_idata, kIntWords * (records - 1) + 1);
        r[kElement - 1] = e;
        r[kClass - 1] = cls;
        r[kState - 1] = 0;
        r[kOnFunction - 1] = m.on_index;
        r[kOffFunction - 1] = m.off_index;
        r[kFlagOff - 1] = 0;
        double* q = &db_at(slot::ip_activate_rdata, kRealWords * (records - 1) + 1);
        q[kOnTime - 1] = m.on_time;
        q[kOffTime - 1] = m.off_time;
        q[kXi - 1] = m.xi;
      }
    }
    if (pass == 2) echo(m, elements);
  }
  ig(kActivationRecords) = records;
}
