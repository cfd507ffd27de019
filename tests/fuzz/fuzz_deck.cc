// libFuzzer target of the deck reader: any bytes as a deck (with an optional
// second file after a line "@@@"). The reader must end every input in an
// orderly way; its stops (input errors) are turned into a return here by the
// link option --wrap of stop_code_, so that fuzzing goes on.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "reader_fuzz_harness.h"

namespace {
struct ReaderStopped {
  int32_t code;
};
std::filesystem::path& scratch_folder() {
  static std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kestrom_fuzz_" + std::to_string(::getpid()));
  return folder;
}
}  // namespace

// stop_code_(int) as the reader calls it.
extern "C" [[noreturn]] void __wrap__Z10stop_code_i(int32_t code) {
  throw ReaderStopped{code};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader's messages go to standard output; fuzzing does not read them.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    read_deck_text(std::string_view(reinterpret_cast<const char*>(data), size), scratch_folder());
  } catch (const ReaderStopped&) {
  }
  return 0;
}
