// Writer of the solid-mesh keyword text.
#include "solid_mesh_text.h"

#include "fortio.h"
#include "messages.h"
#include "units.h"

// Text collects in the temporary file until finish() moves it to the final name. All methods share
// file_, and null means the writer has ended: line() and abandon() then do nothing, so the
// destructor leaves a finished mesh alone.
SolidMeshText::SolidMeshText(std::string name)
    : name_(std::move(name)), temporary_(name_ + ".tmp") {
  file_ = std::fopen(temporary_.c_str(), "w");
  if (file_ == nullptr) fail();
}

SolidMeshText::~SolidMeshText() {
  abandon();
}

void SolidMeshText::line(const std::string& text) {
  if (file_ == nullptr) return;
  if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) fail();
}

void SolidMeshText::node(int32_t id, double x, double y, double z) {
  line(fortran_format("(i8,3e16.9)", {id, x, y, z}));
}

void SolidMeshText::element(const std::array<int32_t, 10>& w) {
  line(fortran_format("(10i8)", {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9]}));
}

void SolidMeshText::finish() {
  line("*END");
  // A failed write of "*END" has already gone through abandon(), which leaves file_ null.
  if (file_ == nullptr) return;
  // Buffered text may meet a full disk only at this flush.
  const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  // Cleared before fail(), whose abandon() would otherwise close the stream twice.
  file_ = nullptr;
  if (!written || !closed || std::rename(temporary_.c_str(), name_.c_str()) != 0) fail();
}

void SolidMeshText::abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temporary_.c_str());
}

void SolidMeshText::fail() {
  abandon();
  list_write(kUnitScreen, "Mesh file:", name_);
  error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
}
