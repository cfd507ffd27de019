// Explosive SPH fill rows: a part of an *SPH fill row that names a JWL
// equation of state burns from its detonation points with the fluid steps
// (programmed burn in the fluid equation of state) and with the Solid
// Nerivald-ALE step (the two-phase explosive law of its material update).
#include "sph/build/sph_explosive_rows.h"

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model/build/build_internal.h"
#include "sph/build/sph_row_build.h"

namespace sph {

namespace {

constexpr int32_t kEndOfRows = -14378;
constexpr int32_t kEosTypeJwl = 4;

// Type of the equation-of-state command with ID id; 0 when none.
int32_t eos_type_of(int32_t id) {
  for (int32_t c = 1; c <= command_count(kKeywordEos); ++c)
    if (command_record_integer(kKeywordEos, c, 1) == id)
      return command_record_integer(kKeywordEos, c, 2);
  return 0;
}

// The formulations whose step evaluates an explosive's law with the
// particles' lighting times (the 2-D step among them).
bool burning_formulation() {
  if (command_count(kKeywordSph) < 1) return false;
  const int32_t code = command_integer(kKeywordSph, 3);
  if (code == 24) return true;
  const int32_t formulation = sph_decode_formulation_(code == 0 ? 1006 : code).first;
  return formulation == 1 || formulation == 4 || formulation == 101 || formulation == 1006;
}

}  // namespace

bool sph_row_part_(int32_t part_id) {
  if (command_count(kKeywordSph) < 1) return false;
  for (int64_t k = 4;; k += 2) {
    const int32_t id = command_integer(kKeywordSph, k);
    if (id == kEndOfRows || id == 0) return false;
    if (id == part_id) return true;
  }
}

bool sph_row_takes_eos_(int32_t part_id, int32_t eos_id) {
  if (!sph_row_part_(part_id)) return false;
  if (ig(kCheckRunFlag) == 1) return true;
  return burning_formulation() && eos_type_of(eos_id) == kEosTypeJwl;
}

bool sph_explosive_rows_() {
  if (!burning_formulation()) return false;
  // Part records: count n, n part IDs, the material ID, the EOS ID and one
  // more word.
  const int32_t parts = command_count(kKeywordPart);
  if (parts < 1) return false;
  const slot::I records = db_sub(slot::ip_ikey, kKeywordPart);
  int64_t start = 1;
  for (int32_t k = 1; k <= parts; ++k) {
    const int32_t n = db_at(records, start);
    const int32_t eos = db_at(records, start + n + 2);
    if (eos != 0 && eos_type_of(eos) == kEosTypeJwl)
      for (int32_t j = 1; j <= n; ++j)
        if (sph_row_part_(db_at(records, start + j))) return true;
    start += n + 4;
  }
  return false;
}

}  // namespace sph
