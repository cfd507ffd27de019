// Records of the discrete particles (1050 live flags, 1051 scalars, 1052
// vectors, 1063 free-surface particles), the displacement extremes and the
// element-refinement record 1059, read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "resultdb_fixture.h"

namespace {

class ParticleRecords : public ResultDbTest {
 protected:
  static std::string name_at(const zek_test::Record& r, size_t word) {
    const char* p = reinterpret_cast<const char*>(r.bytes.data() + 4 * word);
    return std::string(p, strnlen(p, kNameField));
  }
};

}  // namespace

// Three particles, the middle one eroded: 1050 counts two live ones; the
// scalar and vector records hold every particle, their extremes only the
// live ones; coordinates give three entries (18-20), velocities four
// (25-28, the magnitude last).
TEST_F(ParticleRecords, LiveFlagsScalarsAndVectors) {
  const std::vector<int32_t> status = {0, 1, 0};
  const std::vector<float> pressure = {2.0f, 9.0f, -1.0f};
  const std::vector<float> xyz = {1, 2, 3, 0, 50, 50, 50, 0, -1, 0, 4, 0};
  const std::vector<float> velocity = {3, 4, 0, 0, 100, 0, 0, 0, 0, 0, -2, 0};
  std::vector<MinMax> list;
  const zek_test::File f = records(0, [&](ZekWriter& w) {
    w.setParticleAlive(7, status.data(), 12, 1001, 3);
    w.setParticleScalar(7, list, status.data(), 12, 1001, pressure.data(), "Pressure", 3);
    w.setParticleVector(7, list, status.data(), 12, 1001, kVectorCoordinate, xyz.data(), 3);
    w.setParticleVector(7, list, status.data(), 12, 1001, kVectorVelocity, velocity.data(), 3);
  });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 4u);
  const zek_test::Record& alive = f.records[0];
  EXPECT_EQ(alive.kind(), 1050);
  EXPECT_EQ(alive.frame(), 7);
  EXPECT_EQ(alive.word(2), 12);
  EXPECT_EQ(alive.word(3), 1001);
  EXPECT_EQ(alive.word(4), 2);
  ASSERT_EQ(alive.bytes.size(), 20u + 3u);
  EXPECT_EQ(alive.bytes[20], 1);
  EXPECT_EQ(alive.bytes[21], 0);
  EXPECT_EQ(alive.bytes[22], 1);
  const zek_test::Record& scalar = f.records[1];
  EXPECT_EQ(scalar.kind(), 1051);
  EXPECT_EQ(scalar.word(4), 3996);
  EXPECT_EQ(name_at(scalar, 5), "Pressure");
  const size_t v0 = 5 + kNameField / 4;
  ASSERT_EQ(scalar.bytes.size(), 4 * (v0 + 3));
  EXPECT_EQ(scalar.real(v0 + 1), 9.0f);
  const zek_test::Record& coords = f.records[2];
  EXPECT_EQ(coords.kind(), 1052);
  EXPECT_EQ(coords.word(4), 2000);
  ASSERT_EQ(coords.bytes.size(), 4u * (5 + 9));
  EXPECT_EQ(coords.real(5 + 3), 50.0f);
  ASSERT_EQ(list.size(), 1u + 3u + 4u);
  EXPECT_STREQ(list[0].name, "Pressure");
  EXPECT_EQ(list[0].min, -1.0f);
  EXPECT_EQ(list[0].max, 2.0f);
  EXPECT_EQ(list[0].entityKind, 32);
  EXPECT_EQ(list[0].attribute, 53);
  EXPECT_EQ(list[0].groupKind, 7);
  EXPECT_EQ(list[0].groupId, 12);
  const float x_lo[3] = {-1, 0, 3}, x_hi[3] = {1, 2, 4};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(list[1 + k].attribute, 18 + k);
    EXPECT_EQ(list[1 + k].min, x_lo[k]);
    EXPECT_EQ(list[1 + k].max, x_hi[k]);
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(list[4 + k].attribute, 25 + k);
  EXPECT_EQ(list[7].min, 2.0f);  // |(0, 0, -2)|
  EXPECT_EQ(list[7].max, 5.0f);  // |(3, 4, 0)|
}

// No live particle, and an empty group: the records keep their values (or
// only their heads) and every entry has minimum and maximum 0.
TEST_F(ParticleRecords, NoneLiveAndEmptyGroups) {
  const std::vector<int32_t> eroded = {1, 2};
  const std::vector<float> values = {5.0f, 6.0f};
  const std::vector<float> vectors = {1, 1, 1, 0, 2, 2, 2, 0};
  for (int32_t n : {2, 0}) {
    SCOPED_TRACE(n);
    std::vector<MinMax> list;
    const zek_test::File f = records(0, [&](ZekWriter& w) {
      w.setParticleAlive(0, eroded.data(), 3, 2001, n);
      w.setParticleScalar(0, list, eroded.data(), 3, 2001, values.data(), "Temperature", n);
      w.setParticleVector(0, list, eroded.data(), 3, 2001, kVectorVelocity, vectors.data(), n);
      w.setParticleDisplacementMinMax(list, eroded.data(), 3, vectors.data(), vectors.data(), n);
    });
    ASSERT_EQ(f.records.size(), 3u);
    EXPECT_EQ(f.records[0].word(4), 0);
    EXPECT_EQ(f.records[0].bytes.size(), 20u + static_cast<size_t>(n));
    EXPECT_EQ(f.records[1].bytes.size(), 4u * (5 + kNameField / 4 + n));
    EXPECT_EQ(f.records[2].bytes.size(), 4u * (5 + 3 * n));
    ASSERT_EQ(list.size(), 1u + 4u + 4u);
    for (const MinMax& m : list) {
      EXPECT_EQ(m.min, 0.0f);
      EXPECT_EQ(m.max, 0.0f);
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(list[5 + k].attribute, 21 + k);
  }
}

// Displacements from the reference: (3, 4, 0) and (0, 0, -1).
TEST_F(ParticleRecords, DisplacementExtremes) {
  const std::vector<float> start = {0, 0, 0, 0, 1, 1, 1, 0};
  const std::vector<float> now = {3, 4, 0, 0, 1, 1, 0, 0};
  std::vector<MinMax> list;
  records(0, [&](ZekWriter& w) {
    w.setParticleDisplacementMinMax(list, nullptr, 5, start.data(), now.data(), 2);
  });
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].min, 0.0f);
  EXPECT_EQ(list[0].max, 3.0f);
  EXPECT_EQ(list[2].min, -1.0f);
  EXPECT_EQ(list[3].min, 1.0f);
  EXPECT_EQ(list[3].max, 5.0f);
}

// Free-surface particles: a fourth value of exactly 0.6 is listed with 0,
// 0.59 is not; the record exists when it lists nothing.
TEST_F(ParticleRecords, FreeSurfaceParticles) {
  const std::vector<float> surface = {1, 2, 3, 0.6f, 4, 5, 6, 0.59f, 7, 8, 9, 0.85f};
  const std::vector<float> inner = {1, 2, 3, 0.1f};
  const zek_test::File f = records(0, [&](ZekWriter& w) {
    w.setParticleSurface(3, 9, 4001, surface.data(), 3);
    w.setParticleSurface(3, 9, 4001, inner.data(), 1);
  });
  ASSERT_EQ(f.records.size(), 2u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1063);
  ASSERT_EQ(r.bytes.size(), 4u * (4 + 2 * 5));
  EXPECT_EQ(r.word(4), 0);
  EXPECT_EQ(r.real(5), 1.0f);
  EXPECT_EQ(r.real(8), 0.0f);
  EXPECT_EQ(r.word(9), 2);
  EXPECT_EQ(r.real(10), 7.0f);
  EXPECT_NEAR(r.real(13), 0.25f, 1e-6f);
  EXPECT_EQ(f.records[1].bytes.size(), 16u);
}

// A refinement interface of n = 2 takes 16 words in the list and in the
// record, copied unchanged; a second one of n = 0 six.
TEST_F(ParticleRecords, RefinementInterfaces) {
  std::vector<int32_t> list = {2};
  for (int32_t k = 0; k < 15; ++k) list.push_back(100 + k);
  list.push_back(0);
  for (int32_t k = 0; k < 5; ++k) list.push_back(-k);
  const zek_test::File f =
      records(0, [&](ZekWriter& w) { w.setElementRefineInterface(0, 2, list.data()); });
  ASSERT_EQ(f.records.size(), 1u);
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1059);
  EXPECT_EQ(r.word(2), 2);
  ASSERT_EQ(r.bytes.size(), 4u * (3 + 16 + 6));
  for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(r.word(3 + k), list[k]) << k;
}
