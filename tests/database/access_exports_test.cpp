// The routines a compiled user-material library calls are in the dynamic
// symbol table of the executable under their plain names.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> dynamic_symbols(const std::string& file) {
  const std::string command = "nm -D --defined-only '" + file + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::set<std::string> names;
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string word, last;
    while (fields >> word) last = word;
    names.insert(last);
  }
  return names;
}

TEST(UserLibraryExports, SevenAccessorsAreDynamicSymbolsOfTheExecutable) {
  const auto names = dynamic_symbols(KESTROM_EXECUTABLE);
  ASSERT_FALSE(names.empty()) << "nm found no dynamic symbols in " << KESTROM_EXECUTABLE;
  for (const char* name : {"element_i2u_", "element_nodes_", "element_neighbor_list_",
                           "element_volume_", "ip_coord_", "ip_volume_", "ip_initial_volume_"})
    EXPECT_EQ(names.count(name), 1u) << name;
}

}  // namespace
