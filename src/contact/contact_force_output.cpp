// OUTPUT_CONTACT_FORCE: the element faces of an entity, set up at model
// build, and at every ASCII output time one row per command in
// "contact_force.out" with the contact forces on those faces (normal and
// friction parts), the average and largest contact pressure and the area.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_headers.h"
#include "contact/contact_outputs.h"
#include "contact_entry.h"
#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "model_tables.h"
#include "units.h"
#include "output_entry.h"

namespace {

// Works in two phases that share the arrays ip_cforce_ptr, ip_cforce_list and ip_cforce_idata. At
// model build init_output_contact_force_ runs once per pass: pass 1 opens the file, writes the
// title table and counts list entries, and pass 2 stores the face lists and echoes them. During
// the run output_contact_force_ cuts each command's slice out of the list and contact_force_row_
// sums the per-face forces over it. Those forces come from ip_face_cforce, which
// csup_clear_face_cforce_ zeroes. When the unit was not opened, both the title table and the rows
// are skipped.
constexpr int32_t kw = kKeywordOutputContactForce;
constexpr int kUnitContactForce = 152;
constexpr int kTitleLength = 160;
constexpr int kAdjustedTitleWidth = 80;
constexpr int kTableTitleWidth = 60;
constexpr int kIdataWords = 10;
constexpr std::string_view kTableRuler =
    "#--------------------------------------------------------------|--------|";
constexpr std::string_view kTableHead =
    "#                            title                             |   id   |";
constexpr std::string_view kEcho = "[ CONTACT FORCE OUTPUT ]";

struct Command {
  int32_t index = 0, id = 0, type = 0, entity = 0;
  std::array<char, kTitleLength> title{};
  bool has_title = false;
};

Command read_command(int32_t k) {
  Command c;
  c.index = k;
  c.id = command_record_integer(kw, k, 1);
  c.type = command_record_integer(kw, k, 2);
  c.entity = command_record_integer(kw, k, 3);
  // Titles sit end to end in blocks of 160 characters, so command 2 starts at character 161.
  const std::string_view source =
      command_text(kw, int64_t{kTitleLength} * (k - 1) + 1, kTitleLength);
  int32_t has_title = 0;
  set_title_(source, c.title, has_title, kTitleLength);
  c.has_title = has_title != 0;
  return c;
}

// An entity that does not exist stops the run naming the command, its entity
// ID field and the message of the entity's kind; an entity that exists but
// holds no faces gives an empty list.
void require_entity(const Command& c) {
  // The lookups may overwrite id, and the set and geometry ones report a miss by setting it to -1.
  // Working on a copy keeps c.entity intact for the error message.
  int32_t id = c.entity, first = 0, last = 0, record = 0, reserved = 0, message = 0;
  switch (c.type) {
    case kEntityPart:
      if (part_u2i_(id, 0) == 0) message = kMsgInvalidPartId;
      break;
    case kEntityPartSet:
      find_set_(id, kKeywordSetPart, first, last, record, reserved, 0);
      if (id == -1) message = kMsgPartSetMissing;
      break;
    case kEntityFaceSet:
      find_set_(id, kKeywordSetFace, first, last, record, reserved, 0);
      if (id == -1) message = kMsgInvalidFaceSetId;
      break;
    case kEntityGeometrySet:
      find_set_(id, kKeywordSetGeometry, first, last, record, reserved, 0);
      if (id == -1) message = kMsgInvalidGeometrySetId;
      break;
    case kEntityGeometry: {
      int32_t type = 0;
      GeoRecord data;
      get_geo_data_(id, type, data, 0);
      if (id == -1) message = kMsgInvalidGeometryId;
      break;
    }
    // A type not listed above passes without a check and goes on to mark_faces_in_entity_ as it
    // is.
    default:
      break;
  }
  // The card number is 1, or 2 when a title line comes first.
  if (message != 0) error1_(kw, c.index, 1 + (c.has_title ? 1 : 0), 3, message, 1, c.entity, 0, 0);
}

void open_file() {
  if (ig(kLogFilesFlag) != 1) return;
  if (unit_open(kUnitContactForce, file_name_slot(kSlotContactForce), UnitMode::kWrite))
    write_unit_system_out_(kUnitContactForce);
}

void title_table_row(const Command& c, int32_t commands) {
  if (!unit_is_open(kUnitContactForce)) return;
  // Relies on the caller going through the commands in order from 1: the first writes the table
  // head and the last the closing "#". A single command writes both.
  if (c.index == 1)
    for (std::string_view line : {kTableRuler, kTableHead, kTableRuler})
      fwrite_unit(kUnitContactForce, "(a73)", {line});
  std::array<char, kLongTitleWidth> adjusted{};
  title_adjust_(c.title, adjusted, c.id, kAdjustedTitleWidth);
  fwrite_unit(kUnitContactForce, "(a2,a60,i10)",
              {"#%", std::string_view(adjusted.data(), kTableTitleWidth), c.id});
  if (c.index == commands) fwrite_unit(kUnitContactForce, "(a1)", {"#"});
}

void echo(const Command& c, int32_t faces) {
  write_iinfo_(info_label("  COMMAND ID"), c.id, kInfoLabelWidth, 1);
  const std::string_view title = trimmed_fixed_text(c.title);
  write_cinfo_(info_label("  TITLE"), title, kInfoLabelWidth, static_cast<int32_t>(title.size()));
  write_iinfo_(info_label("  Number of faces"), faces, kInfoLabelWidth, 1);
  write_blank_();
}

}  // namespace

// length returns the total number of list entries over all commands. Both passes count with the
// same loop, so the count of pass 1 is the room pass 2 needs in ip_cforce_list. A face that
// belongs to two commands is counted and stored twice.
void init_output_contact_force_(int32_t pass, int32_t& length) {
  const int32_t commands = command_count(kw);
  if (pass == 1) {
    open_file();
    write_iinfo_(kEcho, 0, static_cast<int32_t>(kEcho.size()), 0);
    write_blank_();
  }
  length = 0;
  if (pass == 2) db_at(slot::ip_cforce_ptr, 1) = 1;
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> mask(2 * (static_cast<size_t>(ig(kNodeCount)) + faces), 0);
  for (int32_t k = 1; k <= commands; ++k) {
    const Command c = read_command(k);
    // Written in both passes, so ip_cforce_idata needs its 10 words per command before pass 1. The
    // id of command 3 goes to word 21.
    db_at(slot::ip_cforce_idata, int64_t{kIdataWords} * (k - 1) + 1) = c.id;
    if (pass == 1) title_table_row(c, commands);
    require_entity(c);
    // Without this reset the faces of the previous command would also be listed under this one.
    std::fill(mask.begin(), mask.end(), 0);
    int32_t entity = c.entity;
    mark_faces_in_entity_(mask, c.type, entity, kw);
    for (int32_t f = 1; f <= faces; ++f) {
      if (mask[f - 1] != 1) continue;
      ++length;
      if (pass == 2) db_at(slot::ip_cforce_list, length) = f;
    }
    if (pass == 2) {
      // The list of command k runs from ptr(k) to ptr(k + 1) - 1. Two commands with 3 and 0 faces
      // give the pointers 1, 4, 4.
      db_at(slot::ip_cforce_ptr, k + 1) = length + 1;
      echo(c, db_at(slot::ip_cforce_ptr, k + 1) - db_at(slot::ip_cforce_ptr, k));
    }
  }
}

// csup_ calls this on the CPU path just before csup_cpu_, so sums of an earlier cycle do not carry
// over.
void csup_clear_face_cforce_() {
  auto sums = db_view(slot::ip_face_cforce);
  std::fill_n(sums.data(), sums.size(), 0.0f);
}

// Each face has six floats, the normal force and then the friction force, summed here in double
// precision. With either array null the row is returned as constructed.
ContactForceRow contact_force_row_(std::span<const int32_t> faces, const float* face_cforce,
                                   const double* face_area) {
  ContactForceRow r;
  if (face_cforce == nullptr || face_area == nullptr) return r;
  double normal[3] = {}, friction[3] = {};
  for (int32_t f : faces) {
    const float* sums = face_cforce + 6 * static_cast<int64_t>(f - 1);
    const double area = face_area[f - 1];
    for (int d = 0; d < 3; ++d) normal[d] += sums[d], friction[d] += sums[3 + d];
    r.area += area;
    const double magnitude =
        std::sqrt(static_cast<double>(sums[0]) * sums[0] + static_cast<double>(sums[1]) * sums[1] +
                  static_cast<double>(sums[2]) * sums[2]);
    // A face without area still adds its force to the totals but is left out of the largest
    // pressure, which avoids a division by zero.
    if (area > 0.0) r.largest_pressure = std::max(r.largest_pressure, magnitude / area);
  }
  for (int d = 0; d < 3; ++d) r.normal[d] = normal[d], r.friction[d] = friction[d];
  const double fn =
      std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  // The average uses the length of the summed force vector, so opposing forces cancel. Two faces
  // of area 1 with normal forces (5,0,0) and (-5,0,0) give an average of 0 but a largest pressure
  // of 5.
  r.average_pressure = r.area > 0.0 ? fn / r.area : 0.0;
  return r;
}

void output_contact_force_() {
  const int32_t commands = ig(kContactForceOutputCount);
  if (commands < 1) return;
  if (!ascii_row_due_()) return;
  if (!unit_is_open(kUnitContactForce)) return;
  const auto cforce = db_view(slot::ip_face_cforce);
  const auto area = db_view(slot::ip_face_area);
  const int64_t faces = ig(kFaceCount);
  // An array too short for the current face count is passed as null, so rows are still written but
  // nothing is read past its end.
  const float* sums = cforce.size() >= 6 * faces ? cforce.data() : nullptr;
  const double* areas = area.size() >= faces ? area.data() : nullptr;
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t first = db_at(slot::ip_cforce_ptr, k), next = db_at(slot::ip_cforce_ptr, k + 1);
    // Positions in ip_cforce_ptr are 1-based, hence first - 1. A command without faces has next
    // equal to first and gets an empty span.
    const std::span<const int32_t> list(db_view(slot::ip_cforce_list).data() + (first - 1),
                                        static_cast<size_t>(std::max(next - first, 0)));
    const ContactForceRow r = contact_force_row_(list, sums, areas);
    fwrite_unit(kUnitContactForce, "(e13.6,i10,9e13.5)",
                {rg(kCurrentTime), db_at(slot::ip_cforce_idata, int64_t{kIdataWords} * (k - 1) + 1),
                 r.normal[0], r.normal[1], r.normal[2], r.friction[0], r.friction[1], r.friction[2],
                 r.average_pressure, r.largest_pressure, r.area});
  }
}
