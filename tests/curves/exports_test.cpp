// The curve lookup that compiled user-material libraries and the scripting
// module call is in the dynamic symbol table of the executable.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

TEST(CurveExports, LoadFunctionIsADynamicSymbolOfTheExecutable) {
  const std::string command =
      std::string("nm -D --defined-only '") + KESTROM_EXECUTABLE + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  bool found = false;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()))
    found = found || std::string(line).ends_with(" load_function_\n");
  EXPECT_TRUE(found);
}

}  // namespace
