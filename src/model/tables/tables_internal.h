// Readers of the raw command records in the keyword store shared by the
// table passes of the model build.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "database.h"
#include "keyword_directory.h"
#include "model_tables.h"

namespace tables {

// Integer and real record lengths of a keyword.
inline int64_t int_record_length(int32_t kw) {
  return keyword_record_length(kPoolI, kw);
}
inline int64_t real_record_length(int32_t kw) {
  return keyword_record_length(kPoolR, kw);
}

// Word w (1-based) of the integer record of command k (1-based) of keyword kw.
inline int32_t& int_word(int32_t kw, int32_t k, int64_t w) {
  return db_at(db_sub(slot::ip_ikey, kw), int_record_length(kw) * (k - 1) + w);
}
inline double& real_word(int32_t kw, int32_t k, int64_t w) {
  return db_at(db_sub(slot::ip_rkey, kw), real_record_length(kw) * (k - 1) + w);
}
// Character c (1-based) of the title of command k, titles of `width`.
inline char& title_char(int32_t kw, int32_t k, int64_t width, int64_t c) {
  return db_at(db_sub(slot::ip_ckey, kw), width * (k - 1) + c);
}

// The title of command k as stored (titles of `width`).
inline std::string_view title_text(int32_t kw, int32_t k, int64_t width) {
  return {&title_char(kw, k, width, 1), static_cast<size_t>(width)};
}

// Element commands of solid class cls: ID (word 1), part ID (word 2) and
// node field j (word j + 2) of command k.
inline int32_t element_commands(int32_t cls) {
  return keyword_command_count(kClassKeyword[cls]);
}
inline int32_t& element_word(int32_t cls, int32_t k, int64_t w) {
  return int_word(kClassKeyword[cls], k, w);
}

// A real field that holds a whole number, rounded half away from zero.
inline int32_t rounded(double value) {
  return static_cast<int32_t>(std::lround(value));
}

}  // namespace tables
