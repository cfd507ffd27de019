// A title followed by an ID, for the title tables of the result files.
#include <algorithm>
#include <string>

#include "fortio.h"
#include "model_tables.h"
#include "text.h"

namespace {
constexpr std::string_view kNoTitle = "-no title-";

std::string_view view(std::span<const char> s) {
  return {s.data(), s.size()};
}
}  // namespace

void title_adjust_(std::span<const char> title, std::span<char> result, int32_t id, int32_t n) {
  const size_t width = std::min<size_t>(result.size(), kLongTitleWidth);
  std::fill(result.begin(), result.begin() + width, ' ');
  const std::string_view full = view(title.first(std::min<size_t>(title.size(), kLongTitleWidth)));
  const std::string id_text(left_adjusted(fort_i(id, 8)));
  std::string text;
  if (trim_blanks(full.substr(0, 10)).empty()) {
    text = id_text;
  } else if (full.substr(0, 10) == kNoTitle) {
    return;
  } else {
    std::string_view kept =
        trim_right_blanks(full.substr(0, std::clamp<int32_t>(n, 0, kLongTitleWidth)));
    // " (" + ID + ")" must fit behind the title: cut the title where needed.
    const size_t suffix = id_text.size() + 3;
    if (kept.size() + suffix > width) kept = trim_right_blanks(kept.substr(0, width - suffix));
    text = std::string(kept) + " (" + id_text + ")";
  }
  std::copy_n(text.begin(), std::min(text.size(), width), result.begin());
}
