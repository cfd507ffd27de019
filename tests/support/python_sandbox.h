// Whether inline script modules can run in this build: their sandbox needs
// RestrictedPython in "pylibs" beside the running executable, which
// scripts/install-deps puts there when a package index answers.
#pragma once

#include <filesystem>
#include <string>

// Empty when the sandbox can run, else the reason it cannot.
inline std::string python_sandbox_unavailable() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path package = exe.parent_path() / "pylibs" / "RestrictedPython";
  if (!error && std::filesystem::is_directory(package, error)) return {};
  return "RestrictedPython is not installed in " + package.parent_path().string() +
         " (scripts/install-deps installs it from PyPI)";
}

#define SKIP_WITHOUT_PYTHON_SANDBOX()                                              \
  if (const std::string reason = python_sandbox_unavailable(); !reason.empty()) \
  GTEST_SKIP() << reason
