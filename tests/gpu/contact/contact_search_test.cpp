// The GPU contact search's own rules on the host device: the velocity
// factor, the grid block, the memory prediction and an allocation fault.
#include "contact_search_fixture.h"

namespace contact_test {

// The contact module of the model allocated in 1 MB of device memory: the
// candidate list (30 x 4 x W bytes, above 1 MB) does not fit.
void ContactSearch::allocateInOneMegabyte(TwoBlocks& m) {
  writeFaces(m);
  hostdev::set_memory_quota(0, 1u << 20);
  Contact contact(contactInit(m, 900, 30), 0, 0, true, path("gpu.info").string());
  contact.allocateMemory();
  checkCUDAError();
  std::_Exit(7);
}

}  // namespace contact_test

namespace {

using namespace contact_test;

// ---- Velocity factor -------------------------------------------------------------------

TEST_F(ContactSearch, VelocityFactorFollowsHowFullTheListsAre) {
  TwoBlocks m(1, 1.5, 1);
  build(m);  // capacity 30
  struct Row {
    uint32_t b;
    int before, after;
    bool pending;
  };
  const Row rows[] = {
      {0, 1, 3, false}, {0, 7, 8, false}, {0, 8, 8, false}, {30, 8, 6, true},
      {24, 5, 3, true}, {23, 5, 4, true}, {18, 5, 4, true}, {17, 5, 5, false},
      {1, 5, 5, false}, {30, 1, 1, true}, {24, 2, 1, true}, {18, 1, 1, true},
  };
  for (const Row& r : rows) {
    poly_->velocityFactor() = r.before;
    poly_->setupPending() = false;
    contact_->adjustVelocityFactor(r.b);
    EXPECT_EQ(poly_->velocityFactor(), r.after) << "B " << r.b << ", factor " << r.before;
    EXPECT_EQ(poly_->setupPending(), r.pending) << "B " << r.b << ", factor " << r.before;
  }
}

// ---- Grid block ------------------------------------------------------------------------

TEST_F(ContactSearch, GridBlockCellCountsAndNeighbourFlags) {
  TwoBlocks m(1, 1.5, 1);  // 12 + 48 = 60 triangles: a cell limit of 600
  build(m);
  ASSERT_EQ(m.triangles, 60);
  struct Row {
    const char* name;
    float lo[3], hi[3], pad, width;
    uint32_t cells[3];
    int32_t flags[3];
  };
  const Row rows[] = {
      // 2 / 0.5 = 4 cells per axis; flags set.
      {"plain", {0, 0, 0}, {1.5f, 1.5f, 1.5f}, 0.25f, 0.5f, {4, 4, 4}, {1, 1, 1}},
      // A box width above the extent: one cell, flag 0.
      {"wide", {0, 0, 0}, {1, 1, 5}, 0.0f, 2.0f, {1, 1, 2}, {0, 0, 1}},
      // 10 x 10 x 10 = 1000 > 600: s = (1000 / 600)^(1/3) = 1.18563, 10 / s =
      // 8.434 -> 8 each (512 cells), within the limit; flags from before.
      {"limited", {0, 0, 0}, {10, 10, 10}, 0.0f, 1.0f, {8, 8, 8}, {1, 1, 1}},
      // A group whose polygons all have width 0 (none takes part): the
      // quotient is unbounded, so the cell limit decides: s = (1 / 600)^(1/3)
      // = 0.118563, 1 / s = 8.434 -> 8 cells per axis.
      {"zero width", {0, 0, 0}, {1, 1, 1}, 0.0f, 0.0f, {8, 8, 8}, {1, 1, 1}},
      // 2^22 cells per axis: the product 2^66 does not fit 64 bits and must
      // not wrap below the limit; 2^22 / s = 8.434 -> 8 again.
      {"huge", {0, 0, 0}, {4194304, 4194304, 4194304}, 0.0f, 1.0f, {8, 8, 8}, {1, 1, 1}},
  };
  for (const Row& r : rows) {
    ContactParams block{};
    const float x[2] = {r.lo[0], r.hi[0]}, y[2] = {r.lo[1], r.hi[1]}, z[2] = {r.lo[2], r.hi[2]};
    contact_->constructContactParams(x, y, z, r.pad, r.width, 1e-3f, 0.5f, 60, 0, block);
    EXPECT_EQ(block.cells.x, r.cells[0]) << r.name;
    EXPECT_EQ(block.cells.y, r.cells[1]) << r.name;
    EXPECT_EQ(block.cells.z, r.cells[2]) << r.name;
    EXPECT_EQ(block.neighbour.x, r.flags[0]) << r.name;
    EXPECT_EQ(block.neighbour.y, r.flags[1]) << r.name;
    EXPECT_EQ(block.neighbour.z, r.flags[2]) << r.name;
    EXPECT_EQ(block.lower.x, r.lo[0] - r.pad) << r.name;
    EXPECT_EQ(block.upper.z, r.hi[2] + r.pad) << r.name;
    EXPECT_EQ(block.extent.z, (r.hi[2] + r.pad) - (r.lo[2] - r.pad)) << r.name;
    EXPECT_EQ(block.cellSize.x, block.extent.x / static_cast<float>(block.cells.x)) << r.name;
    EXPECT_EQ(block.dt, 1e-3f);
    EXPECT_EQ(block.time, 0.5f);
  }
}

TEST_F(ContactSearch, TinyBoxWidthKeepsAtMostTheCellLimit) {
  TwoBlocks m(1, 1.5, 1);  // a cell limit of 600
  build(m);
  ContactParams block{};
  // Extents 3, 2, 1 with a tiny width: s = (6 / 600)^(1/3) = 0.21544, and
  // the floors give 13, 9 and 4 cells: 468 <= 600.
  const float x[2] = {0, 3}, y[2] = {0, 2}, z[2] = {0, 1};
  contact_->constructContactParams(x, y, z, 0.0f, 1e-4f, 1e-3f, 0.0f, 60, 0, block);
  EXPECT_EQ(block.cells.x, 13u);
  EXPECT_EQ(block.cells.y, 9u);
  EXPECT_EQ(block.cells.z, 4u);
  EXPECT_EQ(block.neighbour.x + block.neighbour.y + block.neighbour.z, 3);
}

// A flat plate over [0, 1]^2 in z = 0 of 5 x 10 quadrilaterals, each split
// into two triangles (three-node faces of their own) with one point at the
// centroid: 100 polygons, a cell limit of 1,000.
struct Plate {
  std::vector<double> x, xi;
  std::vector<int32_t> conn, edge, part, faceOf, face1, face4, ptr{1};
  std::vector<float> parloc;
  int32_t triangles = 0, nodes = 0, faces = 0;
  int64_t points = 0;
  Plate() {
    const int nx = 5, ny = 10;
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) x.insert(x.end(), {1.0 * i / nx, 1.0 * j / ny, 0.0});
    const auto id = [&](int i, int j) { return 1 + i + (nx + 1) * j; };
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const int32_t a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
        for (const auto& t : {std::array<int32_t, 3>{a, b, c}, std::array<int32_t, 3>{a, c, d}}) {
          conn.insert(conn.end(), t.begin(), t.end());
          face1.insert(face1.end(), {t[0], t[1], t[2], 0, 1, 0});
          faceOf.push_back(++triangles);
          edge.insert(edge.end(), {0, 0, 0});
          part.push_back(1);
          parloc.insert(parloc.end(), {1, 0, 0, 1, 0, 0});
          xi.insert(xi.end(), {1. / 3, 1. / 3, 0.0});
          ptr.push_back(ptr.back() + 1);
        }
      }
    nodes = static_cast<int32_t>(x.size() / 3);
    faces = triangles;
    points = triangles;
    face4.assign(faces + 1, 1);
  }
};

// The cell limit's tie rule: while the cells exceed the limit, every axis
// whose count equals the largest count loses one cell, together.
TEST_F(ContactSearch, GridBlockDecrementsTiedAxesTogether) {
  Plate plate;
  ASSERT_EQ(plate.triangles, 100);
  writeFaces(plate);
  Contact contact(contactInit(plate, 900, 30), 0, 0, false, path("gpu.info").string());
  struct Row {
    const char* name;
    float hi[3];
    uint32_t cells[3];
  };
  // A box width of 1e-6 asks for far more than L = 1,000 cells (flags 1 on
  // every axis). s = (ex ey ez / 1000)^(1/3); the thin z axis rounds down
  // to 0 and is held at 1 cell, so the product of the other two still
  // exceeds the limit.
  const Row rows[] = {
      // The plate's box with a z extent of 0.002: s = (2e-6)^(1/3) =
      // 0.0125992, 1 / s = 79.37 -> 79 on x and y, 0.002 / s = 0.159 -> 1.
      // x and y tie at every step and drop together from 79 to 31:
      // 32^2 = 1024 > 1000 >= 31^2 = 961. One axis at a time would stop at
      // 32 x 31 = 992.
      {"square", {1.0f, 1.0f, 0.002f}, {31, 31, 1}},
      // Twice as long in x, z extent 0.001: s = (2e-6)^(1/3) again, x 2 / s =
      // 158.7 -> 158, y 79.37 -> 79, z 0.079 -> 1. x alone loses cells down
      // to 79 (79 x 79 = 6241 > 1000), from there x and y together to 31.
      {"long", {2.0f, 1.0f, 0.001f}, {31, 31, 1}},
  };
  for (const Row& r : rows) {
    ContactParams block{};
    const float x[2] = {0, r.hi[0]}, y[2] = {0, r.hi[1]}, z[2] = {0, r.hi[2]};
    contact.constructContactParams(x, y, z, 0.0f, 1e-6f, 1e-3f, 0.0f, 100, 0, block);
    EXPECT_EQ(block.cells.x, r.cells[0]) << r.name;
    EXPECT_EQ(block.cells.y, r.cells[1]) << r.name;
    EXPECT_EQ(block.cells.z, r.cells[2]) << r.name;
    EXPECT_LE(block.cells.x * block.cells.y * block.cells.z, 1000u) << r.name;
    EXPECT_EQ(block.neighbour.x, 1) << r.name;
    EXPECT_EQ(block.neighbour.y, 1) << r.name;
    EXPECT_EQ(block.neighbour.z, 1) << r.name;
    EXPECT_EQ(block.cellSize.x, r.hi[0] / 31.0f) << r.name;
    EXPECT_EQ(block.cellSize.z, r.hi[2]) << r.name;
  }
}

// ---- Memory ----------------------------------------------------------------------------

TEST_F(ContactSearch, PredictedSizeEqualsWhatTheAllocationTakes) {
  TwoBlocks m(10, 1.001, 4);
  writeFaces(m);
  const int32_t w = static_cast<int32_t>(m.points), p = m.triangles, v = 30;
  const ContactInitParam ci = contactInit(m, 900, v);
  Contact contact(ci, 0, 0, false, path("gpu.info").string());
  const uint64_t predicted = contact.getAllocatedSize();
  const auto units = [](uint64_t bytes) { return 2 * ((bytes + (2u << 20) - 1) / (2u << 20)); };
  // Counts, candidate list, list ids and data, group key and index, the
  // occupied cell box (six words) with the part range and the two other-part
  // boxes (14 words), and the sort pool for 2 max(W, polygons) keys.
  const uint64_t own = 4ull * w * 2 + 4ull * v * w + 16ull * w + 64ull * w + 8ull * p + 80 +
                       (2ull * std::max(w, p) + 17536) * 4;
  // Owner, locations, order, node starts, two float4 and three doubles per
  // point, and the sort pool for the polygons.
  const uint64_t points = (4ull + 8 + 4 + 4 + 16 + 16 + 24) * w + (p + 17536ull) * 4;
  EXPECT_EQ(predicted, units(own) + units(points));
  const auto tagged = [](const char* tag) {
    uint64_t sum = 0;
    for (const auto& r : alloct::list_device_ptr)
      if (r.size > 0 && r.file != nullptr && std::string(r.file) == tag) sum += r.size;
    return sum;
  };
  contact.allocateMemory();
  EXPECT_EQ(tagged("src/contact") + (2ull * std::max(w, p) + 17536) * 4, own);
  EXPECT_EQ(tagged("src/point") + (p + 17536ull) * 4, points);
  contact.releaseMemory();
  EXPECT_EQ(tagged("src/contact"), 0u);
  EXPECT_EQ(tagged("src/point"), 0u);
}

// ---- Injected faults -------------------------------------------------------------------

TEST_F(ContactSearch, AllocationFailureEndsTheRunWithTheAllocationReport) {
  TwoBlocks m(10, 1.001, 4);
  EXPECT_EXIT(
      {
        redirect_screen(path("screen"));
        // The forked child has none of the parent's OpenMP workers.
        omp_set_num_threads(1);
        allocateInOneMegabyte(m);
      },
      testing::ExitedWithCode(1), "");
  const std::string text = log();
  EXPECT_NE(text.find("[ CUDA MEMORY ALLOCATION ERROR ]"), std::string::npos) << text;
  EXPECT_NE(text.find("Termination at [src/contact]"), std::string::npos) << text;
}

}  // namespace
