// Keyword directory of the deck reader: the number of commands read per
// keyword id, which every reader of the keyword store walks up to.
#pragma once

#include <cstdint>

#include "keyword_ids.h"

// Keyword ids 1..10,000 (1..1,000 have arrays in the keyword store).
inline constexpr int32_t kKeywordIdCount = 10000;

// Word kw (counted from 1) holds the command count of keyword id kw.
extern int32_t ip_pointer_[kKeywordIdCount];

inline int32_t& keyword_command_count(int32_t kw) {
  return ip_pointer_[kw - 1];
}

// Record lengths of keyword id kw in the pool order integer, 64-bit real,
// 32-bit real, character: the values one command stores in each, written by
// the card reader on every call (the 32-bit real table stays 0).
inline constexpr int kKeywordRecordPools = 4;
extern int64_t ip_pointer_lengths_[kKeywordRecordPools][kKeywordIdCount];
inline int64_t& keyword_record_length(int pool, int32_t kw) {
  return ip_pointer_lengths_[pool][kw - 1];
}


// Sets every command count and record length to 0 (start-up).
void clear_keyword_counts_();
