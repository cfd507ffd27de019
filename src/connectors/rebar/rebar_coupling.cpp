// *COUPLING_REBAR: the trusses of rebar parts with an end hosted outside the
// named concrete parts are deleted (option 0) or those ends decoupled; and
// the hinges of bend-flagged bars: nodes where exactly two such trusses meet.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "connectors/rebar/rebar_records.h"
#include "connectors_entry.h"
#include "curves.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_entry.h"
#include "model_sets.h"
#include "numerics.h"

using namespace rebar;

namespace {

constexpr int32_t kw = kKeywordCouplingRebar;

constexpr int kCommandTitleWidth = 160;

// The string has a fixed 20 characters, whatever padding the name carries included, so it suits
// printing rather than comparison.
std::string entity_name(int32_t type) {
  std::array<char, 20> name{};
  get_entity_type_(type, name);
  return std::string(name.data(), name.size());
}

}  // namespace

void init_rebar_5_(int32_t mode) {
  write_iinfo_("[ COUPLING REBAR ]", 0, 18, 0);
  write_blank_();
  const int32_t commands = keyword_command_count(kw);
  for (int32_t k = 1; k <= commands; ++k) {
    const std::string title = command_title_(kw, k, kCommandTitleWidth);
    // Card number for the error message below only: a titled command has one more card, so the ID
    // is reported on card 3 instead of 2.
    const int32_t card = 2 + (title == "-no title-" ? 0 : 1);
    const int32_t id = tables::int_word(kw, k, 1);
    const int32_t rebar_type = tables::int_word(kw, k, 2), rebar_id = tables::int_word(kw, k, 3);
    const int32_t concrete_type = tables::int_word(kw, k, 4),
                  concrete_id = tables::int_word(kw, k, 5);
    const int32_t option = tables::int_word(kw, k, 6);
    std::vector<int32_t> rebar_list, concrete;
    int32_t count = 0;
    mark_parts_in_entity_(rebar_list, count, rebar_type, rebar_id, kw);
    // A negative count is raised to 0 first, as the cast to size_t would turn it into a huge size.
    rebar_list.resize(static_cast<size_t>(std::max(count, 0)));
    mark_parts_in_entity_(concrete, count, concrete_type, concrete_id, kw);
    concrete.resize(static_cast<size_t>(std::max(count, 0)));
    // Concrete parts become internal indices in place, to be compared with the nodes' host parts.
    // The rebar list keeps user IDs, which is what kTrussPartId holds.
    for (int32_t& part : concrete) {
      const int32_t user_id = part;
      part = part_u2i_(user_id, 0);
      // An unknown concrete part would match every unhosted end.
      if (part == 0) error1_(kw, k, card, 4, kMsgInvalidPartId, 1, user_id, 0, 0);
    }
    // An end without a host has host part 0, which is not in the list, so it counts as outside
    // too; callers that want it spared must test for 0 themselves.
    auto outside = [&](int32_t host_part) {
      return std::find(concrete.begin(), concrete.end(), host_part) == concrete.end();
    };
    // Counts trusses under option 0 and coupling points otherwise.
    int32_t changed = 0;
    for (int32_t m : rebar_list) {
      for (int32_t t = 1; t <= trusses(); ++t) {
        // Trusses already failed are passed over, so one deleted by an earlier command is not
        // counted again.
        if (itruss(t, kTrussFailed) != 0 || itruss(t, kTrussPartId) != m) continue;
        const int32_t ends[2] = {itruss(t, kTrussEnd1), itruss(t, kTrussEnd2)};
        if (option == 0) {
          // One outside or unhosted end is enough to delete the whole truss.
          if (outside(inode(ends[0], kNodeHostPart)) || outside(inode(ends[1], kNodeHostPart))) {
            itruss(t, kTrussFailed) = 1;
            ++changed;
          }
          continue;
        }
        for (int32_t r : ends) {
          const int32_t host_part = inode(r, kNodeHostPart);
          // Unhosted ends have nothing to release. This also keeps the count right at shared
          // nodes: the first truss clears the host, the second finds 0 and skips it.
          if (host_part == 0 || !outside(host_part)) continue;
          inode(r, kNodeHost) = inode(r, kNodeHostClass) = inode(r, kNodeHostPart) = 0;
          ++changed;
        }
      }
    }
    write_cinfo_("  TITLE                       ", title.substr(0, 40), kInfoLabelWidth,
                 static_cast<int32_t>(std::min<size_t>(title.size(), 40)));
    auto iline = [](std::string_view label, int32_t value) {
      write_iinfo_(label, value, kInfoLabelWidth, 1);
    };
    auto cline = [](std::string_view label, const std::string& text) {
      write_cinfo_(label, text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
    };
    iline("  Command ID                  ", id);
    cline("  Rebar entity type           ", entity_name(rebar_type));
    iline("  Rebar entity ID             ", rebar_id);
    cline("  Concrete entity type        ", entity_name(concrete_type));
    iline("  Concrete entity ID          ", concrete_id);
    iline(option == 0 ? "  Deleted rebar elements      " : "  Deactivated coupling points ",
          changed);
    write_blank_();
  }
}

// Collects up to two bending neighbours per node, drops nodes that do not have exactly two, then
// stores the initial bend angle. The neighbour fields must be zero on entry, since 0 means a free
// place.
void init_rebar_hinge_() {
  const int32_t n = nodes();
  for (int32_t t = 1; t <= trusses(); ++t) {
    const int32_t ends[2] = {itruss(t, kTrussEnd1), itruss(t, kTrussEnd2)};
    const int32_t curve = itruss(t, kTrussCurve);
    double yield = 0.0;
    // The curve at zero plastic strain gives the initial yield stress.
    if (curve != 0) load_curve_(curve, 0.0, yield);
    for (int32_t r : ends) {
      // Written for bars without the bend flag as well; where bars differ at a node, the last
      // truss in order decides.
      rnode(r, kNodeHingeYoung) = rtruss(t, kTrussYoung);
      rnode(r, kNodeHingeYield) = yield;
      rnode(r, kNodeHingeDiameter) = rtruss(t, kTrussDiameter);
    }
    if (itruss(t, kTrussBend) == 0) continue;
    for (int side = 0; side < 2; ++side) {
      const int32_t r = ends[side], other = ends[1 - side];
      // A bar without a stress-strain curve has no yield moment: its nodes
      // hinge nothing.
      if (curve == 0) {
        // The mark -1 is final: no branch resets it within this loop, and a B neighbour entered
        // later does not save the node.
        inode(r, kNodeHingeA) = -1;
      } else if (inode(r, kNodeHingeA) == 0) {
        inode(r, kNodeHingeA) = other;
        inode(r, kNodeHingeTrussA) = t;
      } else if (inode(r, kNodeHingeB) == 0) {
        inode(r, kNodeHingeB) = other;
        inode(r, kNodeHingeTrussB) = t;
      } else {
        // A third bending bar rules the hinge out: with trusses 4, 9 and 12 at a node, 4 takes A,
        // 9 takes B and 12 sets the mark.
        inode(r, kNodeHingeA) = -1;
      }
    }
  }
  // Runs after all trusses, when the marks are complete; a bar's free end has no B and is cleared
  // here.
  for (int32_t r = 1; r <= n; ++r) {
    if (inode(r, kNodeHingeA) != -1 && inode(r, kNodeHingeB) != 0) continue;
    inode(r, kNodeHingeA) = inode(r, kNodeHingeB) = 0;
    inode(r, kNodeHingeTrussA) = inode(r, kNodeHingeTrussB) = 0;
  }
  for (int32_t r = 1; r <= n; ++r) {
    if (inode(r, kNodeHingeA) == 0 || inode(r, kNodeHingeB) == 0) continue;
    const double* p = coord(inode(r, kNodeIndex));
    const double* pb = coord(inode(inode(r, kNodeHingeB), kNodeIndex));
    const double* pa = coord(inode(inode(r, kNodeHingeA), kNodeIndex));
    // Both vectors point away from the hinge, so a straight bar has them opposite.
    double u[3] = {pb[0] - p[0], pb[1] - p[1], pb[2] - p[2]};
    double v[3] = {pa[0] - p[0], pa[1] - p[1], pa[2] - p[2]};
    double length = 0.0;
    normalize_(u, length);
    normalize_(v, length);
    double w[3];
    cross_(v, u, w);
    const double s = std::sqrt(dot_(w, w));
    // Rounding can lift the sine of two unit vectors slightly above 1, where asin would return
    // NaN.
    const double theta = s >= 1.0 ? std::numbers::pi / 2.0 : std::asin(s);
    // The angle is the deviation from straight, 0 for a straight bar. The sine alone cannot tell
    // 60 from 120 degrees, so the dot product decides: legs enclosing 120 degrees give 60, legs
    // enclosing 60 give 180 - 60 = 120.
    rnode(r, kNodeHingeAngle) = dot_(v, u) > 0.0 ? std::numbers::pi - theta : theta;
  }
}
