// Gas map files: the binary and text writers, the search for a map among the
// binary include files, and the placement of read maps on the grid.
#include "cfd/cfd_gas_map.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "database.h"
#include "file_names.h"
#include "fortbin.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "output/restart/restart_ascii.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace {

constexpr int kUnitGasMap = 21;
constexpr int kIncludeNameWidth = 160;

// The errno text is the reason given. The abort after stop_code_ keeps the promise not to return.
[[noreturn]] void stop_writing(const std::string& path) {
  std::cerr << "Error: can not write restart file " << path << ": " << std::strerror(errno)
            << std::endl;
  stop_code_(2);
  std::abort();
}

// Writes the first n values as one record. The length of the span is not checked, so the caller
// must hold at least n values.
template <class T>
bool put(std::span<const T> values, size_t n) {
  return unit_write_record(kUnitGasMap, values.data(), n * sizeof(T));
}

}  // namespace

// Writes ten records: the format word, the counts and boundary codes, the box, eight explosive
// values, four cell fields, velocities and properties. The reader takes them in this order and
// checks their lengths, so a change here needs the same change there and in map_bytes.
void cfd_write_gas_map_bin_(std::span<const float> eta, std::span<const float> densg,
                            std::span<const float> enrg, std::span<const float> ohm,
                            std::span<const float> velo, std::span<const float> rdata,
                            std::span<const float> prop, int32_t nx, int32_t ny, int32_t nz,
                            int32_t code_x, int32_t code_y, int32_t code_z,
                            const std::array<float, 3>& lower, const std::array<float, 3>& upper) {
  const std::string path = name_with_digit(kSlotStateCfd, 5);
  // The counts are widened before multiplying, so the product is not formed in 32 bits.
  const size_t n = size_t(nx) * size_t(ny) * size_t(nz);
  const int32_t format[1] = {cfd::kGasMapFormat};
  const int32_t head[6] = {nx, ny, nz, code_x, code_y, code_z};
  const float box[6] = {lower[0], lower[1], lower[2], upper[0], upper[1], upper[2]};
  if (!unit_open_whole(kUnitGasMap, path)) stop_writing(path);
  unit_keep_write_faults(kUnitGasMap);
  // The chain of && skips the remaining records after the first one that fails.
  bool ok = put<int32_t>(format, 1) && put<int32_t>(head, 6) && put<float>(box, 6) && put(rdata, 8);
  for (std::span<const float> a : {eta, densg, enrg, ohm}) ok = ok && put(a, n);
  ok = ok && put(velo, 4 * n) && put(prop, 8 * n);
  // The close comes first in the test, so the unit is closed even when a record failed.
  if (!unit_close_whole(kUnitGasMap, path) || !ok) stop_writing(path);
}

// Builds the whole table in memory, one line per cell, and hands it over in a single write.
void cfd_write_gas_map_ascii_(std::span<const float> eta, std::span<const float> densg,
                              std::span<const float> enrg, std::span<const float> ohm,
                              std::span<const float> velo, int32_t nx, int32_t ny, int32_t nz,
                              const std::array<float, 3>& lower,
                              const std::array<float, 3>& upper) {
  std::string path = file_name_slot(kSlotStateCfd);
  // Swaps the last three characters of the binary map's name for "txt"; a shorter name is kept as
  // it is.
  if (path.size() >= 3) path.replace(path.size() - 3, 3, "txt");
  std::string text;
  auto line = [&text](const std::string& s) { text += s + '\n'; };
  line(fortran_format("(a13,e13.4)", {"# time:      ", rg(kCurrentTime)}));
  line(fortran_format("(a13,3e13.4)", {"# x0:        ", lower[0], lower[1], lower[2]}));
  line(fortran_format("(a13,3e13.4)", {"# x1:        ", upper[0], upper[1], upper[2]}));
  line(fortran_format("(a13,3i13)", {"# nx, ny, nz:", nx, ny, nz}));
  line(fortran_format("(a1)", {"#"}));
  line(fortran_format("(a92)", {"#  ix   iy   iz        eta        rho       enrg        ohm    "
                                "     vx         vy         vz"}));
  // Runs from 0 with x fastest, while the printed indices start at 1. With nx = 10 the cell (3, 2,
  // 1) has c = 12, and its velocity starts at velo[48], as each cell holds four velocity words of
  // which three are printed.
  size_t c = 0;
  for (int32_t k = 1; k <= nz; ++k)
    for (int32_t j = 1; j <= ny; ++j)
      for (int32_t i = 1; i <= nx; ++i, ++c)
        line(fortran_format("(3i5,7e11.3)", {i, j, k, eta[c], densg[c], enrg[c], ohm[c],
                                             velo[4 * c], velo[4 * c + 1], velo[4 * c + 2]}));
  if (!write_file_whole(path, text)) stop_writing(path);
}

namespace {

struct IncludeFile {
  int32_t command = 0, transform = 0;
  std::string name;
};

// Command c counts from 1. For c = 2 the name starts at character 161 and the transform is integer
// 3, the first of that command's two.
IncludeFile include_file(int32_t c) {
  const slot::C names = db_sub(slot::ip_ckey, kKeywordIncludeBinary);
  const slot::I ints = db_sub(slot::ip_ikey, kKeywordIncludeBinary);
  const std::string_view field(&db_at(names, int64_t{kIncludeNameWidth} * (c - 1) + 1),
                               kIncludeNameWidth);
  return {c, db_at(ints, int64_t{2} * (c - 1) + 1), std::string(trim_blanks(field))};
}

[[noreturn]] void stop_on_file(const IncludeFile& f, int32_t message, std::string shown) {
  fortbin_close_all_();
  // Keeps the tail of a long text, cut three characters shorter so that the dots still fit the
  // width.
  if (shown.size() > static_cast<size_t>(kErrorLineTextWidth))
    shown = "..." + shown.substr(shown.size() - (kErrorLineTextWidth - 3));
  error2_(kKeywordIncludeBinary, f.command, 0, 0, message, 1, shown, 1,
          static_cast<int32_t>(shown.size()));
  stop_code_(1);
  std::abort();
}

// Reads the next record, which must hold exactly n values of type T.
template <class T>
void record(const IncludeFile& f, T* out, int64_t n) {
  // The length is compared before reading, so a record of another size stops the run before
  // anything reaches out.
  const int64_t bytes = fortbin_next_record_bytes_(f.name.c_str());
  if (bytes != n * int64_t(sizeof(T)))
    stop_on_file(f, kMsgInvalidInputFormat,
                 f.name + ": gas map record shorter or longer than its cell counts imply");
  int32_t end = 0;
  fortbin_read_data_(f.name.c_str(), end, out, n, sizeof(T));
}

// Bytes of the whole map for its counts: eleven records with their markers.
double map_bytes(double cells, int32_t format) {
  // Sixteen values per cell are four fields, four velocity words and eight properties; without the
  // properties eight remain.
  const double values = format == cfd::kGasMapFormat ? 16.0 : 8.0;
  const int records = format == cfd::kGasMapFormat ? 10 : 9;
  // Each record has 8 bytes of markers, and the 21 header words take 84 bytes. A map of 1000 cells
  // with properties needs 80 + 84 + 64000 = 64164 bytes. Doubles keep huge counts from
  // overflowing.
  return 8.0 * records + 4.0 * (1 + 6 + 6 + 8) + 4.0 * values * cells;
}

// Compares the 3 by 3 part, which starts at c[3], with the identity: c[3], c[7] and c[11] must be
// 1 and the rest 0. The test is exact, so even a rounding error in a rotation counts as one. The
// first three coefficients are free.
bool translation_only(int32_t transform) {
  std::array<double, 12> c{};
  include_transform_coefficients_(transform, c);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      if (c[3 + 3 * k + r] != (r == k ? 1.0 : 0.0)) return false;
  return true;
}

}  // namespace

// Finds the first include file that holds a map not yet read. With header_only 1 it returns the
// counts, codes and format so that the caller can size its buffer; a second call with 0 finds the
// same file again and reads it in full. nx stays 0 when no map is left.
void cfd_read_gas_map_bin_(std::span<float> explosive, std::span<float> cells, int32_t& nx,
                           int32_t& ny, int32_t& nz, int32_t& code_1, int32_t& code_2,
                           int32_t& code_3, std::array<float, 3>& lower,
                           std::array<float, 3>& upper, int32_t header_only, int32_t* format) {
  nx = 0;
  const int32_t files = command_count(kKeywordIncludeBinary);
  if (files < 1) return;
  ensure_array(slot::ip_restart_idata, files);
  for (int32_t c = 1; c <= files; ++c) {
    if (db_at(slot::ip_restart_idata, c) == 1) continue;
    const IncludeFile f = include_file(c);
    int32_t status = 0, end = 0, kind = 0;
    fortbin_open_(f.name.c_str(), nullptr, 0, status);
    if (status != 0) stop_on_file(f, kMsgCannotFindFile, f.name);
    // A file whose first record is not one 4-byte word leaves kind at 0 and is passed over, since
    // other binary includes share this list.
    if (fortbin_next_record_bytes_(f.name.c_str()) == 4)
      fortbin_read_int_(f.name.c_str(), end, &kind, 1);
    if (kind != cfd::kGasMapFormat && kind != cfd::kGasMapFormatWithoutProperties) {
      fortbin_close_(f.name.c_str());
      continue;
    }
    int32_t head[6] = {};
    record(f, head, 6);
    // The product is formed in double, so counts from a damaged header can not overflow before
    // they are tested.
    const double n = double(head[0]) * head[1] * head[2];
    std::error_code error;
    // On failure file_size returns the largest integer, which would pass the size test; that is
    // why error is tested as well.
    const double size = double(std::filesystem::file_size(f.name, error));
    // Checked before any buffer for the cells is reserved.
    if (head[0] < 1 || head[1] < 1 || head[2] < 1 || n > cfd::kLargestCellCount || error ||
        size < map_bytes(n, kind))
      stop_on_file(f, kMsgInvalidInputFormat,
                   f.name + ": gas map cell counts its file can not hold");
    if (format != nullptr) *format = kind;
    nx = head[0], ny = head[1], nz = head[2];
    code_1 = head[3], code_2 = head[4], code_3 = head[5];
    // Leaves the read flag unset, so the full read that follows meets this file again. The box is
    // not filled in yet.
    if (header_only == 1) {
      fortbin_close_(f.name.c_str());
      return;
    }
    // Two corners describe a map only while its axes stay parallel to the grid, so rotation and
    // scaling are refused.
    if (!translation_only(f.transform)) {
      error_note_("A gas map can only be moved by a translation.");
      stop_on_file(f, kMsgInvalidInputFormat, f.name);
    }
    const int64_t k = int64_t{nx} * ny * nz;
    if (int64_t(cells.size()) < cfd::kGasMapValuesPerCell * k || explosive.size() < 8)
      stop_on_file(f, kMsgInvalidInputFormat, f.name + ": gas map larger than its header");
    float box[6] = {};
    record(f, box, 6);
    // Both corners go through the same transform, which moves the box without changing its size
    // beyond rounding.
    for (int corner = 0; corner < 2; ++corner) {
      double x[3] = {box[3 * corner], box[3 * corner + 1], box[3 * corner + 2]};
      include_transform_coordinate_(x, f.transform);
      std::array<float, 3>& out = corner == 0 ? lower : upper;
      for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(x[a]);
    }
    // From here on the search skips this file, which is what lets the loop in place_gas_maps move
    // on to the next map.
    db_at(slot::ip_restart_idata, c) = 1;
    record(f, explosive.data(), 8);
    // With k cells, eta, density, energy and ohm start at 0, k, 2k and 3k, the velocities at 4k
    // and the properties at 8k. place_map relies on these offsets.
    for (int64_t part = 0; part < 4; ++part) record(f, cells.data() + part * k, k);
    record(f, cells.data() + 4 * k, 4 * k);
    // Without properties the last 8k values of the buffer stay as the caller set them.
    if (kind == cfd::kGasMapFormat) record(f, cells.data() + 8 * k, 8 * k);
    fortbin_close_(f.name.c_str());
    return;
  }
}

namespace cfd {
namespace {

// Map index along one axis of a centre at map coordinate t (in map cells);
// 0 when the centre lies outside the map. Below a closed lower face the
// centre is mirrored into the map and the velocity component turns.
int64_t map_index(double t, int64_t count, bool closed_lower, bool& mirrored) {
  mirrored = false;
  if (t < 0.0 && closed_lower) {
    t = -t;
    mirrored = true;
  }
  // Written as a negation so that a NaN also gives 0.
  if (!(t >= 0.0)) return 0;
  // With count 5, t = 2.7 gives index 3, while t = 5.0 gives 6 and so lies outside. Mirrored, t =
  // -0.4 becomes 0.4 and gives index 1. The comparison is made in double, before the cast, so a
  // huge t is harmless.
  const double index = std::floor(t) + 1.0;
  return index <= double(count) ? static_cast<int64_t>(index) : 0;
}

// Gives each grid cell the values of the map cell that contains its centre, without interpolation.
// Cells outside the map keep what they had, so where maps overlap the later one wins.
void place_map(const Grid& g, std::span<const float> buffer, int32_t format,
               const std::array<int32_t, 3>& counts, const std::array<int32_t, 3>& codes,
               const std::array<float, 3>& lower, const std::array<float, 3>& upper) {
  const int64_t k = int64_t{counts[0]} * counts[1] * counts[2];
  std::array<double, 3> cell{};
  for (int a = 0; a < 3; ++a) cell[a] = (double(upper[a]) - double(lower[a])) / counts[a];
  float* eta = &db_at(slot::ip_cfd_eta, 1);
  float* dens = &db_at(slot::ip_cfd_densg, 1);
  float* enrg = &db_at(slot::ip_cfd_enrg, 1);
  float* ohm = &db_at(slot::ip_cfd_ohm, 1);
  float* velo = &db_at(slot::ip_cfd_velo, 1);
  float* prop = &db_at(slot::ip_cfd_prop, 1);
  const int64_t n = g.n;
  // Each cell takes its values on its own: the same bits for any thread count.
#pragma omp parallel for schedule(static)
  for (int64_t row = 0; row < int64_t{g.ny} * g.nz; ++row) {
    // Splits the row number into j and kk: with ny = 4, row 6 gives j = 3 and kk = 2.
    const int64_t j = row % g.ny + 1, kk = row / g.ny + 1;
    // Declared inside the loop so that each thread has its own flags.
    std::array<bool, 3> turned{};
    const int64_t mj =
        map_index((g.centre(1, j) - lower[1]) / cell[1], counts[1], codes[1] == 1, turned[1]);
    const int64_t mk =
        map_index((g.centre(2, kk) - lower[2]) / cell[2], counts[2], codes[2] == 1, turned[2]);
    if (mj == 0 || mk == 0) continue;
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t mi =
          map_index((g.centre(0, i) - lower[0]) / cell[0], counts[0], codes[0] == 1, turned[0]);
      if (mi == 0) continue;
      const int64_t m = cell_index(mi, mj, mk, counts[0], counts[1]) - 1;
      const int64_t c = cell_index(i, j, kk, g.nx, g.ny) - 1;
      eta[c] = buffer[m];
      dens[c] = buffer[k + m];
      enrg[c] = buffer[2 * k + m];
      ohm[c] = buffer[3 * k + m];
      for (int a = 0; a < 3; ++a) {
        const float v = buffer[4 * k + 4 * m + a];
        // Only the component normal to a mirrored face changes sign; with two mirrored axes both
        // of their components turn.
        velo[4 * c + a] = turned[a] ? -v : v;
      }
      if (format != kGasMapFormat) continue;
      // Properties are stored slice by slice, with stride n on the grid but k in the map.
      for (int s = 0; s < 8; ++s) prop[c + n * s] = buffer[(8 + s) * k + m];
    }
  }
}

}  // namespace

// Each round asks for a header, sizes the buffer, reads the map in full and places it. The full
// read flags the file, and the loop ends when the header call reports no cells.
void place_gas_maps(const Grid& grid) {
  std::vector<float> buffer;
  for (;;) {
    std::array<int32_t, 3> counts{}, codes{};
    std::array<float, 3> lower{}, upper{};
    int32_t format = 0;
    cfd_read_gas_map_bin_({}, {}, counts[0], counts[1], counts[2], codes[0], codes[1], codes[2],
                          lower, upper, 1, &format);
    if (counts[0] == 0) return;
    const size_t k = size_t(counts[0]) * size_t(counts[1]) * size_t(counts[2]);
    // Refills with zeros, so nothing of the previous map remains where a format has no properties.
    buffer.assign(kGasMapValuesPerCell * k, 0.0f);
    // The eight explosive values go straight into the model's record, so those of the last map
    // read remain.
    std::span<float> explosive(&db_at(slot::ip_cfd_rdata, rdata::kHeFirst), 8);
    cfd_read_gas_map_bin_(explosive, buffer, counts[0], counts[1], counts[2], codes[0], codes[1],
                          codes[2], lower, upper, 0, &format);
    place_map(grid, buffer, format, counts, codes, lower, upper);
  }
}

}  // namespace cfd
