// The structure that feels the gas pressure: the coupled parts and their
// title table in "cfd_contact.out", the coupled elements and their faces.
#include "cfd/setup/cfd_coupled.h"

#include <algorithm>
#include <span>
#include <string>

#include "ascii_headers.h"
#include "cfd/setup/cfd_setup.h"
#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "messages.h"
#include "model_sets.h"
#include "model_tables.h"
#include "units.h"

namespace cfd {
namespace {

// The row format in write_contact_table spells this width out as a80, so the two must change
// together.
constexpr int kContactTitleWidth = 80;

// user_ids is indexed by internal part number with entry 0 unused; a zero entry marks a part that
// is not coupled and gets no row.
void write_contact_table(std::span<const int32_t> user_ids) {
  open_title_table_file_(kUnitCfdContact, file_name_slot(kSlotCfdContact), kContactTitleWidth + 2);
  for (int32_t p = 1; p <= ig(kPartCount); ++p) {
    const int32_t id = user_ids[static_cast<size_t>(p)];
    if (id == 0) continue;
    std::array<char, kPartTitleWidth> title{};
    get_part_title_(p, title);
    std::array<char, kLongTitleWidth> adjusted{};
    title_adjust_(title, adjusted, id, kContactTitleWidth);
    fwrite_unit(kUnitCfdContact, "(a2,a80,i10)",
                {"#%", std::string_view(adjusted.data(), kContactTitleWidth), id});
  }
  fwrite_unit(kUnitCfdContact, "(a1)", {"#"});
}

int32_t class_elements(int32_t cls) {
  return cls == kShell ? ig(kShellCount) : solid_element_count(cls);
}

// Membership flags of the entity's elements of one class.
std::vector<int32_t> members(int32_t entity_type, int32_t entity_id, int32_t cls) {
  // Zero-based: element e of the class sits at flags[e - 1], which is how coupled_structure reads
  // it.
  std::vector<int32_t> flags(static_cast<size_t>(class_elements(cls)), 0);
  if (entity_type == kEntityAll)
    std::fill(flags.begin(), flags.end(), 1);
  else
    mark_elements_in_set_(entity_type, entity_id, cls, flags, 0);
  return flags;
}

}  // namespace

// Collects the user ids by internal part number, then stores the whole list. An entity type that
// none of the branches handles leaves every entry zero, so no part is coupled.
void couple_parts(int32_t entity_type, int32_t entity_id) {
  const int32_t parts = ig(kPartCount);
  std::vector<int32_t> user_ids(static_cast<size_t>(parts) + 1, 0);
  if (entity_type == kEntityPartSet) {
    std::vector<int32_t> list;
    int32_t count = 0, set_id = entity_id;
    // set_id is a copy because the call may set it to -1 for an invalid set; entity_id keeps the
    // number for the message.
    mark_parts_in_set_(list, count, set_id, 0);
    if (set_id == -1) stop_at_value(kKeywordCfdDomain, 1, 2, 2, kMsgInvalidPartSetId, entity_id);
    // A set member that matches no part is passed over, whereas a single unknown part id stops the
    // run below.
    for (int32_t id : list)
      if (const int32_t p = part_u2i_(id, 0); p > 0) user_ids[static_cast<size_t>(p)] = id;
  } else if (entity_type == kEntityPart) {
    const int32_t p = part_u2i_(entity_id, 0);
    if (p <= 0) stop_at_value(kKeywordCfdDomain, 1, 2, 2, kMsgInvalidPartId, entity_id);
    user_ids[static_cast<size_t>(p)] = entity_id;
  } else if (entity_type == kEntityAll) {
    for (int32_t p = 1; p <= parts; ++p) user_ids[static_cast<size_t>(p)] = part_i2u_(p);
  }
  // Zeros are written too, because cfd_ascii_ skips a part by its zero. With three parts and only
  // internal part 2 coupled, user id 20, the list is 0, 20, 0.
  for (int32_t p = 1; p <= parts; ++p)
    db_at(slot::ip_cfd_cont_plist, p) = user_ids[static_cast<size_t>(p)];
  if (ig(kLogFilesFlag) == 1) write_contact_table(user_ids);
}

// Gathers solids class by class, then shells, as (element, class) pairs. Faces are only flagged on
// the way, so one shared by several elements is listed once.
CoupledStructure coupled_structure(int32_t entity_type, int32_t entity_id,
                                   const std::array<double, 3>& lower,
                                   const std::array<double, 3>& upper) {
  CoupledStructure s;
  if (entity_type == 0) return s;
  std::vector<char> flagged(static_cast<size_t>(ig(kFaceCount)) + 1, 0);
  auto flag_faces = [&](int32_t e, int32_t cls) {
    std::array<int32_t, 6> faces{};
    int32_t count = 0;
    element_face_list_(e, cls, faces, count);
    // Face numbers index flagged directly, so zero, negative or too large ones are dropped here.
    for (int32_t k = 0; k < count; ++k)
      if (faces[k] > 0 && faces[k] < static_cast<int32_t>(flagged.size())) flagged[faces[k]] = 1;
  };
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
    if (class_elements(cls) == 0) continue;
    const std::vector<int32_t> flags = members(entity_type, entity_id, cls);
    for (int32_t e = 1; e <= static_cast<int32_t>(flags.size()); ++e) {
      if (flags[static_cast<size_t>(e - 1)] == 0) continue;
      std::array<double, 6> box{};
      element_bounding_box_(e, cls, box);
      // The box holds the minima in 0..2 and the maxima in 3..5. Touching counts: with a domain of
      // 0 to 10 along x, an element from 10 to 12 is kept and one from 10.5 to 12 is not.
      bool overlaps = true;
      for (int a = 0; a < 3; ++a)
        overlaps = overlaps && box[a] <= upper[a] && box[a + 3] >= lower[a];
      if (!overlaps) continue;
      s.solid.insert(s.solid.end(), {e, cls});
      flag_faces(e, cls);
    }
  }
  if (class_elements(kShell) > 0) {
    const std::vector<int32_t> flags = members(entity_type, entity_id, kShell);
    for (int32_t e = 1; e <= static_cast<int32_t>(flags.size()); ++e) {
      if (flags[static_cast<size_t>(e - 1)] == 0) continue;
      s.solid.insert(s.solid.end(), {e, kShell});
      flag_faces(e, kShell);
    }
  }
  // Walking the flags by face number gives the ascending order without a sort.
  for (int32_t f = 1; f < static_cast<int32_t>(flagged.size()); ++f)
    if (flagged[f] != 0) s.faces.push_back(f);
  return s;
}

// Nothing is resized here, so both slots must already have room for every entry.
// init_cfd_blocked_cells_ reads the pairs back as two words per coupled element.
void write_coupled_structure(const CoupledStructure& s) {
  for (size_t k = 0; k < s.solid.size(); ++k)
    db_at(slot::ip_cfd_solid, static_cast<int64_t>(k) + 1) = s.solid[k];
  for (size_t k = 0; k < s.faces.size(); ++k)
    db_at(slot::ip_cfd_face, static_cast<int64_t>(k) + 1) = s.faces[k];
}

}  // namespace cfd
