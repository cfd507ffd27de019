// Equation-of-state table: the EOS commands in ascending ID.
#include <algorithm>
#include <numeric>
#include <vector>

#include "keyword_ids.h"
#include "messages.h"
#include "model_tables.h"
#include "tables_internal.h"

namespace {
constexpr int kEosParameters = 50;
constexpr int32_t kEosIdLimit = 1000000000;
}  // namespace

void init_eos_data_(std::span<int32_t> eos_i2u, std::span<int32_t> eos_type,
                    std::span<double> eos_parm) {
  constexpr int32_t kw = kKeywordEos;
  const int32_t n = keyword_command_count(kw);
  if (n < 1) return;
  // Every ID must be selectable; an ID outside 1..999,999,999 would leave a
  // slot without a source.
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t id = tables::int_word(kw, k, 1);
    if (id <= 0 || id >= kEosIdLimit)
      error1_(kw, k, 1, 1, kMsgInvalidEquationOfStateId, 1, id, 0, 0);
  }
  // Ascending ID, equal IDs in deck order (the order of a repeated strict
  // minimum search).
  std::vector<int32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
    return tables::int_word(kw, a, 1) < tables::int_word(kw, b, 1);
  });
  const int64_t reals = std::min<int64_t>(tables::real_record_length(kw), kEosParameters);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t k = order[i - 1];
    eos_i2u[i - 1] = tables::int_word(kw, k, 1);
    eos_type[i - 1] = tables::int_word(kw, k, 2);
    for (int64_t r = 1; r <= reals; ++r)
      eos_parm[kEosParameters * static_cast<size_t>(i - 1) + r - 1] = tables::real_word(kw, k, r);
  }
}
