// LOAD_CENTRIFUGAL: the centrifugal force of the element mass of the solid
// elements that lie wholly in an entity, shared to the element nodes.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "curves.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "text.h"

namespace {

// Builds, for each command, a list of the solid elements inside its entity and later turns that
// list into nodal forces. init_centrifugal_ runs twice: pass 1 counts the element and class pairs,
// pass 2 stores them together with the coordinate system, curve and time window.
// force_centrifugal_ reads only these stored arrays and adds its forces to the external force
// array, so pass 2 must be finished first. Start indices with one closing entry tie a command to
// its part of the list.
constexpr int32_t kw = kKeywordLoadCentrifugal;
constexpr double kNoEnd = 1e20;

// Node share of the element mass: 1/n, or the tensor weights of the 64-node hexahedron.
double node_share(int32_t cls, int32_t local) {
  // local counts from 1. The four weights are 1, 3, 9 and 27 over 512, for 8, 24, 24 and 8 nodes:
  // 8 + 72 + 216 + 216 = 512, so the shares of an element add up to its whole mass.
  if (cls != kHexc) return 1.0 / kClassNodes[cls];
  if (local <= 8) return 0.001953125;
  if (local <= 32) return 0.005859375;
  if (local <= 56) return 0.017578125;
  return 0.052734375;
}

void echo(int32_t i, int32_t type, int32_t id, int32_t curve_id, int32_t csys_id, double start,
          double end, int32_t reversed) {
  if (i == 1) {
    write_iinfo_("[ CENTRIFUGAL LOADING ]", 0, 23, 0);
    write_blank_();
  }
  const std::string_view title = trim_right_blanks(command_text(kw, 80LL * (i - 1) + 1, 80));
  write_cinfo_(info_label("  TITLE"), title.empty() ? "-no title-" : title, kInfoLabelWidth, 80);
  std::array<char, 20> name{};
  // Blanks first, so that positions the call leaves unwritten do not print as zero bytes.
  name.fill(' ');
  get_entity_type_(type, name);
  write_cinfo_(info_label("  Entity type"), std::string_view(name.data(), name.size()),
               kInfoLabelWidth, 20);
  write_iinfo_(info_label("  Entity ID"), id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Curve ID"), curve_id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Coordinate system ID"), csys_id, kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Start time"), start, kInfoLabelWidth);
  write_rinfo_(info_label("  End time"), end, kInfoLabelWidth);
  write_cinfo_(info_label("  Reversed force direction"), reversed != 0 ? "yes" : "no",
               kInfoLabelWidth, 3);
  write_blank_();
}

}  // namespace

// The returned number of pairs is the same in both passes, and the caller must provide room for it
// before pass 2. Messages about the curve and the echo come in pass 1 only, so they appear once.
void init_centrifugal_(int32_t& pairs, int32_t pass) {
  const int32_t commands = command_count(kw);
  const int64_t n = ig(kNodeCount);
  pairs = 0;
  if (commands < 1) return;
  std::vector<int32_t> mask(static_cast<size_t>(n) + 1, 0);
  std::array<int32_t, kMaxElementNodes> nodes{};
  int32_t stored = 0;
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    int32_t type = command_record_integer(kw, i, 1);
    int32_t id = command_record_integer(kw, i, 2);
    const int32_t curve_id = command_record_integer(kw, i, 3);
    const int32_t csys_id = command_record_integer(kw, i, 4);
    const int32_t reversed = command_record_integer(kw, i, 5);
    const double start = command_record_real(kw, i, 1);
    double end = command_record_real(kw, i, 2);
    const int32_t csys = csys_u2i_(csys_id, 0);
    // ID 0 is refused here because the force needs the origin and axis of a defined system.
    if (csys == 0 || csys_id == 0) error0_(kw, i, 0, 0, kMsgInvalidCoordinateSystemId, 1);
    const int32_t curve = curve_u2i_(curve_id, 0);
    if (curve == 0) error0_(kw, i, 0, 0, kMsgInvalidCurveFunctionId, 1);
    if (end == 0.0) end = kNoEnd;
    if (pass == 1) {
      if (curve_end_(curve_id) < std::min(end, rg(kTerminationTime))) {
        write_tattention_("Curve is being used beyond its last data point in *LOAD_CENTRIFUGAL", 80);
        write_iattention_("  Curve ID = ", curve_id, 13, 10);
        write_battention_();
      }
      echo(i, type, id, curve_id, csys_id, start, end, reversed);
    }
    if (pass == 2) {
      db_at(slot::ip_cent_idata, 10 * (i - 1) + 1) = csys;
      db_at(slot::ip_cent_idata, 10 * (i - 1) + 2) = curve;
      db_at(slot::ip_cent_idata, 10 * (i - 1) + 3) = reversed == 1 ? 1 : 0;
      db_at(slot::ip_cent_rdata, 10 * (i - 1) + 1) = start;
      db_at(slot::ip_cent_rdata, 10 * (i - 1) + 2) = end;
      // Taken before the elements of this command are added: commands with 5 and 3 elements give
      // the starts 1 and 6, and the closing entry after the loop is 9.
      db_at(slot::ip_cent_ptr, i) = stored + 1;
    }
    if (type != 0 && type != 1 && type != 6 && type != 7 && type != 100)
      error0_(kw, i, 0, 0, kMsgInvalidEntityType, 1);
    std::fill(mask.begin(), mask.end(), 0);
    mark_nodes_in_entity_({mask.data(), static_cast<size_t>(n)}, type, id, kw);
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t count = solid_element_count(cls);
      for (int32_t e = 1; e <= count; ++e) {
        element_nodes_(e, cls, nodes);
        // Corner nodes alone decide; higher-order nodes outside the entity do not keep an element
        // out. An element inside the entities of two commands is listed for both and gets both
        // forces.
        bool inside = true;
        for (int32_t k = 0; k < kClassCorners[cls] && inside; ++k)
          inside = nodes[k] >= 1 && mask[nodes[k] - 1] != 0;
        if (!inside) continue;
        ++pairs;
        if (pass == 2) {
          db_at(slot::ip_cent_node, 2 * stored + 1) = e;
          db_at(slot::ip_cent_node, 2 * stored + 2) = cls;
          ++stored;
        }
      }
    }
  }
  if (pass == 2) db_at(slot::ip_cent_ptr, commands + 1) = stored + 1;
}

void force_centrifugal_() {
  const int32_t commands = ig(kLoadCentrifugalCount);
  if (commands < 1) return;
  const double t = rg(kCurrentTime);
  std::array<int32_t, kMaxElementNodes> nodes{};
  for (int32_t i = 1; i <= commands; ++i) {
    const double start = db_at(slot::ip_cent_rdata, 10 * (i - 1) + 1);
    const double end = db_at(slot::ip_cent_rdata, 10 * (i - 1) + 2);
    // Both ends of the window belong to it.
    if (t < start || t > end) continue;
    const int32_t csys = db_at(slot::ip_cent_idata, 10 * (i - 1) + 1);
    const int32_t curve = db_at(slot::ip_cent_idata, 10 * (i - 1) + 2);
    const double s = db_at(slot::ip_cent_idata, 10 * (i - 1) + 3) == 1 ? -1.0 : 1.0;
    double o[3], a[3];
    // A system takes 100 reals: words 1 to 3 are the origin and words 4 to 6 the rotation axis,
    // which must have unit length for the projection below.
    for (int c = 0; c < 3; ++c) {
      o[c] = db_at(slot::ip_csys_rdat, 100 * (csys - 1) + c + 1);
      a[c] = db_at(slot::ip_csys_rdat, 100 * (csys - 1) + c + 4);
    }
    double omega = 0.0;
    // The curve gives the angular speed and is read at the time since the start of the command.
    // Its sign has no effect, since the speed is squared.
    load_curve_(curve, t - start, omega);
    const int32_t first = db_at(slot::ip_cent_ptr, i);
    const int32_t last = db_at(slot::ip_cent_ptr, i + 1);
    // Elements share nodes: the list is walked in order so that sums do not
    // depend on the thread count.
    for (int32_t p = first; p < last; ++p) {
      const int32_t e = db_at(slot::ip_cent_node, 2 * p - 1);
      const int32_t cls = db_at(slot::ip_cent_node, 2 * p);
      if (element_fail_(e, cls) == 1) continue;
      const int32_t count = element_nodes_(e, cls, nodes);
      const double m = element_mass_(e, cls);
      double* force = db_view(slot::ip_node_eforce).data();
      const double* x = db_view(slot::ip_node_coord).data();
      for (int32_t k = 0; k < count; ++k) {
        const int64_t nd = nodes[k] - 1;
        double r[3], p_perp[3];
        // With the origin at 0, the axis along z and r = (3, 4, 5), along is 5 and p_perp is (3,
        // 4, 0). A mass share of 0.5 and omega 10 give f = 50 and the force (150, 200, 0), away
        // from the axis; the reversed flag turns it inward.
        for (int c = 0; c < 3; ++c) r[c] = x[3 * nd + c] - o[c];
        const double along = r[0] * a[0] + r[1] * a[1] + r[2] * a[2];
        // a x (r x a) = r - (r.a) a for a unit axis.
        for (int c = 0; c < 3; ++c) p_perp[c] = r[c] - along * a[c];
        const double f = s * node_share(cls, k + 1) * m * omega * omega;
        for (int c = 0; c < 3; ++c) force[3 * nd + c] += f * p_perp[c];
      }
    }
  }
}
