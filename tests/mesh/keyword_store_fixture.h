// Keyword-store fixtures of the mesh-tool tests: structured blocks of
// hexahedra as deck text, the build run up to the last merge, the node and
// element records read back, and the volume of a trilinear hexahedron.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"
#include "support/scratch_run.h"

namespace mesh_fixture {

using P3 = std::array<double, 3>;
using Record = std::array<int32_t, 10>;

inline std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// A structured block of hexahedra: nodes first_id + i + (nx+1)(j + (ny+1)k)
// at lower + (i, j, k) * h, elements from first_element.
struct BlockText {
  std::string nodes, elements;
};
inline BlockText block(int32_t part, int32_t first_id, int32_t first_element, std::array<int, 3> n, P3 lower,
                P3 h) {
  std::ostringstream a, b;
  auto id = [&](int i, int j, int k) { return first_id + i + (n[0] + 1) * (j + (n[1] + 1) * k); };
  for (int k = 0; k <= n[2]; ++k)
    for (int j = 0; j <= n[1]; ++j)
      for (int i = 0; i <= n[0]; ++i)
        a << id(i, j, k) << ", " << num(lower[0] + i * h[0]) << ", " << num(lower[1] + j * h[1]) << ", "
          << num(lower[2] + k * h[2]) << "\n";
  int32_t e = first_element;
  for (int k = 0; k < n[2]; ++k)
    for (int j = 0; j < n[1]; ++j)
      for (int i = 0; i < n[0]; ++i)
        b << e++ << ", " << part << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k)
          << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1) << ", "
          << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  return {a.str(), b.str()};
}

class KeywordStoreTest : public BuildTest {
 protected:
  // Reads the deck and builds the keyword store up to the last merge.
  void edit(const std::string& text) {
    read_deck_text(text);
    BuildState state;
    build_prologue(state);
    set_history_layout_();
    build_model_tables_1(state);
  }
  std::map<int32_t, P3> nodes() const {
    std::map<int32_t, P3> m;
    for (int32_t k = 1; k <= keyword_command_count(kKeywordNode); ++k) {
      P3 x;
      for (int a = 0; a < 3; ++a) x[static_cast<size_t>(a)] = db_at(db_sub(slot::ip_rkey, kKeywordNode), 5LL * (k - 1) + a + 1);
      m[db_at(db_sub(slot::ip_ikey, kKeywordNode), k)] = x;
    }
    return m;
  }
  static std::vector<Record> records(int32_t kw) {
    std::vector<Record> out;
    for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
      Record w{};
      for (int a = 0; a < 10; ++a) w[static_cast<size_t>(a)] = db_at(db_sub(slot::ip_ikey, kw), 10LL * (k - 1) + a + 1);
      out.push_back(w);
    }
    return out;
  }
  std::string info() {
    unit_flush(kUnitInfo);
    std::string text;
    for (const std::string& line : file_lines("kestrom.info")) text += line + "\n";
    return text;
  }
};

// Volume of a trilinear hexahedron (a prism in the eight-field form is its
// degenerate hexahedron): 2x2x2 Gauss points, exact.
inline double hex_volume(const std::array<P3, 8>& x) {
  static constexpr int sg[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const double g = 1.0 / std::sqrt(3.0);
  double v = 0;
  for (const auto& p : sg) {
    const double q[3] = {p[0] * g, p[1] * g, p[2] * g};
    double j[3][3] = {};
    for (int n = 0; n < 8; ++n) {
      const double d[3] = {sg[n][0] * (1 + sg[n][1] * q[1]) * (1 + sg[n][2] * q[2]) / 8,
                           sg[n][1] * (1 + sg[n][0] * q[0]) * (1 + sg[n][2] * q[2]) / 8,
                           sg[n][2] * (1 + sg[n][0] * q[0]) * (1 + sg[n][1] * q[1]) / 8};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) j[r][c] += d[r] * x[static_cast<size_t>(n)][static_cast<size_t>(c)];
    }
    v += j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) - j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
         j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
  }
  return v;
}

}  // namespace mesh_fixture
