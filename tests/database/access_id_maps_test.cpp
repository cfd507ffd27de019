// User-ID maps and entity lookups on a hand-built mesh.

#include <gtest/gtest.h>

#include <string>

#include "access_mesh.h"
#include "include_transform.h"
#include "keyword_directory.h"

namespace {

class IdMaps : public AccessMesh {
 protected:
  void SetUp() override {
    AccessMesh::SetUp();
    build_standard_mesh();
  }
};

struct NodeCase {
  int32_t id;
  int32_t index;
};

TEST_F(IdMaps, NodeUserIdsMapToInternalIndicesOrZero) {
  const NodeCase cases[] = {{101, 1}, {108, 8}, {116, 16}, {0, 0}, {-3, 0}, {117, 0}, {100000, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(node_u2i_(c.id, 0), c.index) << c.id;
    if (c.index > 0) EXPECT_EQ(node_i2u_(c.index), c.id);
  }
  EXPECT_EQ(node_i2u_(0), 0);
}

TEST_F(IdMaps, UnusedNodeIdInsideTheTableIsZero) {
  // Leave a hole in the ID table.
  db_at(slot::ip_node_u2i, 105) = 0;
  EXPECT_EQ(node_u2i_(105, 0), 0);
}

TEST_F(IdMaps, MissingNodeWithContextStopsWithMessage16) {
  for (int32_t id : {0, -1, 500}) {
    EXPECT_DB_STOP(node_u2i_(id, 76), "Invalid node ID");
  }
}

TEST_F(IdMaps, NodeCoordinateAndVelocityByUserId) {
  db_at(slot::ip_node_velo, 3 * 7 - 1) = 2.5;
  double x[3], v[3];
  node_coordinate_(107, x);
  node_velocity_(107, v);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(x[1], 1.0);
  EXPECT_EQ(x[2], 1.0);
  EXPECT_EQ(v[1], 2.5);
  EXPECT_DB_STOP(node_coordinate_(999, x), "Invalid node ID");
  EXPECT_DB_STOP(node_coordinate_(999, x), "Error in command \\*FUNCTION");
}

TEST_F(IdMaps, NodeCommandRecordIsFoundWhileTheCommandsExist) {
  const int32_t written[] = {150, 101, 102};
  db_append(slot::ip_ikey, written);
  keyword_command_count(kKeywordNode) = 3;
  EXPECT_EQ(node_u2k_(101), 2);
  EXPECT_EQ(node_u2k_(999), 0);
  // After the keyword data is dropped the count is 0 and nothing is read.
  keyword_command_count(kKeywordNode) = 0;
  EXPECT_EQ(node_u2k_(101), 0);
}

struct ElementCase {
  int32_t id, index, cls;
};

TEST_F(IdMaps, ElementUserIdsAreRangeChecked) {
  const ElementCase cases[] = {{11, 1, kHexl}, {12, 2, kHexl}, {20, 1, kTetl}, {30, 1, kShell},
                               {0, 0, 0},      {-7, 0, 0},     {31, 0, 0},     {15, 0, 0}};
  for (const auto& c : cases) {
    int32_t index = -1, cls = -1;
    element_u2i_(c.id, index, cls);
    EXPECT_EQ(index, c.index) << c.id;
    EXPECT_EQ(cls, c.cls) << c.id;
  }
}

TEST_F(IdMaps, ElementLookupTakesTheCurrentClass) {
  // Read as class 2, now counted as class 4.
  db_at(slot::ip_element_u2i, 3 * 11) = kHexq;
  int32_t index, cls;
  element_u2i_(11, index, cls);
  EXPECT_EQ(cls, kHexq);
}

struct I2uCase {
  int32_t index, cls, id;
};

TEST_F(IdMaps, ElementInternalIndicesMapToUserIds) {
  const I2uCase cases[] = {{1, kHexl, 11},  {2, kHexl, 12}, {1, kTetl, 20},
                           {1, kShell, 30}, {7, 200, 7},    {1, 101, 0},
                           {1, 0, 0},       {3, kHexl, 0},  {0, kHexl, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(element_i2u_(c.index, c.cls), c.id) << c.index << " " << c.cls;
    const int32_t index = c.index, cls = c.cls;
    EXPECT_EQ(element_i2u_(&index, &cls), c.id);
  }
  EXPECT_EQ(solid_i2u_(1, kShell), 0);
  EXPECT_EQ(solid_i2u_(1, kTetl), 20);
}

TEST_F(IdMaps, ElementKeywordRecordAndAttributes) {
  int32_t record, record_class;
  element_i2k_(2, kHexl, record, record_class);
  EXPECT_EQ(record, 2);
  EXPECT_EQ(record_class, kHexl);
  element_i2k_(1, 101, record, record_class);
  EXPECT_EQ(record, 0);
  EXPECT_EQ(record_class, 0);

  EXPECT_EQ(element_pid_(2, kHexl), 1);
  EXPECT_EQ(element_pid_(1, kTetl), 2);
  EXPECT_EQ(element_pid_(1, kShell), 2);
  EXPECT_EQ(element_pid_(1, 55), 0);
  EXPECT_EQ(element_mat_id_(1, kTetl), 1);
  EXPECT_EQ(element_mat_type_(1, kTetl), 1);
  EXPECT_EQ(element_mat_id_(1, 200), 0);
  EXPECT_EQ(element_eos_(1, kHexl), 0);
}

TEST_F(IdMaps, RebarTrussPartComesFromItsRecord) {
  std::vector<int32_t> truss(200, 0);
  truss[100 + 9] = 2;  // truss 2, word 10
  db_append(slot::ip_rebar_itruss, truss);
  EXPECT_EQ(element_pid_(2, 200), 2);
  EXPECT_EQ(element_mat_id_(2, 200), 0);  // class 200 is known to the part lookup only
}

TEST_F(IdMaps, PartsAndMaterials) {
  EXPECT_EQ(part_u2i_(9, 0), 2);
  EXPECT_EQ(part_u2i_(8, 0), 0);  // no message with context 0
  EXPECT_EQ(part_i2u_(1), 7);
  EXPECT_EQ(part_mid_(2), 1);
  EXPECT_EQ(part_mtype_(2), 1);
  EXPECT_EQ(mat_u2i_(100), 1);
  EXPECT_EQ(mat_u2i_(5), 0);
  EXPECT_EQ(mat_i2u_(1), 100);
  EXPECT_EQ(mat_i2u_(0), 0);
  EXPECT_EQ(mat_type_(1), 1);
  EXPECT_DB_STOP(part_u2i_(8, 10), "Invalid part ID");
}

TEST_F(IdMaps, TwoRecordsWithOneIdGiveTheLowerIndex) {
  db_at(slot::ip_part_i2u, 2) = 7;
  EXPECT_EQ(part_u2i_(7, 0), 1);
}

// Dense ID maps cost at most 16 words per record (or 4M IDs); beyond that
// only the small IDs stay dense.
TEST(DenseIdMaps, LengthIsBoundedByTheRecordCount) {
  struct Case {
    int32_t largest;
    int64_t entries;
    int64_t length;
  } cases[] = {
      {0, 0, 0},
      {100, 3, 100},
      {4194304, 1, 4194304},    // 4M IDs are always dense
      {4194305, 1, 16 + 1024},  // one more: the small IDs only
      {2147483647, 1, 16 + 1024},
      {2147483647, 1000000, 16000000},  // 16 words per record
      {10000000, 1000000, 10000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dense_id_map_length_(c.largest, c.entries), c.length)
        << c.largest << " " << c.entries;
}

// Records found by ID through the sorted index, the first of equal IDs, and
// the index made anew when the records change.
TEST_F(IdMaps, SparseLookupFindsRecordsByTheirIdField) {
  db_expand(slot::ip_lc3d_idat, 40);
  const int32_t ids[4] = {2147483647, 7, 2000000000, 7};
  for (int32_t k = 0; k < 4; ++k) db_at(slot::ip_lc3d_idat, 10 * k + 1) = ids[k];
  id_map_changed_(slot::ip_lc3d_idat);
  EXPECT_EQ(sparse_id_lookup_(slot::ip_lc3d_idat, 10, 1, 4, 2147483647), 1);
  EXPECT_EQ(sparse_id_lookup_(slot::ip_lc3d_idat, 10, 1, 4, 7), 2);
  EXPECT_EQ(sparse_id_lookup_(slot::ip_lc3d_idat, 10, 1, 4, 2000000000), 3);
  EXPECT_EQ(sparse_id_lookup_(slot::ip_lc3d_idat, 10, 1, 4, 8), 0);
  EXPECT_EQ(sparse_id_lookup_(slot::ip_lc3d_idat, 10, 1, 3, 2000000000), 3);  // fewer records
  EXPECT_EQ(sparse_id_lookup_(slot::ip_lc3d_idat, 10, 1, 0, 7), 0);
  db_at(slot::ip_lc3d_idat, 1) = 5;
  id_map_changed_(slot::ip_lc3d_idat);
  EXPECT_EQ(sparse_id_lookup_(slot::ip_lc3d_idat, 10, 1, 4, 2147483647), 0);
  EXPECT_EQ(sparse_id_lookup_(slot::ip_lc3d_idat, 10, 1, 4, 5), 1);
}

TEST_F(IdMaps, PartTitleIsExactly160BlankPaddedCharacters) {
  char title[kPartTitleWidth];
  std::fill(std::begin(title), std::end(title), 'x');
  get_part_title_(2, title);
  const std::string text(title, kPartTitleWidth);
  EXPECT_EQ(text.substr(0, 6), "part 9");
  EXPECT_EQ(text.find_first_not_of(' ', 6), std::string::npos);
}

TEST_F(IdMaps, RigidBodyOfAPart) {
  const int32_t rigid_parts[] = {2};
  db_append(slot::ip_rigid_pid, rigid_parts);
  ig(kRigidBodyCount) = 1;
  EXPECT_EQ(part2rigid_(2), 1);
  EXPECT_EQ(part_i2r_(2), 1);
  EXPECT_EQ(part2rigid_(1), 0);
}

TEST_F(IdMaps, PartRecordFoundByItsOffsetId) {
  // Two "PART" records: n = 1, ID as written, one word, transformation.
  const int32_t records[] = {1, 5, 0, 0, 0, 1, 5, 0, 0, 1};
  db_append(db_sub(slot::ip_ikey, kKeywordPart), records);
  const int32_t transform[kIncludeTransformWords] = {0, 0, 1000, 0, 0, 0};
  set_include_transform_record_(1, transform);
  EXPECT_EQ(part_u2k_(5), 1);
  EXPECT_EQ(part_u2k_(1005), 2);
  EXPECT_EQ(part_u2k_(6), 0);
  clear_include_transforms_();
}

struct RecordCase {
  const char* kind;
  slot::I table;
  int width, field, count_word;
  int32_t (*lookup)(int32_t);
};

int32_t csys_lookup(int32_t id) {
  return csys_u2i_(id, 0);
}

TEST_F(IdMaps, EntityRecordsAreSearchedByTheirIdField) {
  const RecordCase cases[] = {
      {"curve", slot::ip_lc_idat, 10, 1, kCurveCount, load_curve_u2i_},
      {"path", slot::ip_lc3d_idat, 10, 1, kPathCount, path_u2i_},
      {"table", slot::ip_table_idata, 100, 1, kTableCount, table_u2i_},
      {"field", slot::ip_field_idata, 10, 1, kFieldValueCount, field_u2i_},
      {"sensor", slot::ip_sensor_idata, 20, 1, kSensorCount, sensor_u2i_},
      {"thickness sensor", slot::ip_sensor_thk_idata, 100, 1, kThicknessSensorCount,
       sensor_thickness_u2i_},
      {"joint", slot::ip_joint_idata, 100, 7, kJointCount, joint_u2i_},
      {"section", slot::ip_section_idata, 100, 1, kSectionCount, section_u2i_},
  };
  for (const auto& c : cases) {
    // A kind with no records answers 0 without reading its table.
    ig(c.count_word) = 0;
    EXPECT_EQ(c.lookup(44), 0) << c.kind;
    std::vector<int32_t> records(3 * c.width, 0);
    records[c.field - 1] = 43;
    records[c.width + c.field - 1] = 44;
    records[2 * c.width + c.field - 1] = 44;
    db_append(c.table, records);
    ig(c.count_word) = 3;
    EXPECT_EQ(c.lookup(44), 2) << c.kind;
    EXPECT_EQ(c.lookup(43), 1) << c.kind;
    EXPECT_EQ(c.lookup(45), 0) << c.kind;
  }
}

TEST_F(IdMaps, CoordinateSystemsUseTheirCommandCount) {
  std::vector<int32_t> records(40, 0);
  records[0] = 3, records[1] = 2, records[20] = 8, records[21] = 5;
  db_append(slot::ip_csys_idat, records);
  keyword_command_count(38) = 2;
  EXPECT_EQ(csys_lookup(8), 2);
  EXPECT_EQ(csys_type_(2), 5);
  EXPECT_EQ(csys_lookup(9), 0);
  EXPECT_DB_STOP(csys_u2i_(9, 38), "Invalid coordinate system ID");
}

TEST_F(IdMaps, CurveAttributesAndPathTable) {
  std::vector<int32_t> curves(20, 0);
  curves[0] = 31, curves[4] = 2, curves[10] = 32, curves[14] = 3;
  db_append(slot::ip_lc_idat, curves);
  EXPECT_EQ(curve_i2u_(2), 32);
  EXPECT_EQ(curve_i2u_(0), 0);
  EXPECT_EQ(argument_type_(1), 2);
  const int32_t paths[] = {0, 0, 1};
  db_append(slot::ip_lc3d_u2i, paths);
  EXPECT_EQ(curve_3d_u2i_(3), 1);
  EXPECT_EQ(curve_3d_u2i_(0), 0);
  EXPECT_EQ(curve_3d_u2i_(1000000), 0);
}

TEST_F(IdMaps, TableDimensions) {
  std::vector<int32_t> tables(100, 0);
  tables[0] = 5, tables[1] = 16, tables[2] = 40;
  db_append(slot::ip_table_idata, tables);
  ig(kTableCount) = 1;
  int32_t rows = -1, columns = -1;
  table_dimension_(5, rows, columns);
  EXPECT_EQ(rows, 16);
  EXPECT_EQ(columns, 40);
  table_dimension_(6, rows, columns);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(columns, 0);
}

TEST(SearchInArray, FirstMatchWithinTheCount) {
  const int32_t values[] = {4, 7, 7, 9};
  EXPECT_EQ(search_in_array_(7, values, 4), 2);
  EXPECT_EQ(search_in_array_(9, values, 3), 0);
  EXPECT_EQ(search_in_array_(4, values, 0), 0);
  EXPECT_EQ(search_in_array_(4, values, -2), 0);
  EXPECT_EQ(search_in_array_(9, values, 40), 4);  // bounded by the array
}

}  // namespace
