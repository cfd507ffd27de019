// The 3-D solver's last rates in the restart dump, in the first slot of the
// SPH pointer family of the model database, so that a continued run takes
// the same steps as the uninterrupted one.
#include <cstring>
#include <string>

#include "database.h"
#include "messages.h"
#include "sph/solver/run_sph.h"
#include "sph/solver/sph_fluid.h"
#include "sph/sph_step.h"
#include "util.h"

namespace {

slot::S carried_slot() {
  return db_sub(slot::ip_sph_sptr, 1);
}

}  // namespace

void sph_carried_record_create_() {
  const int64_t length = gpu_sph_carried_length_();
  if (length == 0) return;
  db_expand(carried_slot(), length);
  gpu_sph_carried_to_host_(db_view(carried_slot()).data());
}

void sph_carried_record_write_() {
  const auto record = db_view(carried_slot());
  const int64_t length = gpu_sph_carried_length_();
  if (length == 0 || record.size() != length) return;
  gpu_sph_carried_to_host_(record.data());
}

int32_t sph_carried_record_formulation_() {
  const auto record = db_view(carried_slot());
  if (record.size() < static_cast<int64_t>(kSPHCarriedHeadWords)) return 0;
  int32_t word[3] = {};
  std::memcpy(word, record.data(), sizeof word);
  return word[0] == kSPHCarriedMark ? word[2] : 0;
}

void sph_carried_record_read_() {
  if (gpu_sph_carried_length_() == 0) return;
  const auto record = db_view(carried_slot());
  std::string fault;
  if (gpu_sph_carried_from_host_(record.data(), record.size(),
                                 fault))
    return;
  error_note_(" The restart dump cannot continue the SPH run: " + fault + ".");
  error_code_(0, -1, -1, -1);
  error_(0, kMsgFreeCannotReadDatabase, 0, 0);
  stop_code_(1);
}
