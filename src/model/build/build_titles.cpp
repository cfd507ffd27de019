// Command titles and the engine version text of the model build.
#include <algorithm>
#include <string>
#include <vector>

#include "build_internal.h"
#include "globals.h"
#include "model_entry.h"
#include "startup.h"

// Titles are handled as blank-padded text of fixed width: one routine copies and left-justifies a
// title, and the command reader uses it to cut one record out of the keyword text and trim it. The
// version text is padded the same way.
void set_title_(std::string_view source, std::span<char> title, int32_t& has_title,
                int32_t length) {
  has_title = 0;
  const size_t declared = title.size();
  // A length of zero or less leaves the title as it was.
  const size_t n = length > 0 ? std::min(static_cast<size_t>(length), declared) : 0;
  for (size_t k = 0; k < n; ++k) {
    const char c = k < source.size() ? source[k] : ' ';
    title[k] = c;
    if (c != ' ') has_title = 1;
  }
  // The whole title left-justified; its first n characters take the result.
  const std::string whole(title.begin(), title.end());
  // An all-blank title has no first character; the clamp then yields an empty substring instead of
  // an exception.
  const size_t lead = std::min(whole.find_first_not_of(' '), declared);
  std::string adjusted = whole.substr(lead);
  adjusted.resize(declared, ' ');
  std::copy_n(adjusted.begin(), n, title.begin());
  // Shorter blank titles stay blank.
  if (has_title == 0 && length >= 80) {
    constexpr std::string_view kNoTitle = "-no title-";
    std::fill_n(title.begin(), n, ' ');
    std::copy_n(kNoTitle.begin(), std::min(n, kNoTitle.size()), title.begin());
  }
}

void get_engine_version_(std::span<char> text) {
  const std::string version = version_text();
  const size_t blank = version.find(' ');
  const std::string_view number = blank == std::string::npos
                                      ? std::string_view(version)
                                      : std::string_view(version).substr(blank + 1);
  std::fill(text.begin(), text.end(), ' ');
  std::copy_n(number.begin(), std::min(number.size(), text.size()), text.begin());
}

std::string command_title_(int32_t keyword_id, int32_t k, int32_t width) {
  std::vector<char> title(static_cast<size_t>(width), ' ');
  int32_t has_title = 0;
  // Records count from 1: width 80 and k = 3 start at character 161.
  set_title_(command_text(keyword_id, int64_t{width} * (k - 1) + 1, width), title, has_title, width);
  return std::string(trimmed_fixed_text(title));
}
