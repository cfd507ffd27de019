// The contact stages of the 3-D SPH set-up: the contact faces and nodes in
// two passes with the contact arrays sized between them, then the removal of
// the particles that start inside the structure.
#include "sph/contact/sph_contact_build.h"

#include <algorithm>

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "messages.h"
#include "sph/contact/sph_contact.h"
#include "sph/sph_records.h"
#include "util.h"

int32_t command_integer(int32_t keyword_id, int64_t k);
double command_real(int32_t keyword_id, int64_t k);

namespace sph_contact {
namespace {

constexpr int kThreads = 128;

void create_contact_arrays(int64_t n, int32_t nc, int32_t nf) {
  const int64_t t = std::max(1, ig(kThreads));
  DbGrowthBatch batch;
  db_expand(slot::ip_sph_cont_data, 50 * t);
  db_expand(slot::ip_sph_cont_force, 3 * n);
  db_expand(slot::ip_sph_cont_tsearch, n);
  db_expand(slot::ip_sph_cont_eta, n);
  db_expand(slot::ip_sph_cont_xi, 2 * n);
  db_expand(slot::ip_sph_cont_node, nc);
  db_expand(slot::ip_sph_cont_face, nf);
  db_expand(slot::ip_sph_cont_ptr_buk, int64_t{nf} + 1);
  db_expand(slot::ip_sph_cont_buk, 80 * int64_t{nf});
  db_expand(slot::ip_sph_cont_buk_indx, 6 * int64_t{nf});
  db_expand(slot::ip_sph_cont_cflg, int64_t{nf} * t);
  db_expand(slot::ip_sph_cont_cflg2, n);
  // The face stage keeps the largest node speed per face while parts are in
  // SPH contact.
  const int64_t faces = ig(kFaceCount);
  if (nf > 0 && static_cast<int64_t>(db_view(slot::ip_face_vmax).size()) < faces) {
    db_expand(slot::ip_face_vmax, faces - static_cast<int64_t>(db_view(slot::ip_face_vmax).size()));
    db_expand(
        slot::ip_face_padding,
        std::max<int64_t>(0, faces - static_cast<int64_t>(db_view(slot::ip_face_padding).size())));
  }
}

void pass(int32_t number, std::array<double, 6>& box, int32_t& nc, int32_t& nf) {
  const FaceTables faces = pdomain::bind_face_tables();
  auto flags = db_view(slot::ip_scratch_1).span();
  init_contact_sph_(command_integer(kKeywordSph, 1), command_integer(kKeywordSph, 2),
                    command_real(kKeywordSph, 4), db_view(slot::ip_sph_idata).data(),
                    db_view(slot::ip_sph_rdata).data(), db_view(slot::ip_sph_cont_node).span(),
                    db_view(slot::ip_sph_cont_face).span(), faces, flags, nc, nf,
                    db_view(slot::ip_node_coord).data(), box, number);
}

}  // namespace

void sph_contact_setup_(int64_t n, std::array<double, 6>& box) {
  int32_t nc = 0, nf = 0;
  // The node flags need one word per node.
  const int64_t nodes = ig(kNodeCount);
  if (static_cast<int64_t>(db_view(slot::ip_scratch_1).size()) < nodes)
    db_expand(slot::ip_scratch_1, nodes - static_cast<int64_t>(db_view(slot::ip_scratch_1).size()));
  pass(1, box, nc, nf);
  create_contact_arrays(n, nc, nf);
  pass(2, box, nc, nf);
  // A recorded input error (a bad contact entity among them) ends the run
  // here: the model it describes is not the one the deck asks for.
  if (ig(kInputErrorFlag) != 0) stop_code_(2);
}

void sph_overlap_cleanup_() {
  CleanupArrays a;
  a.idata = db_view(slot::ip_sph_idata).data();
  a.fail = db_view(slot::ip_sph_fail).data();
  a.cont_face = db_view(slot::ip_sph_cont_face).data();
  a.coord = db_view(slot::ip_sph_coord).data();
  a.velo = db_view(slot::ip_sph_velo).data();
  a.density = db_view(slot::ip_sph_density).data();
  a.pres = db_view(slot::ip_sph_pres).data();
  a.eint = db_view(slot::ip_sph_eint).data();
  a.stress = db_view(slot::ip_sph_stress).data();
  a.history = db_view(slot::ip_sph_history).data();
  a.part = db_view(slot::ip_sph_part).data();
  a.geo = db_view(slot::ip_sph_geo).data();
  a.ghost = db_view(slot::ip_sph_ghost).data();
  a.history_count = sph_ig(kSphHistoryCount);
  a.n = ig(kSphPresent);
  a.keep = std::min<int64_t>(a.n, std::max(0, sph_ig(kSphIncludedCount)));
  const FaceTables faces = pdomain::bind_face_tables();
  ig(kSphPresent) = static_cast<int32_t>(
      init_sph_cleanup_2_(a, faces, db_view(slot::ip_node_coord).data(), ig(kNodeCount)));
}

}  // namespace sph_contact
