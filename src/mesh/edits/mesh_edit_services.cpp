// Shared services of the mesh edits: command titles and the echo lines.
#include <array>

#include "database.h"
#include "keyword_directory.h"
#include "logs.h"
#include "mesh/edits/mesh_edits.h"
#include "messages.h"
#include "model_tables.h"
#include "text.h"

namespace mesh_edits {

// Each command owns one fixed block in the character pool, the title first and the keyword's own
// characters after it, so the title of command k starts at width * (k - 1) + 1. With no extra
// characters, command 2 starts at 161.
CommandTitle command_title(int32_t kw, int32_t k) {
  const int64_t width = kTitleWidth + keyword_record_length(kPoolC, kw);
  std::string_view source;
  // The view stays empty when the pool holds fewer than k full blocks, so nothing past the filled
  // length is read; set_title_ is called either way and sets has_title.
  if (db_filled_length(kPoolC, db_sub(slot::ip_ckey, kw)) >= width * k)
    source = std::string_view(&db_at(db_sub(slot::ip_ckey, kw), width * (k - 1) + 1),
                              static_cast<size_t>(kTitleWidth));
  std::array<char, kTitleWidth> title{};
  CommandTitle t;
  set_title_(source, title, t.has_title, kTitleWidth);
  t.text.assign(trim_right_blanks({title.data(), title.size()}));
  return t;
}

void echo_heading(std::string_view heading) {
  write_iinfo_(heading, 0, static_cast<int32_t>(heading.size()), 0);
  write_blank_();
}
void echo_int(std::string_view label, int32_t value) {
  write_iinfo_(info_label(label), value, kInfoLabelWidth, 1);
}
void echo_real(std::string_view label, double value) {
  write_rinfo_(info_label(label), value, kInfoLabelWidth);
}
void echo_text(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}
std::string entity_type_name(int32_t type) {
  std::array<char, kEntityTypeNameWidth> name{};
  get_entity_type_(type, name);
  return std::string(trim_right_blanks({name.data(), name.size()}));
}

}  // namespace mesh_edits
