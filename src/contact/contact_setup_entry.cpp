// Contact set-ups called by the model build.
#include <algorithm>
#include <span>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "output/restart/restart_contact.h"

// The *INITIAL_CONTACT records of the deck into the contact points (7
// integers and 4 reals per record in the keyword store).
void read_initial_contact_super_() {
  const int32_t kw = kKeywordInitialContact;
  if (keyword_command_count(kw) < 1 || ig(kContactTriangleCount) < 1) return;
  const DbView<int32_t> ints = db_view(db_sub(slot::ip_ikey, kw));
  const DbView<double> reals = db_view(db_sub(slot::ip_rkey, kw));
  const int64_t records = std::min(db_filled_length(kPoolI, db_sub(slot::ip_ikey, kw)) / 7,
                                   db_filled_length(kPoolR, db_sub(slot::ip_rkey, kw)) / 4);
  read_initial_contact_records({ints.span().first(static_cast<size_t>(7 * records)),
                                reals.span().first(static_cast<size_t>(4 * records)),
                                static_cast<int32_t>(records)});
}
// The CONTACT_PARTICLE command: contact forces reach free nodes too. The
// record holds real fields 3 and 4 (a zero fourth: 1e20), the box of the
// geometry (none: +-1e20) and real fields 1 and 2; a geometry other than a
// box stops the run.
void init_contact_3_(std::span<const int32_t> ints, std::span<const double> reals,
                     std::span<double> record) {
  ig(kParticleContactFlag) = 1;
  record[0] = reals[2];
  record[1] = reals[3] == 0.0 ? 1e20 : reals[3];
  record[8] = reals[0];
  record[9] = reals[1];
  for (int k = 0; k < 3; ++k) record[2 + k] = -1e20, record[5 + k] = 1e20;
  if (ints[0] == 0) return;
  int32_t id = ints[0], type = 0;
  GeoRecord geometry{};
  get_geo_data_(id, type, geometry, kKeywordContactParticle);
  if (type != kGeoBox) error0_(kKeywordContactParticle, 1, 1, 1, kMsgInvalidGeometryType, 1);
  for (int k = 0; k < 6; ++k) record[2 + k] = geometry[static_cast<size_t>(k)];
}

void init_contact_3_() {
  const int32_t ints[1] = {command_record_integer(kKeywordContactParticle, 1, 1)};
  double reals[4];
  for (int k = 0; k < 4; ++k) reals[k] = command_record_real(kKeywordContactParticle, 1, k + 1);
  auto record = db_view(slot::ip_cont_rfree);
  init_contact_3_(ints, reals, record.span().first(10));
}
