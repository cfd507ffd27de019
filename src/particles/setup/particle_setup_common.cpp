// Command fields, unit factors, seeding and the stop helpers of the
// particle-domain set-up.
#include <cmath>
#include <cstdlib>
#include <string>

#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "input/expressions/expr_machine.h"
#include "keyword_ids.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "parameters.h"
#include "particles/particle_records.h"
#include "particles/setup/particle_setup.h"

// Makes room for n sub-domains plus one spare entry, so a deck without sub-domains (or a negative
// n) still gets arrays with one element. Codes and counts are zeroed on each call, while the
// resized lists keep the values they already hold. volumes gets one element more, since its entry
// n takes the mean element volume of converted parts.
void ParticleWorkLists::prepare(int32_t n) {
  const size_t m = static_cast<size_t>(n < 0 ? 0 : n) + 1;
  id_geometry.resize(2 * m);
  codes.assign(m, 0);
  counts.assign(m, 0);
  order.resize(m);
  reals.resize(pdomain::command::kSubReals * m);
  volumes.resize(m + 1);
}

namespace pdomain {

void label_i(std::string_view label, int32_t value) {
  write_iinfo_(info_label("  " + std::string(label)), value, kInfoLabelWidth, 1);
}
void label_r(std::string_view label, double value) {
  write_rinfo_(info_label("  " + std::string(label)), value, kInfoLabelWidth);
}
void label_c(std::string_view label, std::string_view text) {
  write_cinfo_(info_label("  " + std::string(label)), text, kInfoLabelWidth,
               static_cast<int32_t>(text.size()));
}

int32_t& ipart_word(int32_t e, int32_t w) {
  // Entries and words both count from 1: word 1 of entry 2 lies at kListWords + 1.
  return db_at(slot::ip_pdomain_ipart, int64_t{kListWords} * (e - 1) + w);
}
void set_entry_title(int32_t e, const std::string& title, int32_t id) {
  std::string t = title + " (" + std::to_string(id) + ")";
  // Cuts or pads to the fixed width, so the loop below overwrites the entry's whole title field
  // and leaves nothing of an earlier one.
  t.resize(kTitleChars, ' ');
  for (int32_t ch = 1; ch <= kTitleChars; ++ch)
    db_at(slot::ip_pdomain_title, int64_t{kTitleChars} * (e - 1) + ch) =
        t[static_cast<size_t>(ch - 1)];
}
std::string entry_title(int32_t e) {
  std::string t(kTitleChars, ' ');
  for (int32_t ch = 1; ch <= kTitleChars; ++ch)
    t[static_cast<size_t>(ch - 1)] =
        db_at(slot::ip_pdomain_title, int64_t{kTitleChars} * (e - 1) + ch);
  return t;
}

int32_t sub_integer(int32_t c, int32_t j) {
  return command_record_integer(kKeywordParticle, c, j);
}
double sub_real(int32_t c, int32_t j) {
  return command_record_real(kKeywordParticle, c, j);
}
int32_t sub_function(int32_t c, int32_t j) {
  // The reference is stored as a real number, so it is rounded rather than truncated to get the
  // integer back.
  return static_cast<int32_t>(
      std::lround(command_function(kKeywordParticle, int64_t{command::kSubReals} * (c - 1) + j)));
}
std::string sub_text(int32_t c, int32_t first, int32_t n) {
  std::string s(command_text(kKeywordParticle, int64_t{command::kSubChars} * (c - 1) + first, n));
  // Pads a shorter result with blanks, so callers can rely on exactly n characters.
  s.resize(static_cast<size_t>(n), ' ');
  return s;
}
std::string sub_title(int32_t c) {
  const std::string t = sub_text(c, 1, 80);
  const size_t end = t.find_last_not_of(' ');
  return end == std::string::npos ? "-no title-" : t.substr(0, end + 1);
}
int32_t sub_card_line(int32_t c, int32_t card) {
  const std::string t = sub_text(c, 1, 80);
  return card + (t.find_first_not_of(' ') == std::string::npos ? 0 : 1);
}
int32_t domain_integer(int32_t j) {
  return command_record_integer(kKeywordParticleDomain, 1, j);
}
double domain_real(int32_t j) {
  return command_record_real(kKeywordParticleDomain, 1, j);
}

void stop_subdomain(int32_t c, int32_t card, int32_t field, int32_t message, bool with_value,
                    int32_t value) {
  // Commands of all kinds share one store, so the keyword named in the message comes from the kind
  // field of this command.
  const int32_t kw = message_keyword(sub_integer(c, command::kSubKind));
  if (with_value)
    error1_(kw, c, sub_card_line(c, card), field, message, 1, value, 0, 0);
  else
    error0_(kw, c, sub_card_line(c, card), field, message, 1);
  std::abort();  // error0_ with stop flag 1 does not return
}
void stop_domain(int32_t card, int32_t field, int32_t message, bool with_value, int32_t value) {
  if (with_value)
    error1_(kKeywordParticleDomain, 1, card, field, message, 1, value, 0, 0);
  else
    error0_(kKeywordParticleDomain, 1, card, field, message, 1);
  std::abort();
}

double mass_factor() {
  return rg(kModelScaleFactorFirst);
}
double length_factor() {
  return rg(kModelScaleFactorFirst + 1);
}
double time_factor() {
  return rg(kModelScaleFactorFirst + 2);
}

void seed_from_parameter() {
  double value = 0.0;
  get_variable_value_("%seed", 1, value, kUndefinedParameter);
  // The parameter is a real and is rounded to the nearest integer: 2.6 seeds with 3.
  expr::seed_random_generator(static_cast<int32_t>(std::lround(value)));
  ig(kRandomStarted) = 1;
}

}  // namespace pdomain
