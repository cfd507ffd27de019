// Helpers of the tests of the library-command reader and the material-library
// plug-in: fixed-width lines, a line source over a list, collected commands.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_test_support.h"
#include "zeklib.h"

namespace {

ZeklibLine line_of(const std::string& text) {
  ZeklibLine line;
  line.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), line.size()), line.begin());
  return line;
}
std::string text_of(std::span<const char> line) {
  const std::string_view v(line.data(), line.size());
  const size_t nul = v.find('\0');
  return trimmed(v.substr(0, nul));
}

// Lines of file 3, numbered from 1.
class Lines : public ZeklibLineSource {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool peek(ZeklibLine& line) override {
    if (next_ >= lines_.size()) return false;
    line = line_of(lines_[next_]);
    return true;
  }
  bool read(ZeklibLine& line, int32_t& file, int32_t& number) override {
    if (!peek(line)) return false;
    file = 3;
    number = static_cast<int32_t>(++next_);
    return true;
  }
  size_t next_ = 0;

 private:
  std::vector<std::string> lines_;
};

ZeklibCommand command_of(const std::vector<std::string>& lines) {
  Lines source(lines);
  ZeklibCommand command;
  int32_t end = 0;
  zeklib_read_io_command(source, command, end);
  return command;
}

}  // namespace
