// "TRIM_SLAB" read at model build: the stored records (IDs, internal indices,
// part counts and lists, all parts and the set of every part with a
// material), and the checks that the deck messages do not reach: a set
// without parts, a set of more than 90 parts, a command ID of 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "mesh/keyword_store_fixture.h"
#include "mesh/trim/trim_slab.h"
#include "mesh_access.h"

namespace {

// Parts 1..parts, one cube each along x; set 10 holds parts 3, 1, 2 and set
// 11 the non-existent part 99; system 5, function 8.
std::string deck(const std::string& commands, int parts = 3) {
  std::string text = "*KEYWORD\n*TIME\n0.01\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n";
  std::string nodes = "*NODE\n", elements = "*ELEMENT_SOLID\n", list;
  for (int p = 1; p <= parts; ++p) {
    text += "*PART\n\"p" + std::to_string(p) + "\"\n" + std::to_string(p) + ", 1\n";
    const auto b = mesh_fixture::block(p, 100 * p, p, {1, 1, 1}, {2.0 * p, 0, 0}, {1, 1, 1});
    nodes += b.nodes;
    elements += b.elements;
    list += std::to_string(p) + (p % 8 == 0 || p == parts ? "\n" : ", ");
  }
  return text + "*SET_PART\n10\n3, 1, 2\n*SET_PART\n11\n99\n*SET_PART\n12\n" + list +
         "*COORDINATE_SYSTEM_FIXED\n5, 0.5, 0.5, 0.5\n1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n"
         "*FUNCTION\n8\nt - 1.0\n" + nodes + elements + commands + "*END\n";
}

std::string slab(int id, int type, int entity) {
  return "*TRIM_SLAB\n" + std::to_string(id) + "\n" + std::to_string(type) + ", " +
         std::to_string(entity) + ", 5, 8\n";
}

class SlabInput : public mesh_fixture::KeywordStoreTest {
 protected:
  void build(const std::string& text) {
    read_deck_text(text);
    BuildState state;
    run_build_to_particles(state);
  }
  static std::vector<int32_t> record(int k, int words) {
    std::vector<int32_t> r;
    for (int w = 1; w <= words; ++w) r.push_back(db_at(slot::ip_trim_islab, kSlabRecordWords * (k - 1) + w));
    return r;
  }
};

TEST_F(SlabInput, RecordsInDeckOrder) {
  build(deck(slab(4, 6, 2) + slab(9, 7, 10) + slab(12, 100, 77) + slab(15, 7, -100)));
  const int32_t csys = csys_u2i_(5, 0), function = curve_u2i_(8, 0);
  ASSERT_GT(csys, 0);
  const std::vector<int32_t> zeros(6, 0);
  const auto head = [&](int32_t id, int32_t count) {
    std::vector<int32_t> h = {id, csys, function, count};
    h.insert(h.end(), zeros.begin(), zeros.end());
    return h;
  };
  std::vector<int32_t> want = head(4, 1);
  want.push_back(2);
  EXPECT_EQ(record(1, 11), want);
  // The set's parts as the set lists them (by ID).
  want = head(9, 3);
  want.insert(want.end(), {1, 2, 3});
  EXPECT_EQ(record(2, 13), want);
  want = head(12, 0);
  want.push_back(0);
  EXPECT_EQ(record(3, 11), want);
  want = head(15, 3);
  want.insert(want.end(), {1, 2, 3});
  EXPECT_EQ(record(4, 13), want);
  EXPECT_EQ(record(4, 100)[13], 0);
}

// Ninety parts fit a record; ninety-one do not.
TEST_F(SlabInput, NinetyPartsFitARecord) {
  build(deck(slab(1, 7, 12), 90));
  EXPECT_EQ(record(1, 4)[3], 90);
  EXPECT_EQ(record(1, 100)[99], 90);
}

struct Bad {
  const char* name;
  std::string text;
  const char* pattern;
};
class SlabInputMessages : public SlabInput, public ::testing::WithParamInterface<Bad> {};
TEST_P(SlabInputMessages, StopWithTheNumberedMessage) {
  EXPECT_STOP_SAYING(build(GetParam().text), GetParam().pattern);
}
const Bad kBad[] = {
    {"empty_set", deck(slab(1, 7, 11)), "line [0-9]+,2 .*\n Empty set \\(11\\)"},
    {"too_many_parts", deck(slab(1, 7, 12), 91), "line [0-9]+,2 .*\n Invalid value \\(12\\)"},
    {"command_id", deck(slab(0, 6, 1)), "line [0-9]+,1 .*\n Invalid command ID \\(0\\)"},
    {"negative_command_id", deck(slab(-3, 6, 1)), "line [0-9]+,1 .*\n Invalid command ID \\(-3\\)"},
};
INSTANTIATE_TEST_SUITE_P(Checks, SlabInputMessages, ::testing::ValuesIn(kBad),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
