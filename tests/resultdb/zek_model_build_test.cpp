// The records of a model built in-process from a deck: one linear
// hexahedron of an elastic material (part 1) and one quadratic tetrahedron
// of Johnson-Cook plasticity (part 2). The initial element records decode to
// the deck's IDs, connectivity, masses and volumes at the offsets of a
// golden table, the contour lists enable what the material types keep, and
// the header flags follow the seventh OUTPUT integer.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "class_arrays.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_test_support.h"
#include "model_entry.h"
#include "output/resultdb/zek_writer.h"
#include "zek_test_reader.h"

namespace {

constexpr double kDensity = 7850.0;

std::string deck(const std::string& output) {
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n" + output +
         "*MAT_ELASTIC\n\"elastic\"\n1, 7850.0, 2.1e11, 0.3\n"
         "*MAT_JC\n\"jc steel\"\n2, 7850.0, 2.1e11, 0.3\n"
         "3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n"
         "*PART\n\"cube\"\n1, 1\n*PART\n\"tetrahedron\"\n2, 2\n"
         "*NODE\n"
         "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n"
         "5, 0.0, 0.0, 1.0\n6, 1.0, 0.0, 1.0\n7, 1.0, 1.0, 1.0\n8, 0.0, 1.0, 1.0\n"
         // Corners, then the edge mid nodes 1-2, 2-3, 3-1, 2-4, 3-4, 1-4.
         "21, 2.0, 0.0, 0.0\n22, 3.0, 0.0, 0.0\n23, 2.0, 1.0, 0.0\n24, 2.0, 0.0, 1.0\n"
         "25, 2.5, 0.0, 0.0\n26, 2.5, 0.5, 0.0\n27, 2.0, 0.5, 0.0\n"
         "28, 2.5, 0.0, 0.5\n29, 2.0, 0.5, 0.5\n30, 2.0, 0.0, 0.5\n"
         "*ELEMENT_SOLID\n5, 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
         "*ELEMENT_QTET\n9, 2\n21, 22, 23, 24, 25, 26, 27, 28, 29, 30\n"
         "*END\n";
}

class ModelRecords : public BuildTest {
 protected:
  void build(const std::string& output = "") {
    read_deck_text(deck(output));
    int32_t work_size = 0;
    process_input_data_(work_size);
  }
  // The initial element records of every class that has elements, in
  // writing order, in a frame file.
  zek_test::File initial_records(int32_t flags) {
    const std::string path = (folder_ / "initial.zek").string();
    ZekAttributeNames names;
    ZekWriter w(kFormatVersion, flags, 0, &names);
    w.openFile(path.c_str(), false);
    const NumObject counts = NumObject::current();
    for (int32_t type : kWritingOrder) {
      const ElementClassInfo* c = element_class_info(type);
      FrameInfo info;
      info.partCount = counts.parts;
      info.slotCount = counts.parts;
      info.elementCount = counts.elementCount(type);
      info.activeCount = info.elementCount;
      info.pointCount = c->points;
      info.reducedPointCount = c->reducedPoints;
      info.nodesPerElement = c->nodes;
      info.elementType = type;
      if (info.elementCount == 0) continue;
      const ElementArrays a = ElementObject{type}.resolve();
      w.setElementID(info);
      w.setElementPartID(info, a.part);
      w.setElementMass(info);
      w.setElementVolume(info);
      w.setElementDataStructure(info, nullptr, a.connectivity, 0);
    }
    w.closeFile();
    return zek_test::parse(zek_test::read_file(path), false, (flags & 1) != 0);
  }
};

TEST_F(ModelRecords, InitialElementRecordsMatchTheGoldenLayout) {
  build();
  ASSERT_EQ(solid_element_count(kHexl), 1);
  ASSERT_EQ(solid_element_count(kTetq), 1);
  for (int32_t flags : {0, 1}) {
    SCOPED_TRACE(flags);
    const zek_test::File f = initial_records(flags);
    ASSERT_TRUE(f.ok);
    // tetq (type 4) before hexl (type 2): five records each.
    ASSERT_EQ(f.records.size(), 10u);
    struct Golden {
      size_t record;
      size_t offset;
      int32_t word;
    };
    const Golden ints[] = {
        {0, 0, 1005}, {0, 4, 0},    {0, 8, 4},    {0, 12, 9},                 // tetq ID
        {1, 0, 1006}, {1, 8, 4},    {1, 12, 2},                               // its part
        {2, 0, 1064}, {3, 0, 1065}, {4, 0, 1009}, {4, 8, 4},                  // structure
        {4, 52, 21},  {4, 56, 22},  {4, 64, 24},  {4, 68, 25},  {4, 88, 30},  //
        {5, 0, 1005}, {5, 8, 2},    {5, 12, 5},                               // hexl ID
        {6, 0, 1006}, {6, 12, 1},   {7, 0, 1064}, {8, 0, 1065},               //
        {9, 0, 1009}, {9, 8, 2},    {9, 52, 1},   {9, 60, 3},   {9, 80, 8},   //
    };
    for (const Golden& g : ints)
      EXPECT_EQ(zek_test::i32(f.records[g.record].bytes.data() + g.offset), g.word)
          << "record " << g.record << " offset " << g.offset;
    EXPECT_EQ(f.records[4].bytes.size(), 52u + 40);
    EXPECT_EQ(f.records[9].bytes.size(), 52u + 32);
    EXPECT_EQ(zek_test::name_field(f.records[9].bytes.data() + 12), "Structure");
    struct GoldenReal {
      size_t record;
      double value;
    };
    const GoldenReal reals[] = {{2, kDensity / 6.0}, {3, 1.0 / 6.0}, {7, kDensity}, {8, 1.0}};
    for (const GoldenReal& g : reals) {
      EXPECT_EQ(f.records[g.record].bytes.size(), 16u);
      EXPECT_NEAR(f.records[g.record].real(3), g.value, 1e-5 * g.value) << g.record;
    }
    // The masses add up to the model's mass.
    double nodal = 0.0;
    for (int32_t n = 1; n <= ig(kNodeCount); ++n) nodal += db_at(slot::ip_node_mass, n);
    EXPECT_NEAR(f.records[2].real(3) + f.records[7].real(3), nodal, 1e-5 * nodal);
  }
}

TEST_F(ModelRecords, ContourListsEnableWhatTheMaterialTypesKeep) {
  build();
  ASSERT_EQ(mat_type_(part_mid_(1)), 1);
  ASSERT_EQ(mat_type_(part_mid_(2)), 2);
  struct Case {
    int32_t type;
    std::set<int32_t> scalars;
  };
  for (const Case& c : {Case{kTypeHexl, {3, 4, 41}}, Case{kTypeTetq, {1, 3, 4, 86, 41, 23}}}) {
    const ContourList list = ZekContour().getContourInfo(ElementObject{c.type}, MaterialObject{},
                                                         NumObject::current().elementCount(c.type));
    std::set<int32_t> enabled;
    for (int k = 4; k < kContourCount; ++k)
      if (list[k].enabled) enabled.insert(list[k].attribute);
    EXPECT_EQ(enabled, c.scalars) << c.type;
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(list[k].enabled) << c.type;
  }
  // Classes without elements enable nothing.
  const ContourList empty = ZekContour().getContourInfo(
      ElementObject{kTypeHexq}, MaterialObject{}, NumObject::current().elementCount(kTypeHexq));
  for (const ContourHistory& h : empty) EXPECT_FALSE(h.enabled);
}

// Each case builds its own model.
struct OutputCase {
  std::string output;
  int32_t flags;
};
class OutputFlags : public ModelRecords, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputFlags, SeventhOutputIntegerChoosesEveryPoint) {
  ig(kCompressFlag) = 0;
  build(GetParam().output);
  EXPECT_EQ(result_header_flags(FlagsObject::current()), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFlags,
    ::testing::Values(OutputCase{"", 2},
                      OutputCase{"*OUTPUT\n1.0e-3, 1.0e-3, 0.0\n0, 0, 0, 0, 0\n0, 0\n", 2},
                      OutputCase{"*OUTPUT\n1.0e-3, 1.0e-3, 0.0\n0, 0, 0, 0, 0\n0, 1\n", 0},
                      OutputCase{"*OUTPUT\n1.0e-3, 1.0e-3, 0.0\n0, 0, 0, 0, 0\n1, 1\n", 1}));

}  // namespace

namespace {

// The node and tie records name the arrays where they stand after the build.
TEST_F(ModelRecords, NodeAndTieArraysResolveToTheModelArrays) {
  build();
  const NodeArrays n = NodeObject{}.resolve();
  EXPECT_EQ(n.coordinate, &db_at(slot::ip_node_coord, 1));
  EXPECT_EQ(n.initialCoordinate, &db_at(slot::ip_node_ini_coord, 1));
  EXPECT_EQ(n.velocity, &db_at(slot::ip_node_velo, 1));
  EXPECT_EQ(n.coordinate[3 * 6 + 2], 1.0);  // node 7 at z = 1
  // A growth of the pool moves the arrays; a new resolution follows them.
  db_expand(slot::ip_node_coord, 100000);
  EXPECT_EQ(NodeObject{}.resolve().coordinate, &db_at(slot::ip_node_coord, 1));
  EXPECT_EQ(ElementObject{kTypeHexl}.resolve().strain, &db_at(class_arrays(kHexl).strain, 1));
  const MergeArrays m = MergeObject{}.resolve();
  EXPECT_EQ(m.count, 0);
}

}  // namespace
