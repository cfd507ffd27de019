// Contact set-ups called by the model build.
#include <algorithm>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model/build_setup_services.h"
#include "output/restart_contact.h"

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
// placeholder: particle contact is not set up (the model build refuses *CONTACT_PARTICLE).
void init_contact_3_() {}
