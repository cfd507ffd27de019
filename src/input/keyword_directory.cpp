#include "keyword_directory.h"

#include <algorithm>
#include <iterator>

// placeholder: only the command counts; the reader's further directory words come with the reader.
int32_t ip_pointer_[kKeywordIdCount] = {};

void clear_keyword_counts_() {
  std::fill(std::begin(ip_pointer_), std::end(ip_pointer_), 0);
}
