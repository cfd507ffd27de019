// Contact stages called by the time loop and the contact worker thread.
#include "contact_entry.h"

#include "clocks.h"
#include "contact/contact_outputs.h"
#include "contact/contact_pass.h"
#include "contact/contact_penetration.h"
#include "contact_worker.h"
#include "database.h"
#include "globals.h"
#include "model/build/build_placeholders.h"

// The contact force pass of the cycle on the worker thread: edge angles after
// a change of the exterior surface, the node penetration record and offsets,
// then the pass of the CPU or the device path. The surface-change state is
// the one the main thread had when it started the worker; a change made
// while the worker runs is seen by the next cycle's worker.
void csup_require_surface_arrays_() {
  const int64_t faces = ig(kFaceCount), edges = ig(kEdgeCount);
  db_require_(kPoolI, slot::ip_face_contact, faces);
  db_require_(kPoolR, slot::ip_face_ini_area, faces);
  db_require_(kPoolR, slot::ip_face_t, faces);
  db_require_(kPoolR, slot::ip_face_dq, faces);
  db_require_(kPoolR, slot::ip_edge_sharp, edges);
  db_require_(kPoolI, slot::ip_edge_fptr, edges + 1);
  if (edges > 0) db_require_(kPoolI, slot::ip_edge_face, db_at(slot::ip_edge_fptr, edges + 1) - 1);
}

void csup_() {
  if (ig(kContactCount) < 1 || ig(kContactTriangleCount) < 1) return;
  timer_start_(kClockContactWorker);
  using namespace slot;
  csup_require_surface_arrays_();
  if (contact_worker_surface_changed() != 0)
    csup_update_edge_angle_(ip_edge_fptr, ip_edge_face, ip_edge_sharp, ip_face_norm, ip_face_ext,
                            ip_face_1);
  csup_node_penetration_(ip_csup_conn, ip_csup_offset, ip_csup_ptr_pene, ip_csup_npene,
                         ip_csup_face, ip_csup_active, ip_csup_dmin, ip_face_1);
  const int32_t parity = ig(kRunCycleCounter);
  if (ig(kGpuContact) < 1) {
    csup_clear_face_cforce_();
    csup_cpu_(parity);
  } else {
    csup_gpu_(parity);
  }
  timer_stop_(kClockContactWorker);
}
// placeholder: the legacy edge contact and the particle contacts, whose face orientation this
// checks after erosion, are not built yet.
void init_contact_2_() {}
