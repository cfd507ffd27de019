// Particle files for visualisation: a VTK XML unstructured grid with raw
// appended data, one vertex cell per active particle, written at result
// output times under a temporary name in the output folder and renamed when
// whole.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "file_names.h"
#include "globals.h"
#include "messages.h"
#include "sph/output/sph_output.h"
#include "sph/sph_records.h"
#include "text.h"
#include "util.h"

namespace {

// Writes the active particles as a VTK file in which a text header gives the byte offset of each
// array and the raw arrays follow. The output routine first lists the particles and array sizes,
// builds the whole header from them, and then gathers and writes the arrays; the order of the size
// list and of the writes must agree, since the offsets rest on it. Words are written in native
// byte order, so the header's LittleEndian holds just on such a machine. A global counter of files
// written supplies both the due time and the file name.
static_assert(std::endian::native == std::endian::little, "VTU data are little-endian");

// Keeps the number in a file name to four digits, 0000 to 9999.
constexpr int32_t kFileLimit = 10000;
// Below this many particles the gathers run on one thread.
constexpr int64_t kParallelMin = 65536;

// The history slots written (flag 1, within the particle's values), in
// ascending order, with their names cut at the NUL and trimmed.
struct HistoryArray {
  int32_t slot;
  std::string name;
};
std::vector<HistoryArray> history_arrays() {
  std::vector<HistoryArray> out;
  const int32_t count = sph_ig(kSphHistoryCount);
  for (int32_t s = 1; s <= kSphHistorySlots; ++s) {
    // Flagged slots beyond the values a particle holds are left out, since their data would lie
    // outside the history array.
    if (sph_variable_.flags[static_cast<size_t>(s - 1)] != 1 || s > count) continue;
    const char* entry =
        sph_variable_.names.data() + static_cast<size_t>(s - 1) * kSphHistoryNameLength;
    // Names sit in fixed-width fields, and one that fills its field has no NUL, so the length is
    // bounded.
    std::string_view name(entry, strnlen(entry, kSphHistoryNameLength));
    out.push_back({s, std::string(trim_blanks(name))});
  }
  return out;
}

// One appended array: its DataArray text before the offset and its bytes.
struct Block {
  std::string before;
  int64_t bytes;
};

// The text stops inside the open offset attribute; the number and the closing of the tag are added
// when the header is laid out.
std::string data_array(std::string_view type, std::string_view name, int components) {
  std::string s =
      "        <DataArray type=\"" + std::string(type) + "\" Name=\"" + std::string(name) + "\" ";
  if (components > 1) s += "NumberOfComponents=\"" + std::to_string(components) + "\" ";
  return s + "format=\"appended\" offset=\"";
}

// Owns the open temporary file. The final name appears through the rename in finish(), so a file
// under that name is not a half-written one; without finish() the destructor closes the file and
// the temporary stays.
class VtuFile {
 public:
  explicit VtuFile(std::string path) : path_(std::move(path)), temp_(path_ + ".tmp") {
    file_ = std::fopen(temp_.c_str(), "wb");
    if (file_ == nullptr) fail();
  }
  ~VtuFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void put(const void* data, size_t bytes) {
    if (bytes > 0 && std::fwrite(data, 1, bytes, file_) != bytes) fail();
  }
  void put(std::string_view text) { put(text.data(), text.size()); }
  void finish() {
    std::FILE* f = file_;
    // Cleared before closing, so that neither fail() nor the destructor closes the handle again.
    file_ = nullptr;
    // Buffered data may reach the disk as late as here, so flush and close are both checked before
    // the rename.
    if (std::fflush(f) != 0) {
      std::fclose(f);
      fail();
    }
    if (std::fclose(f) != 0) fail();
    std::error_code ec;
    std::filesystem::rename(temp_, path_, ec);
    if (ec) {
      // fail() reports errno, which the rename does not hand back by itself.
      errno = ec.value();
      fail();
    }
  }

 private:
  [[noreturn]] void fail() {
    // Saved first, because the close and the removal below may change errno.
    const int error = errno;
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    report_write_fault_(path_, error);
    stop_code_(1);
    // Keeps the noreturn promise should the stop routine come back.
    std::abort();
  }
  std::string path_, temp_;
  std::FILE* file_ = nullptr;
};

}  // namespace

// File 12 is sph_0012.vtu. A number outside the range gives an empty name, which the caller takes
// as a sign to write nothing.
std::string sph_vtu_file_name_(int32_t c) {
  if (c < 0 || c >= kFileLimit) return {};
  char name[16];
  std::snprintf(name, sizeof name, "sph_%04d.vtu", c);
  return name;
}

void sph_vtu_(const float* coord, const float* density, const float* pres, const float* velo,
              const float* stress, const float* history, const int32_t* fail, const int32_t* part) {
  // With an interval of 0.5 and two files written, the third is due in the step whose end passes
  // 1.0. With none written the first step already qualifies.
  const double c = sph_ig(kSphVtuFilesWritten);
  const double t = rg(kCurrentTime), next = t + rg(kTimeStep), end = rg(kTerminationTime);
  // The step that reaches the termination time writes the file of the last
  // result frame, whether or not an interval ends there.
  const bool last = t < end && next >= end;
  if (!(next > c * rg(kResultInterval)) && !last) return;
  vtu_output_(coord, density, pres, velo, stress, history, fail, part);
  // Raised after the write, because the output routine names its file from the same counter.
  ++sph_ig(kSphVtuFilesWritten);
}

void vtu_output_(const float* coord, const float* density, const float* pres, const float* velo,
                 const float* stress, const float* history, const int32_t* fail,
                 const int32_t* part) {
  const std::string name = sph_vtu_file_name_(sph_ig(kSphVtuFilesWritten));
  if (name.empty()) return;
  const int64_t total = ig(kSphPresent);
  // The written particles in ascending order.
  std::vector<int32_t> written;
  written.reserve(static_cast<size_t>(total));
  for (int64_t i = 0; i < total; ++i)
    if (fail[i] == 0) written.push_back(static_cast<int32_t>(i));
  const int64_t n = static_cast<int64_t>(written.size());
  // Maps a position in the file to a particle index; the list must not change from here on.
  const int32_t* at = written.data();
  const std::vector<HistoryArray> slots = history_arrays();

  // The arrays in file order with their sizes; the offsets follow from n.
  std::vector<Block> blocks;
  blocks.push_back({data_array("Float32", "Density", 1), 4 * n});
  blocks.push_back({data_array("Float32", "Pressure", 1), 4 * n});
  blocks.push_back({data_array("Float32", "Velocity", 3), 12 * n});
  for (std::string_view s : {"xx", "yy", "zz", "xy", "yz", "zx"})
    blocks.push_back({data_array("Float32", "Stress " + std::string(s), 1), 4 * n});
  blocks.push_back({data_array("Int32", "Part id", 1), 4 * n});
  blocks.push_back({data_array("Float32", "Mass", 1), 4 * n});
  for (const HistoryArray& h : slots) blocks.push_back({data_array("Float32", h.name, 1), 4 * n});
  blocks.push_back({data_array("Float32", "Smoothing Length", 1), 4 * n});
  // Marks where the point data end: the next block is the position, and those after it describe
  // the cells.
  const size_t point_arrays = blocks.size();
  blocks.push_back({data_array("Float32", "Position", 3), 12 * n});
  blocks.push_back({data_array("Int32", "connectivity", 1), 4 * n});
  blocks.push_back({data_array("Int32", "offsets", 1), 4 * n});
  blocks.push_back({data_array("Int32", "types", 1), 4 * n});

  std::string head;
  auto line = [&head](std::string_view text) {
    head += text;
    head += '\n';
  };
  const std::string count = std::to_string(n);
  line("<?xml version=\"1.0\"?>");
  line("<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\" >");
  line("  <UnstructuredGrid>");
  line("    <Piece NumberOfPoints=\"" + count + "\" NumberOfCells=\"" + count + "\">");
  line("      <PointData>");
  int64_t offset = 0;
  auto array_line = [&](const Block& b) {
    line(b.before + std::to_string(offset) + "\" />");
    // Each array is preceded by a 4-byte length. For 100 particles the density is at 0, the
    // pressure at 404, the velocity at 808 and the first stress at 2012.
    offset += 4 + b.bytes;
  };
  for (size_t k = 0; k < point_arrays; ++k) array_line(blocks[k]);
  line("      </PointData>");
  line("      <CellData>  </CellData>");
  line("      <Points>");
  array_line(blocks[point_arrays]);
  line("      </Points>");
  line("      <Cells>");
  for (size_t k = point_arrays + 1; k < blocks.size(); ++k) array_line(blocks[k]);
  line("      </Cells>");
  line("    </Piece>");
  line("  </UnstructuredGrid>");
  line("  <AppendedData encoding=\"raw\">");
  // The underscore marks the start of the raw data and offsets count from the byte after it, so no
  // newline may follow.
  head += '_';

  VtuFile file(output_folder_prefix() + name);
  file.put(head);
  // Each array gathered into one buffer and written in one transfer.
  std::vector<uint32_t> buffer(static_cast<size_t>(3 * n));
  // Three words per particle hold the largest arrays, velocity and position; the smaller ones
  // reuse the front of the buffer.
  uint32_t* out = buffer.data();
  auto put_block = [&](int64_t words) {
    // The length covers the data without these 4 bytes and must fit in 32 bits.
    const int32_t bytes = static_cast<int32_t>(4 * words);
    file.put(&bytes, sizeof bytes);
    file.put(out, static_cast<size_t>(4 * words));
  };
  auto gather = [&](auto value, int components) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (int64_t j = 0; j < n; ++j)
      for (int k = 0; k < components; ++k) {
        const auto v = value(static_cast<int64_t>(at[j]), k);
        // Copies the bits unchanged, so floats and integers share one buffer; the value must be 4
        // bytes wide.
        std::memcpy(out + components * j + k, &v, 4);
      }
    put_block(components * n);
  };
  auto scalar = [&](const float* a) { gather([a](int64_t i, int) { return a[i]; }, 1); };
  auto component = [&](const float* a, int stride, int c) {
    gather([a, stride, c](int64_t i, int) { return a[stride * i + c]; }, 1);
  };
  scalar(density);
  scalar(pres);
  gather([velo](int64_t i, int k) { return velo[4 * i + k]; }, 3);
  // Components are stored one after another for all present particles, failed ones included, so
  // the step is total and not n.
  for (int c = 0; c < 6; ++c) scalar(stress + static_cast<int64_t>(c) * total);
  gather([part](int64_t i, int) { return part[i]; }, 1);
  component(velo, 4, 3);
  for (const HistoryArray& h : slots) scalar(history + static_cast<int64_t>(h.slot - 1) * total);
  component(coord, 4, 3);
  gather([coord](int64_t i, int k) { return coord[4 * i + k]; }, 3);
  // The cell arrays run over the written set, not the particle numbers.
  for (int64_t j = 0; j < n; ++j) buffer[static_cast<size_t>(j)] = static_cast<uint32_t>(j);
  put_block(n);
  // An offset is the end of a cell in the connectivity: with one point per cell they run 1, 2, 3
  // up to n.
  for (int64_t j = 0; j < n; ++j) buffer[static_cast<size_t>(j)] = static_cast<uint32_t>(j + 1);
  put_block(n);
  // Cell type 1 is the VTK vertex.
  std::fill_n(buffer.begin(), n, 1u);
  put_block(n);
  file.put("\n  </AppendedData>\n</VTKFile>\n");
  // Without this call the data would stay under the temporary name.
  file.finish();
}
