// Every input of the fuzz corpus, and every input that once crashed the deck
// reader, is read again: the reader must end in an orderly way (read, or an
// input error with exit code 1 or 2), never crash or hang.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "reader_fuzz_harness.h"

// An AddressSanitizer report must not look like an input error.
extern "C" const char* __asan_default_options() {
  return "exitcode=86";
}

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> stored_inputs() {
  std::vector<fs::path> inputs;
  for (const char* sub : {"corpus", "crashes"}) {
    const fs::path dir = fs::path(KESTROM_TEST_SOURCE_DIR) / "fuzz" / sub;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
        inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool orderly(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) <= 2;
}

TEST(ReaderFuzzReplay, StoredInputsEndInAnOrderlyWay) {
  const std::vector<fs::path> inputs = stored_inputs();
  ASSERT_FALSE(inputs.empty());
  const fs::path folder =
      fs::temp_directory_path() / ("kestrom_fuzz_replay_" + std::to_string(::getpid()));
  for (const fs::path& input : inputs) {
    const std::string text = contents(input);
    EXPECT_EXIT(
        {
          read_deck_text(text, folder);
          std::exit(0);
        },
        orderly, "")
        << input.filename();
  }
  fs::remove_all(folder);
}

}  // namespace
