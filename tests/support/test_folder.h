// Scratch folders of the tests: one per process and test, removed by the
// test and again when the process that made them exits (a test child that
// stops the run, a death test re-run in a process of its own, ends without
// its TearDown and would leave its folder behind).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace exit_cleanup_detail {

struct Folders {
  std::vector<std::pair<pid_t, std::filesystem::path>> list;
};

inline Folders& folders();

// At exit: the folders this process made (a forked child inherits its
// parent's list and removes only its own).
inline void remove_own() {
  Folders& all = folders();
  std::error_code e;
  for (const auto& [pid, path] : all.list)
    if (pid == ::getpid()) std::filesystem::remove_all(path, e);
}

inline Folders& folders() {
  // Never destroyed: the exit handler reads it after static destructors may have run.
  static Folders* f = [] {
    auto* made = new Folders;
    std::atexit(remove_own);
    return made;
  }();
  return *f;
}

}  // namespace exit_cleanup_detail

// Removes `folder` (if it still exists) when this process exits normally.
// Called from the test's own thread (its SetUp).
inline void remove_at_exit(const std::filesystem::path& folder) {
  auto& all = exit_cleanup_detail::folders();
  all.list.emplace_back(::getpid(), folder);
}

// An empty scratch folder for the running test: <tmp>/kestrom_<prefix>_<pid>_<suite>_<test>.
// The "/" of parameterised names becomes "_", so that the folder is one level
// below <tmp> and its removal leaves nothing behind.
inline std::filesystem::path make_test_folder(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "kestrom_" + prefix + "_" + std::to_string(::getpid()) + "_" +
                     info->test_suite_name() + "_" + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  remove_at_exit(folder);
  return folder;
}
