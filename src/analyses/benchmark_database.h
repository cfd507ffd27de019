// The built-in benchmark decks and the parsing of the "bm=" option.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class BenchmarkDatabase {
 public:
  BenchmarkDatabase() { setDatabase(); }

  // The number of tests and their names, in ID order.
  void getTestList(int& count, std::vector<std::string>& names) const;
  // Writes test `id` (1-based), preceded by the GPU commands when device >= 0,
  // to a new file of the working folder and returns its name in `fileName`;
  // false for an ID beyond the list.
  bool getTest(int id, int device, std::string& fileName) const;
  // The deck text of test `id` as getTest writes it.
  std::string deckText(int id, int device) const;
  // `length` characters of the file-name alphabet and a NUL into `buffer`.
  static void generateName(char* buffer, int length);

 private:
  void setDatabase();
  void setTest(std::string name, std::string deck);
  std::vector<std::pair<std::string, std::string>> tests_;
};

namespace benchmark {

// The two option errors: 1 "Invalid benchmark test id", 2 "No benchmark test
// selected".
enum ErrorKind { kInvalidId = 1, kNoTest = 2 };

// Parses t<id>, gt<id> or g<device>t<id>: the test ID and the device (-1
// without GPU). Returns 0, or the error kind.
int read_arg(std::string_view selection, int& id, int& device);
// Prints the error's text and ends the run with exit code 1.
[[noreturn]] void throw_error(int kind);

}  // namespace benchmark
