// The solid-mesh keyword text that the thickness collapse and the box remesh
// write into the working folder: "*NODE" with "(i8,3e16.9)" lines,
// "*ELEMENT_SOLID" with "(10i8)" lines, "*END". The file is written whole
// under a temporary name and renamed when complete.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

class SolidMeshText {
 public:
  // Opens the temporary file; a file that cannot be opened ends the run.
  explicit SolidMeshText(std::string name);
  ~SolidMeshText();
  SolidMeshText(const SolidMeshText&) = delete;
  SolidMeshText& operator=(const SolidMeshText&) = delete;

  void line(const std::string& text);
  void node(int32_t id, double x, double y, double z);
  void element(const std::array<int32_t, 10>& words);
  // Writes "*END", closes and renames; a failed write ends the run.
  void finish();
  // Closes and removes the temporary file without writing the final one.
  void abandon();

 private:
  void fail();
  std::string name_, temporary_;
  std::FILE* file_ = nullptr;
};
