// History files of the SPH outputs outside the file-name table: created with
// their header at the first evaluation of a run that starts at t = 0, or when
// they do not exist yet, and appended to otherwise.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "messages.h"
#include "sph/output/sph_output.h"
#include "util.h"

void sph_write_history_(const std::string& path, const std::string& header, const std::string& rows,
                        bool fresh) {
  std::error_code ec;
  const bool create = fresh || !std::filesystem::exists(path, ec);
  std::FILE* f = std::fopen(path.c_str(), create ? "wb" : "ab");
  bool ok = f != nullptr;
  if (ok && create) ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  if (ok) ok = std::fwrite(rows.data(), 1, rows.size(), f) == rows.size();
  const int error = errno;
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok) {
    report_write_fault_(path, error != 0 ? error : errno);
    stop_code_(1);
  }
}
