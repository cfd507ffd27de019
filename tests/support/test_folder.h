// Scratch folders removed when the process that made them exits: a test
// child that stops the run (a death test re-run in a process of its own)
// ends without its TearDown and would leave its folder behind.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
