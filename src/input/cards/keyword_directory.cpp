/*
 * Defines two zero-initialised tables indexed by keyword ID, the second also by record pool, and
 * resets both to zero together.
 */
#include "keyword_directory.h"

#include <algorithm>
#include <iterator>

int32_t ip_pointer_[kKeywordIdCount] = {};
int64_t ip_pointer_lengths_[kKeywordRecordPools][kKeywordIdCount] = {};

void clear_keyword_counts_() {
  std::fill(std::begin(ip_pointer_), std::end(ip_pointer_), 0);
  for (auto& table : ip_pointer_lengths_) std::fill(std::begin(table), std::end(table), 0);
}
