// Fixtures of the set and geometry tests: small meshes in the named arrays
// (the database tests' mesh writer), geometry and set commands written into
// the keyword store as the deck reader leaves them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "database.h"
#include "database/access_mesh.h"
#include "element_state.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "keyword_positions.h"
#include "logs.h"
#include "model_sets.h"
#include "support/scratch_run.h"
#include "text.h"
#include "units.h"

class SetsMesh : public AccessMesh {
 protected:
  // Death tests re-run the binary: a forked child cannot use the parent's
  // OpenMP threads.
  void SetUp() override {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    AccessMesh::SetUp();
  }

  // A geometry command: values are real values 6..21 by their number.
  void geometry(int32_t id, int32_t type, std::map<int, double> values, int32_t csys = 0,
                int32_t transform = 0) {
    const std::vector<int32_t> ints{id, csys, type, transform};
    std::vector<double> reals(kGeoRealWords, 0.0);
    for (const auto& [k, v] : values) reals[static_cast<size_t>(k - 1)] = v;
    db_append(db_sub(slot::ip_ikey, kKeywordGeometry), ints);
    db_append(db_sub(slot::ip_rkey, kKeywordGeometry), reals);
    db_append(db_sub(slot::ip_ckey, kKeywordGeometry),
              blank_padded("geometry " + std::to_string(id), kTitleWidth));
    keyword_record_length(0, kKeywordGeometry) = kGeoIntegerWords;
    keyword_record_length(1, kKeywordGeometry) = kGeoRealWords;
    keyword_record_length(3, kKeywordGeometry) = kTitleWidth;
    ++keyword_command_count(kKeywordGeometry);
  }

  // A variable-length set command: integer values (the set ID first), the
  // title and the text lines of its character data.
  void set_command(int32_t keyword, std::vector<int32_t> values, std::string title = "",
                   std::vector<std::string> lines = {}) {
    values.push_back(-14378);
    db_append(db_sub(slot::ip_ikey, keyword), values);
    std::string text = blank_padded(title, kTitleWidth);
    for (const auto& l : lines) text += blank_padded(l, kTitleWidth);
    text += '*';
    db_append(db_sub(slot::ip_ckey, keyword), text);
    ++keyword_command_count(keyword);
  }

  // Face sizes (square root of the area) once the faces exist.
  void write_face_sizes() {
    const int32_t nf = ig(kFaceCount);
    db_expand(slot::ip_face_size, nf + 1LL);
    for (int32_t f = 1; f <= nf; ++f)
      db_at(slot::ip_face_size, f) = std::sqrt(db_at(slot::ip_face_area, f));
  }

  // The store of the geometries: both passes with the arrays created between
  // them as the model build does.
  void build_geometries() {
    int32_t count = 0;
    init_primitive_(count, 1);
    const int32_t g = keyword_command_count(kKeywordGeometry);
    db_expand(slot::ip_geo_list, 50LL * count + 1);
    db_expand(slot::ip_geo_list_ptr, count + g + 1LL);
    db_expand(slot::ip_geo_list_outside, count + g + 1LL);
    init_primitive_(count, 2);
  }

  // A block of nx x ny x nz linear hexahedra of edge h from origin o, each
  // point x mapped to o + R (x) by the rotation R (rows); part `part`.
  void hex_block(int32_t nx, int32_t ny, int32_t nz, double h, std::array<double, 3> o,
                 std::array<std::array<double, 3>, 3> R, int32_t part, int32_t first_node_id,
                 int32_t first_element_id) {
    const int32_t base = static_cast<int32_t>(nodes_.size());
    auto index = [&](int32_t i, int32_t j, int32_t k) {
      return base + 1 + i + (nx + 1) * (j + (ny + 1) * k);
    };
    int32_t id = first_node_id;
    for (int32_t k = 0; k <= nz; ++k)
      for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i) {
          const double x[3] = {i * h, j * h, k * h};
          double y[3];
          for (int r = 0; r < 3; ++r)
            y[r] = o[r] + R[r][0] * x[0] + R[r][1] * x[1] + R[r][2] * x[2];
          node(id++, y[0], y[1], y[2]);
        }
    int32_t eid = first_element_id;
    for (int32_t k = 0; k < nz; ++k)
      for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i)
          element(kHexl, eid++, part,
                  {index(i, j, k), index(i + 1, j, k), index(i + 1, j + 1, k), index(i, j + 1, k),
                   index(i, j, k + 1), index(i + 1, j, k + 1), index(i + 1, j + 1, k + 1),
                   index(i, j + 1, k + 1)});
  }

  static constexpr std::array<std::array<double, 3>, 3> kIdentity = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  std::vector<int32_t> node_mask() const { return std::vector<int32_t>(nodes_.size() + 1, 0); }
  std::vector<int32_t> face_mask() const {
    return std::vector<int32_t>(static_cast<size_t>(ig(kFaceCount)) + 1, 0);
  }
  // User IDs of the marked nodes.
  std::vector<int32_t> marked_ids(const std::vector<int32_t>& mask) const {
    std::vector<int32_t> ids;
    for (size_t k = 0; k < nodes_.size(); ++k)
      if (mask[k] != 0) ids.push_back(nodes_[k].id);
    return ids;
  }
};

// Log files of the running test: the info lines and the binary info records
// (kind, ID, values) written so far.
class LoggedSetsMesh : public SetsMesh {
 protected:
  void SetUp() override {
    SetsMesh::SetUp();
    ig(kLogFilesFlag) = 1;
    ASSERT_TRUE(open_log_files_(false));
  }
  void TearDown() override {
    unit_close_all();
    SetsMesh::TearDown();
  }
  std::vector<std::string> info_lines() const { return text_lines("kestrom.info"); }
  std::vector<std::string> attention_lines() const { return text_lines("kestrom.att"); }
  std::vector<std::vector<int32_t>> bnfo_records() const {
    unit_flush(kUnitBinaryInfo);
    std::vector<std::vector<int32_t>> records;
    // Until the model is built the file stands under its temporary name.
    const std::filesystem::path open = folder_ / "kestrom.bnfo.tmp";
    const std::filesystem::path path =
        std::filesystem::exists(open) ? open : folder_ / "kestrom.bnfo";
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr) return records;
    int32_t length = 0;
    while (std::fread(&length, 4, 1, f) == 1) {
      std::vector<int32_t> r(static_cast<size_t>(length) / 4);
      if (std::fread(r.data(), 4, r.size(), f) != r.size()) break;
      std::fread(&length, 4, 1, f);
      records.push_back(r);
    }
    std::fclose(f);
    return records;
  }
  // The line after `label` padded to the info layout, with its value.
  static std::string labelled(std::string_view label, std::string_view value) {
    return info_label(label) + std::string(value);
  }

 private:
  std::vector<std::string> text_lines(const char* name) const {
    unit_flush(kUnitInfo);
    unit_flush(kUnitAttention);
    std::vector<std::string> lines;
    std::FILE* f = std::fopen((folder_ / name).string().c_str(), "r");
    if (f == nullptr) return lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
      std::string line(buffer);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      lines.push_back(line);
    }
    std::fclose(f);
    return lines;
  }
};
