// "TRIM" read at model build: the stored records, points and parts (both in
// reverse order) with their pointers, the corner limit, the seed node and
// its replacement by an element's first corner, the "[ TRIM LINES ]" echo,
// and every message of the checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "elements/solid_mesh.h"
#include "globals.h"
#include "mesh/keyword_store_fixture.h"
#include "mesh/trim/trim_lines.h"
#include "mesh_access.h"
#include "model_sets.h"
#include "shape_functions.h"

namespace {

using mesh_fixture::num;

// One element of each of the cubic hexahedron (part 1, node IDs 1..64), the
// quadratic hexahedron (part 2, IDs 101..127) and the cubic prism (part 3,
// IDs 201..240), side by side; parts 1-3 in set 10 (written 3, 1, 2); part 4
// without elements.
std::string mesh_deck(const std::string& commands) {
  std::ostringstream nodes, elements;
  const struct {
    int32_t cls, first_id, part;
    const char* keyword;
    double x;
  } kinds[] = {{kHexc, 0, 1, "ELEMENT_CHEX", 0.0},
               {kHexq, 100, 2, "ELEMENT_QHEX", 2.0},
               {kPric, 200, 3, "ELEMENT_CPRISM", 4.0}};
  for (const auto& k : kinds) {
    elements << "*" << k.keyword << "\n" << k.part << ", " << k.part << "\n";
    for (int32_t j = 1; j <= kClassNodes[k.cls]; ++j) {
      double pt[4] = {};
      solid_node_point_(k.cls, j, pt);
      const solid_test::Vec3 u = solid_test::unit_position(k.cls, pt);
      nodes << k.first_id + j << ", " << num(k.x + u[0]) << ", " << num(u[1]) << ", " << num(u[2])
            << "\n";
      elements << k.first_id + j << ((j % 10 == 0 || j == kClassNodes[k.cls]) ? "\n" : ", ");
    }
  }
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*PART\n\"chex\"\n1, 1\n*PART\n\"qhex\"\n2, 1\n*PART\n\"cprism\"\n3, 1\n"
         "*PART\n\"empty\"\n4, 1\n*SET_PART\n10\n3, 1, 2\n*NODE\n" +
         nodes.str() + elements.str() + commands + "*END\n";
}

// A TRIM command: card 1 (the corner field as written, blank allowed) and
// one card per point.
std::string trim(int32_t type, int32_t entity, int32_t seed, double time, const char* direction,
                 const char* corner, const std::vector<std::array<double, 3>>& points) {
  std::string s = "*TRIM\n" + std::to_string(type) + ", " + std::to_string(entity) + ", " +
                  std::to_string(seed) + ", " + num(time) + ", " + direction + ", " + corner + "\n";
  for (const auto& p : points) s += num(p[0]) + ", " + num(p[1]) + ", " + num(p[2]) + "\n";
  return s;
}

class TrimInput : public mesh_fixture::KeywordStoreTest {
 protected:
  void build(const std::string& commands) {
    read_deck_text(mesh_deck(commands));
    BuildState state;
    run_build_to_particles(state);
  }
  static double rdata(int32_t line, int w) {
    return db_at(slot::ip_trim_rdata, 20LL * (line - 1) + w);
  }
  static int32_t idata(int32_t line, int w) {
    return db_at(slot::ip_trim_idata, 20LL * (line - 1) + w);
  }
  static std::vector<int32_t> pointers(slot::I s, int32_t lines) {
    std::vector<int32_t> p;
    for (int32_t i = 1; i <= lines + 1; ++i) p.push_back(db_at(s, i));
    return p;
  }
  static std::array<double, 3> point(int32_t k) {
    return {db_at(slot::ip_trim_line, 3LL * (k - 1) + 1),
            db_at(slot::ip_trim_line, 3LL * (k - 1) + 2),
            db_at(slot::ip_trim_line, 3LL * (k - 1) + 3)};
  }
};

// Five lines: their records, their points in reverse card order and their
// parts (a set's in reverse set order), with pointers to the first of each.
TEST_F(TrimInput, RecordsPointsAndParts) {
  build(trim(6, 1, 0, 1e-3, "0.0, 0.0, 1.0", "2.5", {{0.5, 0.25, 0.75}}) +
        trim(7, 10, 0, 2e-3, "0.6, 0.0, 0.8", "", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}) +
        trim(6, 2, 9, 3e-3, "0.0, 2.0, 0.0", "", {}) +
        trim(6, 3, 9, 4e-3, "1.0, 0.0, 0.0", "-1.0", {{-1, -2, -3}, {-4, -5, -6}}) +
        trim(6, 1, 9, 5e-3, "0.0, 0.0, -1.0", "2.5", {{0, 0, 0}}));
  ASSERT_EQ(ig(kTrimLineCount), 5);
  const double times[5] = {1e-3, 2e-3, 3e-3, 4e-3, 5e-3};
  const double directions[5][3] = {{0, 0, 1}, {0.6, 0, 0.8}, {0, 2, 0}, {1, 0, 0}, {0, 0, -1}};
  for (int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(rdata(i, kTrimTime), times[i - 1]);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(rdata(i, kTrimDirection + a), directions[i - 1][a]);
    for (int w = 5; w <= 20; ++w) EXPECT_EQ(rdata(i, w), 0.0);
    for (int w = 3; w <= 20; ++w) EXPECT_EQ(idata(i, w), 0);
  }
  // No seed: no node and corner limit 0 whatever the field holds.
  EXPECT_EQ(idata(1, kTrimSeedNode), 0);
  EXPECT_EQ(idata(1, kTrimCornerLimit), 0);
  EXPECT_EQ(idata(2, kTrimCornerLimit), 0);
  EXPECT_EQ(idata(3, kTrimCornerLimit), 4);
  EXPECT_EQ(idata(4, kTrimCornerLimit), -1);
  EXPECT_EQ(idata(5, kTrimCornerLimit), 3);
  EXPECT_EQ(pointers(slot::ip_trim_ptr_line, 5), (std::vector<int32_t>{1, 2, 5, 5, 7, 8}));
  EXPECT_EQ(point(1), (std::array<double, 3>{0.5, 0.25, 0.75}));
  EXPECT_EQ(point(2), (std::array<double, 3>{7, 8, 9}));
  EXPECT_EQ(point(3), (std::array<double, 3>{4, 5, 6}));
  EXPECT_EQ(point(4), (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(point(5), (std::array<double, 3>{-4, -5, -6}));
  EXPECT_EQ(point(6), (std::array<double, 3>{-1, -2, -3}));
  EXPECT_EQ(pointers(slot::ip_trim_ptr_plist, 5), (std::vector<int32_t>{1, 2, 5, 6, 7, 8}));
  // The set's parts as the set lists them, stored last to first.
  std::vector<int32_t> set;
  int32_t count = 0, id = 10;
  mark_parts_in_set_(set, count, id, 0);
  ASSERT_EQ(count, 3);
  std::vector<int32_t> parts;
  for (int k = 1; k <= 7; ++k) parts.push_back(part_i2u_(db_at(slot::ip_trim_plist, k)));
  EXPECT_EQ(parts, (std::vector<int32_t>{1, set[2], set[1], set[0], 2, 3, 1}));
}

// The corner field rounded half away from zero, 0 giving 4; 0 without a seed.
TEST(TrimCornerLimit, RoundedAndDefaulted) {
  const struct {
    double field;
    bool seed;
    int32_t limit;
  } cases[] = {{0.0, true, 4},           {2.5, true, 3},
               {0.4, true, 4},           {-1.0, true, -1},
               {-2.5, true, -3},         {-0.4, true, 4},
               {7.49, true, 7},          {2.5, false, 0},
               {1e30, true, 2147483647}, {-1e30, true, -2147483647 - 1}};
  for (const auto& c : cases)
    EXPECT_EQ(trim_corner_limit_(c.field, c.seed), c.limit) << c.field << " " << c.seed;
}

// A mid-edge node of the cubic hexahedron stands for its first corner;
// corner nodes stay as they are. The echo shows the ID as written.
TEST_F(TrimInput, SeedNodeBecomesTheElementsFirstCorner) {
  build(trim(6, 1, 9, 0.0, "0.0, 0.0, 1.0", "", {{0, 0, 0}, {1, 0, 0}}) +
        trim(6, 1, 7, 0.0, "0.0, 0.0, 1.0", "", {{0, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(idata(1, kTrimSeedNode), node_u2i_(1, 0));
  EXPECT_EQ(idata(2, kTrimSeedNode), node_u2i_(7, 0));
  EXPECT_NE(info().find("  Seed node ID                9\n"), std::string::npos);
}

TEST_F(TrimInput, EchoSection) {
  build(trim(7, 10, 9, 0.0025, "0.0, 0.6, 0.8", "", {{1.5, -2.25, 0.125}, {10, 20, 30}}));
  EXPECT_NE(info().find("[ TRIM LINES ]\n\n"
                        "  COMMAND ID                  1\n"
                        "  Entity type                 Part set\n"
                        "  Entity ID                   10\n"
                        "  Seed node ID                9\n"
                        "  Trim time                   0.0025\n"
                        "  xn                          0.0\n"
                        "  yn                          0.6\n"
                        "  zn                          0.8\n"
                        "\n"
                        "  Trim line points:\n"
                        "      1.5000     -2.2500      0.1250\n"
                        "     10.0000     20.0000     30.0000\n"
                        "\n"),
            std::string::npos)
      << info();
}

struct BadLine {
  const char* name;
  std::string commands;
  const char* pattern;
};
class TrimInputMessages : public TrimInput, public ::testing::WithParamInterface<BadLine> {};
TEST_P(TrimInputMessages, StopWithTheNumberedMessage) {
  EXPECT_STOP_SAYING(build(GetParam().commands), GetParam().pattern);
}
const std::vector<std::array<double, 3>> kTwo = {{0, 0, 0}, {1, 0, 0}};
const BadLine kBadLines[] = {
    {"part", trim(6, 1, 0, 0, "0, 0, 1", "", kTwo) + trim(6, 8, 0, 0, "0, 0, 1", "", kTwo),
     "TRIM at line [0-9]+,2 .*\n Invalid part ID \\(8\\)"},
    {"part_set", trim(7, 12, 0, 0, "0, 0, 1", "", kTwo),
     "TRIM at line [0-9]+,2 .*\n Invalid part set ID \\(12\\)"},
    {"empty_set", "*SET_PART\n11\n9\n" + trim(7, 11, 0, 0, "0, 0, 1", "", kTwo),
     "TRIM at line [0-9]+,2 .*\n Empty set \\(11\\)"},
    {"entity_type", trim(5, 1, 0, 0, "0, 0, 1", "", kTwo),
     "TRIM at line [0-9]+,1 .*\n Invalid entity type \\(5\\)"},
    {"seed_missing", trim(6, 1, 999, 0, "0, 0, 1", "", kTwo),
     "TRIM at line [0-9]+,3 .*\n Invalid node ID \\(999\\)"},
    {"seed_in_qhex_only", trim(6, 2, 110, 0, "0, 0, 1", "", kTwo),
     "TRIM at line [0-9]+,3 .*\n Invalid node ID \\(110\\)"},
    {"seed_in_cprism_only", trim(6, 3, 210, 0, "0, 0, 1", "", kTwo),
     "TRIM at line [0-9]+,3 .*\n Invalid node ID \\(210\\)"},
    {"zero_direction", trim(6, 1, 0, 0, "0, 0, 0", "", kTwo),
     "TRIM at line [0-9]+,5 .*\n Invalid value"},
};
INSTANTIATE_TEST_SUITE_P(Checks, TrimInputMessages, ::testing::ValuesIn(kBadLines),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
