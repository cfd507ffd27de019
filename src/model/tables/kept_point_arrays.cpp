// Which per-point results of the element stages the model database keeps.
//
// F (ip_<c>_fmat) and the strain increments (ip_<c>_deps) are written by one
// element stage for the next stage of the same cycle. They are stored only
// where something else reads them: an output or file that writes them, a
// stage of a later cycle, the device element path. Elsewhere the one sweep
// of the element stages keeps them in its block-local arrays and the stages
// run apart hand them on in a work buffer of their own (solid_stage_arrays_).
#include "model/build/build_class_arrays.h"
#include "model/build/build_internal.h"
#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "output_entry.h"
#include "solid_elements.h"

namespace {

int32_t count(int32_t kw) {
  return command_count(kw);
}

// A material whose element directions the result frames write (they are F
// times the material's directions).
bool material_directions() {
  const DbView parm = db_view(slot::ip_mat_parm);
  if (parm.empty()) return false;
  for (int32_t mat = 1; mat <= ig(kMaterialCount); ++mat)
    if (collect_element_ndir_(parm.data(), mat_type_(mat), mat) > 0) return true;
  return false;
}

// The strain increments of each solid class (class 0 unused).
constexpr slot::R kDeps[10] = {slot::ip_tetl_deps, slot::ip_tetl_deps, slot::ip_hexl_deps,
                               slot::ip_tetq_deps, slot::ip_hexq_deps, slot::ip_tetc_deps,
                               slot::ip_hexc_deps, slot::ip_pril_deps, slot::ip_priq_deps,
                               slot::ip_pric_deps};

}  // namespace

bool point_fmat_kept() {
  return ig(kGpuElementProcessing) > 0         // device copies and kernels
         || count(kKeywordOutputSection) > 0   // section sums
         || count(kKeywordOutputJIntegral) > 0 // J-integral
         || ig(kRestartPartId) != 0 || ig(kRestartPartSelection) == 100  // state files
         || count(kKeywordInitialState) > 0 || count(kKeywordIncludeBinary) > 0 ||
         count(kKeywordRemap) > 0        // states read or mapped into F
         || ig(kSplitRecordCount) > 0    // node splitting
         || ig(kPowderBurnPresent) == 1  // burn-back re-bases elements on their F
         || count(kKeywordTrimSlab) > 0  // so does a slab cut
         || count(kKeywordTrim) > 0      // the trim-line cut re-bases elements on their F
         || material_directions();
}

bool point_deps_kept() {
  return ig(kGpuElementProcessing) > 0  // device copies and kernels
         // The frames' effective strain rate of the solid points.
         || ig(kOutputOption2) != 2
         // The equation-of-state energy update reads every point's, failed ones
         // included (theirs from the cycle they were last updated).
         || ig(kEosCount) > 0 || ig(kEquationOfStatePresent) != 0
         || count(kKeywordLoadDamping) > 0;  // stiffness damping
}

void require_point_arrays_on_continuation() {
  // A restart deck may switch on the device element path or the state files,
  // which read F (the device also the increments and hexl's reference
  // inverse Jacobians), where the first run kept
  // neither: stop before the first cycle, naming the array, rather than run
  // on without it.
  const bool device = ig(kGpuElementProcessing) > 0;
  const bool states = ig(kRestartPartId) != 0 || ig(kRestartPartSelection) == 100;
  if (!device && !states) return;
  for (int32_t c = 1; c <= kSolidClassCount; ++c) {
    const int64_t points = int64_t{kClassPoints[c]} * solid_element_count(c);
    if (points < 1) continue;
    db_require_(kPoolR, class_arrays(c).fmat, 9 * points);
    if (device) db_require_(kPoolR, kDeps[c], 6 * points);
    // The device element stages read the stored reference inverses: formed
    // here where the dump left them out (the reference coordinates give them).
    if (device && c == kHexl) {
      store_hexl_reference_inverses_();
      db_require_(kPoolR, slot::ip_hexl_dxi_dy, 9 * points);
    }
  }
}
