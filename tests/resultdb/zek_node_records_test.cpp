// Node and SPH records on hand-built models: IDs, free nodes, scalars,
// vectors, released ties, the per-part extremes of node quantities, and the
// SPH records on fixture arrays.
#include <gtest/gtest.h>

#include <cmath>

#include "resultdb_fixture.h"

namespace {

// Record tests read back what a ZekWriter callback wrote through records(). The calculate methods
// fill MinMaxLists instead, so those tests ignore the returned file.
class NodeRecords : public ResultDbTest {
 protected:
  // Two hexl elements: element 1 in part 4 (nodes 1-8), element 2 in part 6
  // (nodes 9-16).
  void two_elements(const std::vector<int32_t>& fail = {0, 0}) {
    // solids() takes 1-based positions in the part list, not user IDs: {1, 2} puts element 1 in
    // the part with user ID 4 and element 2 in the one with ID 6.
    layout(1, 10);
    materials({{1}});
    parts({{4, 1}, {6, 1}});
    nodes(16);
    solids(kHexl, {1, 2}, fail);
  }
  // Collects the words of a record from index from to its end. Words 0 and 1 hold kind and frame,
  // so from = 2 gives the payload, and a record of 8 bytes gives an empty vector.
  static std::vector<int32_t> ints(const zek_test::Record& r, size_t from) {
    std::vector<int32_t> v;
    for (size_t k = from; 4 * k < r.bytes.size(); ++k) v.push_back(r.word(k));
    return v;
  }
};

TEST_F(NodeRecords, RigidTranslationGivesTheDisplacementInEveryPart) {
  two_elements();
  // Every node moves by the same u, so the minimum and maximum of a component must both equal that
  // component. The magnitude is sqrt(0.0625 + 2.25 + 9), about 3.363.
  const double u[3] = {0.25, -1.5, 3.0};
  std::vector<double> initial(48), current(48);
  // The start coordinates differ from node to node, so extremes taken from positions instead of
  // differences would not collapse to one value.
  for (int i = 0; i < 48; ++i) {
    initial[i] = 0.1 * i - 2.0;
    current[i] = initial[i] + u[i % 3];
  }
  MinMaxLists lists;
  records(0, [&](ZekWriter& w) {
    w.calculateNodeVectorMinMax(frame_info(kTypeHexl), lists, ElementObject{kTypeHexl}, nullptr,
                                current.data(), initial.data(), kTypeHexl, kVectorDisplacement);
  });
  const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  ASSERT_EQ(lists.size(), 2u);
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(lists[s].size(), 4u);
    // Magnitude first, then x, y and z.
    EXPECT_STREQ(lists[s][0].name, "Displacement Magnitude");
    // The magnitude stands first in the list although its attribute, 24, follows those of the
    // components, 21 to 23. Code that looks up entries by position must keep this order.
    EXPECT_EQ(lists[s][0].attribute, 24);
    EXPECT_NEAR(lists[s][0].min, length, 1e-6 * length);
    EXPECT_NEAR(lists[s][0].max, length, 1e-6 * length);
    for (int k = 0; k < 3; ++k) {
      const MinMax& m = lists[s][1 + k];
      EXPECT_EQ(m.attribute, 21 + k);
      // The subtraction and the narrowing to float both round, so the tolerance has a relative and
      // an absolute part: for 0.25 it is 1.25e-6.
      EXPECT_NEAR(m.min, u[k], 1e-6 * std::fabs(u[k]) + 1e-6);
      EXPECT_NEAR(m.max, u[k], 1e-6 * std::fabs(u[k]) + 1e-6);
      EXPECT_EQ(m.groupKind, 2);
      EXPECT_EQ(m.entityKind, 1);
    }
    EXPECT_EQ(lists[s][0].groupId, s == 0 ? 4 : 6);
  }
}

TEST_F(NodeRecords, VectorExtremesByType) {
  two_elements({1, 0});  // the failure flag is not consulted for vectors
  // Component i holds the value i, so node n has x = 3(n - 1): 24 for node 9, 42 for node 15 and
  // 45 for node 16. A maximum of 45 would show that the free node was counted.
  std::vector<double> v(48);
  for (int i = 0; i < 48; ++i) v[i] = i;
  std::vector<int32_t> flags(16, 0);
  flags[15] = 1;  // node 16 is free and skipped
  struct Case {
    VectorType type;
    size_t entries;
    int32_t firstAttribute;
  };
  // Coordinates have no magnitude and give three entries from attribute 18. Velocity and
  // acceleration give four, with the magnitude (28 and 32) in front.
  for (const Case c : {Case{kVectorCoordinate, 3, 18}, Case{kVectorVelocity, 4, 28},
                       Case{kVectorAcceleration, 4, 32}}) {
    MinMaxLists lists;
    records(0, [&](ZekWriter& w) {
      // The reference array is null here because these three types are taken from the values
      // themselves; the displacement test passes one.
      w.calculateNodeVectorMinMax(frame_info(kTypeHexl), lists, ElementObject{kTypeHexl},
                                  flags.data(), v.data(), nullptr, kTypeHexl, c.type);
    });
    ASSERT_EQ(lists[1].size(), c.entries);
    // Counting back from the end finds x whether or not a magnitude precedes it: index 0 of three
    // entries, index 1 of four.
    EXPECT_EQ(lists[1][0].attribute, c.firstAttribute);
    // x of part 6: nodes 9..15 (16 skipped).
    const MinMax& x = lists[1][c.entries - 3];
    EXPECT_EQ(x.min, 24.0f);
    EXPECT_EQ(x.max, 42.0f);
    EXPECT_EQ(lists[0][c.entries - 3].min, 0.0f);  // eroded element 1 still counts
  }
}

// Unlike the vector extremes, the scalar ones follow the failure flags. With element 1 eroded no
// node contributes to slot 0, which keeps the start values 1e20 and -1e20; with no active element
// at all the extremes are 0.
TEST_F(NodeRecords, ScalarExtremes) {
  struct Case {
    const char* what;
    std::vector<int32_t> fail;
    int32_t active;
    float lo0, hi0;
  };
  const Case cases[] = {
      {"live", {0, 0}, 2, 1.0f, 8.0f},
      {"element 1 eroded", {1, 0}, 1, 1e20f, -1e20f},
      {"no active element", {1, 1}, 0, 0.0f, 0.0f},
  };
  std::vector<float> values(16);
  // Node n holds the value n, so part 4 with nodes 1 to 8 gives 1 and 8 while its element is live.
  for (int i = 0; i < 16; ++i) values[i] = i + 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    two_elements(c.fail);
    MinMaxLists lists;
    records(0, [&](ZekWriter& w) {
      FrameInfo f = frame_info(kTypeHexl);
      // The active count is set by hand to match the failure flags of the case, since a count of 0
      // is what the third case is about.
      f.activeCount = c.active;
      w.calculateNodeScalarMinMax(f, lists, ElementObject{kTypeHexl}, nullptr, values.data(),
                                  "Contact pressure", kTypeHexl, kScalarNode);
    });
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0][0].min, c.lo0);
    EXPECT_EQ(lists[0][0].max, c.hi0);
    EXPECT_EQ(lists[0][0].attribute, 54);
    EXPECT_STREQ(lists[0][0].name, "Contact pressure");
  }
}

// Ten calls give seven records. An ID list of length 0 still writes its head, while the free-node
// and tie lists write no record at all when nothing qualifies.
TEST_F(NodeRecords, NodeRecordsAndEmptyLists) {
  two_elements();
  std::vector<int32_t> none(16, 0), free(16, 0);
  free[2] = 1;
  free[9] = 2;  // only exactly 1 marks a free node
  // Ties: node, -, state, interface (ten words each).
  std::vector<int32_t> ties = {5, 0, 2, 31, 0, 0, 0, 0, 0, 0,   //
                               6, 0, 1, 32, 0, 0, 0, 0, 0, 0,   //
                               3, 0, 2, 33, 0, 0, 0, 0, 0, 0};  // node 3 is free
  // State 1 is a tie that still holds, so neither tie record may appear for it. In the list above,
  // the rows with state 2 count as released.
  std::vector<int32_t> unreleased = {5, 0, 1, 31, 0, 0, 0, 0, 0, 0};
  std::vector<float> scalar(16, 2.5f);
  std::vector<double> vector(48, 1.25);
  const zek_test::File f = records(1, [&](ZekWriter& w) {
    w.setNodeID(1, 16);
    w.setNodeID(1, 0);
    w.setNodeFree(1, 16, none.data());  // nothing
    w.setNodeFree(1, 16, free.data());
    w.setNodeMergeFailed(1, 1, unreleased.data(), free.data());  // nothing
    w.setNodeMergeFailedInterface(1, 1, unreleased.data());      // nothing
    w.setNodeMergeFailed(1, 3, ties.data(), free.data());
    w.setNodeMergeFailedInterface(1, 3, ties.data());
    w.setNodeDataScalar(2, 16, scalar.data(), "Contact pressure");
    w.setNodeDataVector(2, 16, vector.data(), "Coordinate", kVectorCoordinate);
  });
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.records.size(), 7u);
  EXPECT_EQ(f.records[0].kind(), 1004);
  EXPECT_EQ(ints(f.records[0], 2).size(), 16u);
  // The records carry user IDs, which are 100 above the node number in this model: node 1 is 101
  // and node 16 is 116.
  EXPECT_EQ(f.records[0].word(2), 101);
  EXPECT_EQ(f.records[0].word(17), 116);
  EXPECT_EQ(f.records[1].bytes.size(), 8u);
  EXPECT_EQ(f.records[2].kind(), 1032);
  EXPECT_EQ(ints(f.records[2], 2), (std::vector<int32_t>{103}));
  EXPECT_EQ(f.records[3].kind(), 1023);
  // Nodes 5 and 3 are released, but node 3 is free and drops out of the node list, leaving ID 105.
  // The interface record below takes no free flags, so it keeps both 31 and 33.
  EXPECT_EQ(ints(f.records[3], 2), (std::vector<int32_t>{105}));
  EXPECT_EQ(f.records[4].kind(), 1024);
  EXPECT_EQ(ints(f.records[4], 2), (std::vector<int32_t>{31, 33}));
  const zek_test::Record& s = f.records[5];
  EXPECT_EQ(s.kind(), 1020);
  EXPECT_EQ(s.frame(), 2);
  EXPECT_EQ(s.word(2), 3998);
  EXPECT_EQ(zek_test::name_field(s.bytes.data() + 12), "Contact pressure");
  // The values start at byte 52, after three words and a 40-byte name. Sixteen floats take 64
  // bytes, and the last one sits at offset 60.
  EXPECT_EQ(s.bytes.size(), 52u + 64);
  EXPECT_EQ(zek_test::f32(s.bytes.data() + 52 + 60), 2.5f);
  const zek_test::Record& v = f.records[6];
  EXPECT_EQ(v.kind(), 1007);
  EXPECT_EQ(v.word(2), 2000);
  // Node vectors are stored as doubles, 48 components of 8 bytes, whereas node scalars are floats.
  EXPECT_EQ(v.bytes.size(), 52u + 48 * 8);
  EXPECT_EQ(zek_test::f64(v.bytes.data() + 52 + 8 * 47), 1.25);
}

class SphRecords : public ResultDbTest {
 protected:
  // Four particles in storage order with IDs 40, 10, 30, 20: written in the
  // order 1, 3, 2, 0. Parts 1 and 2 of the model (user IDs 8 and 9).
  void SetUp() override {
    ResultDbTest::SetUp();
    layout(1, 10);
    materials({{1}});
    parts({{8, 1}, {9, 1}});
    info_.frame = 3;
    info_.particleCount = 4;
    info_.partCount = 2;
    // One slot more than there are parts, so that slot 2 has no entry in ids_ and the scalar test
    // can check which group ID it gets.
    info_.slotCount = 3;
  }
  FrameParticleInfo info_;
  std::vector<int32_t> order_ = {1, 3, 2, 0};
  std::vector<int32_t> part_ = {1, 2, 2, 1};  // 1-based part per particle
  // The 0-based counterpart of part_: parts {1, 2, 2, 1} become slots {0, 1, 1, 0}. ids_ is
  // indexed by slot and holds the user part IDs.
  std::vector<int32_t> slot_ = {0, 1, 1, 0};
  std::vector<int32_t> ids_ = {8, 9};
};

TEST_F(SphRecords, IdentityPartsAndErodedParticles) {
  // Particle 1 is eroded and particle 0 is a ghost. Both arrays are in storage order, while the
  // records name positions in the written order, where these two stand at 0 and 3.
  std::vector<int32_t> status = {0, 1, 0, 0}, ghost = {1, 0, 0, 0};
  const zek_test::File f = records(0, [&](ZekWriter& w) {
    w.setSphIDInfo(info_);
    w.setSphPartIDInfo(info_, order_.data(), part_.data());
    w.setSphErodeInfo(info_, order_.data(), status.data());
    w.setSphErodeSpecialInfo(info_, order_.data(), status.data(), ghost.data());
    std::vector<int32_t> live(4, 0);
    w.setSphErodeInfo(info_, order_.data(), live.data());
  });
  ASSERT_EQ(f.records.size(), 5u);
  auto ints = [](const zek_test::Record& r) {
    std::vector<int32_t> v;
    for (size_t k = 2; 4 * k < r.bytes.size(); ++k) v.push_back(r.word(k));
    return v;
  };
  EXPECT_EQ(f.records[0].kind(), 1011);
  EXPECT_EQ(ints(f.records[0]), (std::vector<int32_t>{0, 1, 2, 3}));
  // Parts in the written order: particles 1, 3, 2, 0.
  EXPECT_EQ(f.records[1].kind(), 1012);
  // Particles 1, 3, 2, 0 have parts 2, 1, 2, 1, and the record translates these to the user IDs 9,
  // 8, 9, 8.
  EXPECT_EQ(ints(f.records[1]), (std::vector<int32_t>{9, 8, 9, 8}));
  EXPECT_EQ(f.records[2].kind(), 1018);
  EXPECT_EQ(ints(f.records[2]), (std::vector<int32_t>{0}));     // particle 1 at position 0
  EXPECT_EQ(ints(f.records[3]), (std::vector<int32_t>{0, 3}));  // and the ghost, particle 0
  EXPECT_EQ(f.records[4].bytes.size(), 8u);                     // written even when empty
}

// The name decides the clamp: "Damage" of a live particle is cut to 1, so particle 2 is written as
// 1.0 instead of 1.7. Eroded particles keep their raw value but stay out of the extremes, and with
// all of them eroded the maximum is 0.
TEST_F(SphRecords, ScalarsClampDamageOfLiveParticles) {
  struct Case {
    const char* name;
    std::vector<int32_t> status;
    std::vector<float> written;  // in the written order
    float hi1;                   // maximum of slot 1 (part 9)
  };
  const Case cases[] = {
      {"Damage", {0, 1, 0, 0}, {1.7f, 0.5f, 1.0f, 0.2f}, 1.0f},
      {"SPH pressure", {0, 1, 0, 0}, {1.7f, 0.5f, 1.7f, 0.2f}, 1.7f},
      {"Damage", {1, 1, 1, 1}, {1.7f, 0.5f, 1.7f, 0.2f}, 0.0f},
  };
  // Values by storage index: particle 1 (eroded in the first cases) 1.7,
  // particle 2 1.7, particle 3 0.5, particle 0 0.2.
  const std::vector<float> values = {0.2f, 1.7f, 1.7f, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MinMaxLists lists;
    const zek_test::File f = records(0, [&](ZekWriter& w) {
      w.setSphDataScalar(info_, lists, order_.data(), c.status.data(), slot_.data(), ids_.data(),
                         values.data(), c.name, kScalarSph);
    });
    ASSERT_EQ(f.records.size(), 1u);
    const zek_test::Record& r = f.records[0];
    EXPECT_EQ(r.kind(), 1014);
    EXPECT_EQ(r.word(2), 3997);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(zek_test::f32(r.bytes.data() + 52 + 4 * p), c.written[p]);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1][0].max, c.hi1);
    EXPECT_EQ(lists[1][0].groupId, 9);
    EXPECT_EQ(lists[2][0].groupId, 0);  // beyond the part list
    EXPECT_EQ(lists[1][0].entityKind, 4);
    EXPECT_EQ(lists[1][0].groupKind, 4);
    EXPECT_EQ(lists[1][0].attribute, 53);
  }
}

TEST_F(SphRecords, VectorsAndDisplacement) {
  // Four floats per particle, the fourth not being a coordinate. The record drops it and holds 12
  // bytes per particle, so particle p sits at (p, p, p).
  std::vector<float> x = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 1, 3, 3, 3, 1};
  std::vector<float> x0(16, 0.0f);
  std::vector<int32_t> live(4, 0);
  MinMaxLists lists;
  const zek_test::File f = records(0, [&](ZekWriter& w) {
    w.setSphDataVector(info_, lists, order_.data(), live.data(), slot_.data(), ids_.data(),
                       x.data(), nullptr, "Coordinate", kVectorCoordinate);
    // Both calls share the same lists, and the second appends to what the first left: three
    // coordinate entries plus four displacement entries make seven per slot.
    w.setSphDataVector(info_, lists, order_.data(), live.data(), slot_.data(), ids_.data(),
                       x.data(), x0.data(), "Displacement", kVectorDisplacement);
  });
  ASSERT_EQ(f.records.size(), 1u);  // the displacement call writes nothing
  const zek_test::Record& r = f.records[0];
  EXPECT_EQ(r.kind(), 1013);
  EXPECT_EQ(r.word(2), 2000);
  EXPECT_EQ(r.bytes.size(), 52u + 4 * 12);
  EXPECT_EQ(zek_test::f32(r.bytes.data() + 52), 1.0f);  // particle 1 first
  // Slot 1 (particles 1 and 2): coordinates x, y, z, then displacement x,
  // y, z and magnitude.
  ASSERT_EQ(lists[1].size(), 7u);
  EXPECT_EQ(lists[1][0].attribute, 18);
  EXPECT_EQ(lists[1][6].attribute, 24);
  // The reference is the origin, so particles 1 and 2 have moved by sqrt(3) and 2 sqrt(3). The
  // magnitude comes last here, unlike in the node lists.
  EXPECT_NEAR(lists[1][6].max, 2 * std::sqrt(3.0), 1e-6);
  EXPECT_NEAR(lists[1][6].min, std::sqrt(3.0), 1e-6);
}

}  // namespace

namespace {

TEST_F(NodeRecords, SameExtremesAtOneAndFourThreadsAndShortListsGrow) {
  layout(1, 10);
  materials({{1}});
  parts({{1, 1}, {2, 1}, {3, 1}});
  nodes(300);
  std::vector<int32_t> partOf, fail;
  // The 500 elements have 4000 corners on 300 nodes, so nodes are shared between elements and
  // parts. Every thirteenth element is eroded, which affects the scalar extremes.
  for (int32_t e = 0; e < 500; ++e) {
    partOf.push_back(1 + e % 3);
    fail.push_back(e % 13 == 0 ? 1 : 0);
  }
  solids(kHexl, partOf, fail);
  std::vector<double> x(900), x0(900);
  std::vector<float> s(300);
  for (int i = 0; i < 900; ++i) {
    x0[i] = std::cos(i * 0.3);
    // Every seventh component gets a zero of either sign added, so its displacement is exactly 0
    // and zeros take part in the comparison.
    x[i] = x0[i] + std::sin(i * 0.71) * (i % 7 == 0 ? -0.0 : 1.0);
  }
  for (int i = 0; i < 300; ++i) s[i] = static_cast<float>(std::sin(i * 1.7));
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    MinMaxLists lists(1);  // shorter than the slots: grown, never overrun
    records(0, [&](ZekWriter& w) {
      // Four slots for three parts, which leaves one slot without any element.
      const FrameInfo info = frame_info(kTypeHexl, 4);
      const ElementObject e{kTypeHexl};
      w.calculateNodeScalarMinMax(info, lists, e, nullptr, s.data(), "p", kTypeHexl, kScalarNode);
      w.calculateNodeVectorMinMax(info, lists, e, nullptr, x.data(), x0.data(), kTypeHexl,
                                  kVectorDisplacement);
      std::vector<MinMax> flat;
      for (const auto& slot : lists) flat.insert(flat.end(), slot.begin(), slot.end());
      ZekWriter::sortMinMax(flat, 4);
      w.setDataMinMax(1, 4, flat);
    });
    EXPECT_EQ(lists.size(), 4u);
    // Comparing the bytes of the file is stricter than comparing floats: it also tells 0 from -0
    // and notices a changed order of entries.
    return zek_test::read_file((folder_ / "frame.zek").string());
  };
  // The first result is kept as a copy in memory because the second run writes the same file name.
  const zek_test::Bytes one = run(1);
  EXPECT_EQ(run(4), one);
}

}  // namespace
