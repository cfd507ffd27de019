// Closing steps of a pass of the 3-D SPH model build, after the last fill
// row: the start values of user-material-2 yield stresses, the history slots
// that the solid formulations and the fragment output reserve, the
// translational boundary codes of BC_MOTION in the particles' history and
// the dimension check against included particle files; the summary block of
// the build in the info file.
#include <algorithm>
#include <array>
#include <vector>

#include "clocks.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model_sets.h"
#include "sph/build/sph_property_record.h"
#include "sph/services/sph_services.h"
#include "sph/sph_records.h"

// Finishes each pass over the fill rows. Pass 1 only hands out numbers: every block that needs
// history space raises kSphHistoryCount in turn, so the order of the blocks fixes the slot layout.
// Pass 2 fills the particle arrays, writing the boundary codes into the slot that pass 1 left in
// kSphBoundarySlot. Both passes therefore need the same formulation and row parts. The summary is
// a separate step that reads the finished velocity, mass and ghost arrays and stores the particle
// and ghost counts.
int32_t command_record_integer(int32_t keyword_id, int32_t c, int32_t j);

namespace sph {

namespace {

constexpr int kGhostCount = 144;  // global word of the ghost-particle count
// A mask, not a bit number: option values 2, 3 and 6 reserve the fragment slots, 1 and 4 do not.
constexpr int kFragmentBit = 2;
constexpr int32_t kFragmentSlots = 6;
// Integers of a BC_MOTION record.
constexpr int32_t kBcEntityType = 2, kBcEntityId = 3, kBcTranslation = 4;
constexpr int32_t kBcTranslationField = 3;  // card field of the code

bool solid_formulation(int32_t formulation) {
  return formulation == 1000 || formulation == 1006;
}

bool holds_row_part(std::span<const int32_t> row_part_ids, int32_t part_id) {
  return std::find(row_part_ids.begin(), row_part_ids.end(), part_id) != row_part_ids.end();
}

// The part IDs of a part set (reported under BC_MOTION when unknown).
std::vector<int32_t> parts_of_set(int32_t set_id) {
  std::vector<int32_t> list;
  int32_t count = 0, id = set_id;
  // The call returns its result through list and count; the list is then cut to count, and a
  // negative count gives an empty list.
  mark_parts_in_set_(list, count, id, kKeywordBcMotion);
  list.resize(static_cast<size_t>(std::max(count, 0)));
  return list;
}

// Pass 2: the codes of every command in input order; a later command
// overwrites the code of a particle an earlier one set.
void write_boundary_codes() {
  constexpr int32_t kw = kKeywordBcMotion;
  const int64_t n = ig(kSphPresent);
  if (n < 1) return;
  // History is strided by the full length of the ID array, not by the n particles present, so the
  // components stay where the array's allocation puts them.
  const int64_t stride = static_cast<int64_t>(db_view(slot::ip_sph_id).span().size());
  const auto part = db_view(slot::ip_sph_part).span().first(static_cast<size_t>(n));
  const auto coord = db_view(slot::ip_sph_coord).span().first(static_cast<size_t>(4 * n));
  auto flags = db_view(slot::ip_scratch_1).span().first(static_cast<size_t>(n));
  auto history = db_view(slot::ip_sph_history).span();
  const int32_t slot = sph_ig(kSphBoundarySlot);
  for (int32_t c = 1; c <= keyword_command_count(kw); ++c) {
    // The marks are cleared for each command; otherwise particles marked by an earlier command
    // would also take this one's code.
    std::fill(flags.begin(), flags.end(), 0);
    const int32_t type = command_record_integer(kw, c, kBcEntityType);
    const int32_t id = command_record_integer(kw, c, kBcEntityId);
    if (type == kEntityPart) {
      mark_sph_nodes_in_part_(id, part, flags);
    } else if (type == kEntityPartSet) {
      for (int32_t p : parts_of_set(id)) mark_sph_nodes_in_part_(p, part, flags);
    } else if (type == kEntityGeometry) {
      mark_sph_nodes_in_geometry_(id, coord, flags, kw);
    } else {
      // Commands on other entity types are passed over before their code is read, so that code is
      // not checked.
      continue;
    }
    const int32_t code = command_record_integer(kw, c, kBcTranslation);
    for (int64_t i = 0; i < n; ++i) {
      if (flags[static_cast<size_t>(i)] != 1) continue;
      // The range test sits behind the mark test, so a code outside 0..7 is reported only when the
      // command marks a particle. Code 0 is valid and is written too: 7 followed by 0 on the same
      // part ends as 0.
      if (code < 0 || code > 7)
        sph_stop_command_line_("BC_MOTION error for SPH, unknown translational constraint", kw, c,
                               kBcTranslationField, kMsgInvalidValue);
      history[sph_component_index(slot, i + 1, stride)] = static_cast<float>(code);
    }
  }
}

}  // namespace

// Gives the 1-based number of the first BC_MOTION command that may touch the fill rows, or 0 when
// there is none. It compares IDs only and needs no particles, which lets pass 1 decide on the slot
// before pass 2 fills it.
int32_t sph_bc_motion_relevant_(std::span<const int32_t> row_part_ids) {
  constexpr int32_t kw = kKeywordBcMotion;
  for (int32_t c = 1; c <= keyword_command_count(kw); ++c) {
    const int32_t type = command_record_integer(kw, c, kBcEntityType);
    const int32_t id = command_record_integer(kw, c, kBcEntityId);
    // A geometry counts without a test of what lies inside it, so a slot can be reserved that no
    // particle ends up using.
    if (type == kEntityGeometry) return c;
    if (type == kEntityPart && holds_row_part(row_part_ids, id)) return c;
    if (type == kEntityPartSet)
      for (int32_t p : parts_of_set(id))
        if (holds_row_part(row_part_ids, p)) return c;
  }
  return 0;
}

void sph_closing_steps_(int32_t pass, int32_t formulation, std::span<const int32_t> row_flags,
                        std::span<const int32_t> row_part_ids, int32_t included_state_slot,
                        int32_t included_dimension) {
  if (pass == 2 && ig(kSphPresent) > 0)
    init_yielduser2_sph_(db_view(slot::ip_sph_coord).span(), db_view(slot::ip_sph_velo).span(),
                         db_view(slot::ip_sph_density).span(), db_view(slot::ip_sph_history).span(),
                         db_view(slot::ip_sph_prop).span(), row_flags,
                         db_view(slot::ip_sph_part).span());
  if (solid_formulation(formulation)) {
    if (pass == 1) {
      sph_ig(kSphBoundarySlot) = 0;
      // The state takes two slots, starting at the next free one or at the included files' slot if
      // that is higher. With 5 history values and included slot 0 it starts at 6 and the count
      // becomes 7; with included slot 10 it starts at 10 and the count becomes 11.
      sph_ig(kSphStateSlot) = std::max(sph_ig(kSphHistoryCount) + 1, included_state_slot);
      sph_ig(kSphHistoryCount) = sph_ig(kSphStateSlot) + 1;
    }
    if (sph_bc_motion_relevant_(row_part_ids) != 0) {
      if (pass == 1) {
        // The boundary code takes one slot directly after the state: with a count of 7 it gets
        // slot 8.
        sph_ig(kSphBoundarySlot) = sph_ig(kSphHistoryCount) + 1;
        sph_ig(kSphHistoryCount) = sph_ig(kSphBoundarySlot);
      } else {
        write_boundary_codes();
      }
    }
  }
  // Added after the state and boundary slots, so these keep their numbers whether or not fragments
  // are written. This applies to every formulation.
  if (pass == 1 && (ig(kParticleSetupOptionB) & kFragmentBit) != 0)
    sph_ig(kSphHistoryCount) += kFragmentSlots;
  // Zero means that no included file sets a dimension. A run without its own dimension adopts the
  // included one; two different nonzero values stop the run.
  if (included_dimension != 0) {
    if (sph_ig(kSphDimension) == 0) {
      sph_ig(kSphDimension) = included_dimension;
    } else if (sph_ig(kSphDimension) != included_dimension) {
      sph_stop_line_("SPH, dimension disagrees between included bynaries and created particles",
                     kMsgInvalidValue);
    }
  }
}

void sph_write_summary_(float hmax) {
  clear_progress_();
  const int32_t n = ig(kSphPresent);
  db_at(slot::ip_sph_idata, 1) = n;
  const auto velo = db_view(slot::ip_sph_velo).span();
  const auto ghost = db_view(slot::ip_sph_ghost).span();
  double mass = 0.0;
  std::array<double, 3> momentum{};
  int32_t ghosts = 0;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    // The fourth value of each velocity record is the particle's mass. Sums run in double so that
    // many small single contributions are not lost.
    const double m = velo[4 * i + 3];
    mass += m;
    for (size_t c = 0; c < 3; ++c) momentum[c] += m * velo[4 * i + c];
    ghosts += ghost[i] != 0 ? 1 : 0;
  }
  ig(kGhostCount) = ghosts;
  write_iinfo_("[ SMOOTHED PARTICLE HYDRODYNAMICS (SPH) ]", 0, 41, 0);
  write_blank_();
  write_iinfo_(info_label(" number of particles created"), n, kInfoLabelWidth, 1);
  write_iinfo_(info_label(" number of ghosts particles"), ghosts, kInfoLabelWidth, 1);
  write_rinfo_(info_label(" maximum smoothing length"), hmax, kInfoLabelWidth);
  write_rinfo_(info_label(" total mass"), mass, kInfoLabelWidth);
  write_rinfo_(info_label(" initial critical time step"), rg(kSphTimeStepLimit), kInfoLabelWidth);
  const char* labels[] = {" velocity in x-direction", " velocity in y-direction",
                          " velocity in z-direction"};
  // The printed velocity is the mass-weighted mean: masses 1 and 3 with x velocities 8 and 0 give
  // 8 / 4 = 2. Without mass it prints 0 instead of dividing by zero.
  for (size_t c = 0; c < 3; ++c)
    write_rinfo_(info_label(labels[c]), mass > 0.0 ? momentum[c] / mass : 0.0, kInfoLabelWidth);
  write_blank_();
}

}  // namespace sph
