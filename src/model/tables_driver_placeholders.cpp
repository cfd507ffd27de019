// The build driver's services that the table passes call, until the driver
// provides them.
#include <algorithm>
#include <string>

#include "fortio.h"
#include "model_tables.h"

// placeholder: the build driver's title service, by the same rule, until the driver provides it.
void set_title_(std::string_view source, std::span<char> title, int32_t& has_title,
                int32_t length) {
  constexpr std::string_view kNoTitle = "-no title-";
  const size_t n = std::min<size_t>(title.size(), std::max(length, 0));
  const std::string_view text = left_adjusted(source.substr(0, std::min(source.size(), n)));
  has_title = text.empty() ? 0 : 1;
  const std::string_view value = text.empty() && length >= 80 ? kNoTitle : text;
  std::fill_n(title.begin(), n, ' ');
  std::copy_n(value.begin(), std::min(value.size(), n), title.begin());
}
