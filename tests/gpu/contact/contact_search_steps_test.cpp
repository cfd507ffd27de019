// The GPU contact search driven step by step on two blocks: the broad-search
// rules (no candidates, full lists and their retries, the list width above
// and below the reduction threshold), the reset, the lists, thread-count
// independence, the debug reports and timer rows, and a launch fault in the
// fine search.
#include "contact_search_fixture.h"

namespace contact_test {

// A step with a set-up, then the preparation of a step without one (a budget
// of eight steps) and its search with the next launch failing: the fine
// search is that search's first launch.
void ContactSearch::failFineSearchOfSecondStep() {
  TwoBlocks m(2, 1.001, 4);
  build(m);
  poly_->velocityFactor() = 8;
  step(m, 1e-3, 1.0, 1e-3);
  if (poly_->setupPending() || contact_->getCandidateMax() == 0) std::_Exit(5);
  const ContactPreParam pre = preParam(m, 1.0, 1e-3);
  poly_->executePolygonPre(pre);
  contact_->executeContactPre(pre);
  if (poly_->setupPending()) std::_Exit(6);
  const ContactParam param = listParam(m, 2e-3, 1e-3);
  hostdev::fail_next_launch(cudaErrorInvalidConfiguration);
  contact_->executeContactList(param);
  checkCUDAError();
  std::_Exit(7);
}

// A failing hash kernel writes the set-up's text (step header and the grid
// reports so far) behind a line of 37 dashes before the run ends. The keys
// and polygon indices hold values far outside the grid and the polygon list
// first: a search that went on past the failed hash would read through them.
void ContactSearch::failHashOfFirstGroup(cudaError_t fault) {
  debug_flags::setBits(debug_flags::kDebugLog);
  TwoBlocks m(2, 1.001, 4);
  build(m);
  const ContactPreParam pre = preParam(m, 1.0, 1e-3);
  poly_->executePolygonPre(pre);
  contact_->executeContactPre(pre);
  poly_->executePolygonSetup(setupParam(m));
  std::vector<uint32_t> key(m.triangles), index(m.triangles);
  uint32_t *dKey = static_cast<uint32_t*>(__allocDevice(m.triangles, 4, "src/test", __LINE__)),
           *dIndex = static_cast<uint32_t*>(__allocDevice(m.triangles, 4, "src/test", __LINE__));
  const std::vector<ContactCollisionParam> groups = poly_->calculateNewGroups(
      m.active.data(), m.nactive.data(), m.x.data(), nullptr, dKey, dIndex, 1e-3, 0, 0, 0);
  if (groups.empty()) std::_Exit(5);
  const ContactParam param = listParam(m, 1e-3, 1e-3);
  std::fill_n(poly_->getHashKey(), groups[0].count, 0xfffffff0u);
  std::fill_n(poly_->getHashIndex(), groups[0].count, 0x7ffffff0u);
  hostdev::fail_next_launch(fault);
  contact_->collisionDetection(param, groups[0]);
  checkCUDAError();
  std::_Exit(7);
}

}  // namespace contact_test

namespace {

using namespace contact_test;

// ---- Search rows -----------------------------------------------------------------------

// No candidate at all: no fine search, width 0, and the factor rises by 2
// at each set-up up to 8.
TEST_F(ContactSearch, NoCandidatesRaiseTheFactorAndGiveWidthZero) {
  TwoBlocks m(2, 1.5, 4);  // 0.5 apart: far beyond the tolerance
  build(m);
  core_.width = 3;
  const int expected[] = {3, 5, 7, 8, 8};
  for (int s = 0; s < 5; ++s) {
    step(m, 1e-3 * (s + 1), 1.0, 1e-3, /*forced=*/1);
    EXPECT_EQ(contact_->getCandidateMax(), 0u) << s;
    EXPECT_EQ(core_.width, 0) << s;
    EXPECT_EQ(contact_->getListWidth(), 0u) << s;
    EXPECT_EQ(poly_->velocityFactor(), expected[s]) << s;
  }
  EXPECT_EQ(contact_->getBroadSearches(), 5);
  EXPECT_EQ(contact_->getFineSearches(), 0);
  EXPECT_FALSE(contact_->fullListsReported());
}

// Full candidate lists (B = V) repeat the broad search with the factor
// lowered by 2, at most three times; at factor 1 there is no retry.
TEST_F(ContactSearch, FullListsRetryWithLowerFactors) {
  struct Row {
    int factor;
    int retries;
    int lastFactor;  // the factor of the last broad search
  };
  for (const Row r : {Row{8, 3, 2}, Row{5, 2, 1}, Row{1, 0, 1}}) {
    TwoBlocks m(4, 1.001, 1);
    build(m, 901);  // capacity 20
    // A speed so high that every point reaches more than 20 triangles.
    const double speed = 300.0, dt = 1e-3;
    poly_->velocityFactor() = r.factor;
    step(m, dt, speed, dt);
    EXPECT_EQ(contact_->getCandidateMax(), 20u) << r.factor;
    EXPECT_EQ(contact_->getRetries(), r.retries) << r.factor;
    EXPECT_EQ(contact_->getBroadSearches(), r.retries + 1) << r.factor;
    if (r.retries > 0) {
      EXPECT_EQ(poly_->toleranceBudget(), static_cast<float>(2.0 * dt * speed * r.lastFactor))
          << r.factor;
    }
    // The lists stayed full: said once; the factor drops by 2 for the next
    // set-up, never below 1.
    EXPECT_TRUE(contact_->fullListsReported()) << r.factor;
    EXPECT_EQ(poly_->velocityFactor(), std::max(1, r.lastFactor - 2)) << r.factor;
    EXPECT_TRUE(poly_->setupPending()) << r.factor;
    EXPECT_EQ(contact_->getFineSearches(), 1) << r.factor;
    EXPECT_GE(core_.width, 1) << r.factor;
    dropModules();
  }
}

// Above 59,999 points the width is the largest contact count; at 59,999 it
// is min(B, 4) without the reduction.
TEST_F(ContactSearch, WidthReductionStartsAt60000Points) {
  for (const int64_t total : {int64_t{60000}, int64_t{59999}}) {
    TwoBlocks m(24, 1.001, 4, total);
    ASSERT_EQ(m.points, total);
    build(m);
    poly_->velocityFactor() = 4;
    step(m, 1e-3, 1.0, 1e-3);
    const uint32_t b = contact_->getCandidateMax();
    ASSERT_GE(b, 2u) << total;
    const uint32_t largest = largest_contact_count(total);
    EXPECT_EQ(largest, 1u) << total;  // one surface in front of every point
    if (total == 60000) {
      EXPECT_EQ(core_.width, static_cast<int32_t>(largest));
    } else {
      EXPECT_EQ(core_.width, static_cast<int32_t>(std::min(b, 4u)));
    }
    EXPECT_EQ(contact_->getListWidth(), static_cast<uint32_t>(core_.width));
    dropModules();
  }
}

// The reset clears the contact forces and the distances of the list the
// solver core last received (the width handed over by the preparation).
TEST_F(ContactSearch, ResetClearsForcesAndTheLastListsDistances) {
  TwoBlocks m(2, 1.001, 4);
  build(m);
  poly_->velocityFactor() = 4;
  step(m, 1e-3, 1.0, 1e-3);
  const int32_t width = core_.width;
  ASSERT_GT(width, 0);
  std::fill(core_.force.begin(), core_.force.end(), 2.0f);
  std::fill(core_.dist.begin(), core_.dist.end(), 2.0f);
  const ContactPreParam pre = preParam(m, 1.0, 1e-3);
  contact_->executeContactPre(pre);
  contact_->executeContactReset(pre);
  EXPECT_TRUE(std::all_of(core_.force.begin(), core_.force.end(), [](float v) { return v == 0; }));
  const size_t cleared = static_cast<size_t>(m.points) * width;
  for (size_t k = 0; k < core_.dist.size(); ++k)
    ASSERT_EQ(core_.dist[k], k < cleared ? 0.0f : 2.0f) << k;
}

// ---- Contact lists ---------------------------------------------------------------------

// Every slot names a triangle of the other block's facing surface, in front
// of the point by the gap of the blocks.
TEST_F(ContactSearch, ListsHoldTheFacingTrianglesAndTheGap) {
  TwoBlocks m(2, 1.001, 4);
  build(m);
  poly_->velocityFactor() = 4;
  step(m, 1e-3, 1.0, 1e-3);
  ASSERT_GT(core_.width, 0);
  const int64_t w = m.points;
  int64_t listed = 0;
  for (int64_t i = 0; i < w; ++i) {
    const int32_t id = core_.coll[i];
    if (id == 0) continue;
    ++listed;
    const int32_t t = id - 1;
    ASSERT_GE(t, 0);
    ASSERT_LT(t, m.triangles);
    // The owner of point i and its candidate belong to different blocks.
    int32_t owner = 0;
    while (m.ptr[owner + 1] - 1 <= i) ++owner;
    EXPECT_NE(m.part[owner], m.part[t]) << i;
    const float gap = core_.gauss[4 * i + 2];
    EXPECT_NEAR(gap, -0.001f, 1e-5f) << i;
  }
  EXPECT_GT(listed, 0);
}

// The lists are the same whatever the number of threads.
TEST_F(ContactSearch, ListsAreBitwiseEqualOnOneAndFourThreads) {
  std::vector<int32_t> coll[2];
  std::vector<float> gauss[2];
  int32_t width[2] = {};
  const int threads[2] = {1, 4};
  const int saved = omp_get_max_threads();
  for (int r = 0; r < 2; ++r) {
    omp_set_num_threads(threads[r]);
    TwoBlocks m(6, 0.999, 4);
    build(m);
    poly_->velocityFactor() = 4;
    for (int s = 0; s < 3; ++s) step(m, 1e-3 * (s + 1), 1.0, 1e-3);
    coll[r] = core_.coll;
    gauss[r] = core_.gauss;
    width[r] = core_.width;
    dropModules();
  }
  omp_set_num_threads(saved);
  EXPECT_GT(width[0], 0);
  EXPECT_EQ(width[0], width[1]);
  EXPECT_EQ(coll[0], coll[1]);
  ASSERT_EQ(gauss[0].size(), gauss[1].size());
  EXPECT_EQ(0, std::memcmp(gauss[0].data(), gauss[1].data(), gauss[0].size() * sizeof(float)));
}

// ---- Debug reports and timer rows ------------------------------------------------------

TEST_F(ContactSearch, DebugFlag8WritesBothReportsAndTheAsciiTimerRow) {
  debug_flags::setBits(debug_flags::kDebugLog);
  TwoBlocks m(2, 1.001, 4);
  build(m);
  const int32_t w = static_cast<int32_t>(m.points), p = m.triangles;
  step(m, 1e-3, 1.0, 1e-3);
  step(m, 2e-3, 1.0, 1e-3);
  const uint32_t b = contact_->getCandidateMax();
  const int32_t width = core_.width;
  const float budget = poly_->toleranceBudget();
  const int broad = contact_->getBroadSearches(), fine = contact_->getFineSearches();
  const uint32_t largestWidth = contact_->getLargestListWidth();
  const uint32_t largestB = contact_->getLargestCandidateMax();
  contact_->printTimerResult();
  const std::string infoPath = contact_->getInfoReportPath();
  const std::string collsPath = contact_->getCandidateReportPath();
  EXPECT_EQ(infoPath, path("contact_gpu_info.txt").string());
  EXPECT_EQ(collsPath, path("contact_max_colls.txt").string());
  contact_.reset();  // the statistics

  // The candidate report: the header and one row per search.
  const std::vector<std::string> rows = lines_of(gpu_test::read_text(collsPath));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "broad\tfine\tforce\trsearch\tfac\ttol\tpene");
  char last[200];
  std::snprintf(last, sizeof last, "%2zu\t%2zu\t%2d\t%2d\t%2d\t%e\t%e", static_cast<size_t>(b),
                static_cast<size_t>(width), 0, 0, poly_->velocityFactor(),
                static_cast<double>(budget), 0.0);
  EXPECT_EQ(rows[2], last);
  EXPECT_TRUE(std::regex_match(
      rows[1], std::regex(R"( ?\d+\t ?\d\t 0\t 0\t ?\d\t\d\.\d{6}e[-+]\d\d\t0\.000000e\+00)")))
      << rows[1];

  // The information report.
  const std::vector<std::string> info = lines_of(gpu_test::read_text(infoPath));
  const std::string dashes(50, '-');
  ASSERT_GE(info.size(), 7u);
  EXPECT_EQ(info[0], dashes);
  EXPECT_EQ(info[1], " Contact information");
  EXPECT_EQ(info[2], dashes);
  EXPECT_EQ(info[3], " Points:   " + std::to_string(w));
  EXPECT_EQ(info[4], " Polygons: " + std::to_string(p));
  EXPECT_EQ(info[5], " Multiple: 30");
  EXPECT_EQ(info[6], "");
  // The first set-up's step header: the widths are those of the polygon
  // set-up before it (none yet); budget 2 x (1.1 x 1) x 1e-3 x factor 1.
  ASSERT_GE(info.size(), 15u);
  EXPECT_EQ(info[7], dashes);
  EXPECT_EQ(info[8], " time:        0.001");
  EXPECT_EQ(info[9], " width:       0.000000 > 0.000000 > 0.000000");
  EXPECT_EQ(info[10], " tolerance:   0.002200");
  EXPECT_EQ(info[11], " max_vel:     1.000000 (0.0000 %)");
  EXPECT_EQ(info[12], " timestep:    1.0000e-03");
  EXPECT_EQ(info[13], " vel factor:  1");
  EXPECT_EQ(info[14], dashes);
  // Grid reports: the node box of both blocks is [0, 1] x [0, 1] x
  // [0, 1.801], padded by half the budget; the cells follow the box width.
  const float pad = 0.5f * budget;
  size_t k = 15;
  int groups = 0;
  const std::regex head(R"( ( \d|\d\d) \| grid_size: \((\S+), (\S+), (\S+)\))");
  std::smatch mh;
  while (k < info.size() && std::regex_match(info[k], mh, head)) {
    ++groups;
    const float e[3] = {(1.0f + pad) - (0.0f - pad), (1.0f + pad) - (0.0f - pad),
                        (1.801f + pad) - (0.0f - pad)};
    char text[200];
    std::snprintf(text, sizeof text, "(%.5f, %.5f, %.5f)", e[0], e[1], e[2]);
    EXPECT_EQ(info[k].substr(info[k].find('(')), text);
    ASSERT_LT(k + 7, info.size());
    const float bw = std::stof(info[k + 3].substr(info[k + 3].rfind(' ') + 1));
    const int tasks = std::stoi(info[k + 5].substr(info[k + 5].rfind(' ') + 1));
    uint32_t n[3];
    for (int a = 0; a < 3; ++a) n[a] = std::max(1u, static_cast<uint32_t>(std::floor(e[a] / bw)));
    ASSERT_LE(uint64_t{n[0]} * n[1] * n[2], 10u * p) << "a box width that needs the limit";
    std::snprintf(text, sizeof text, "    | cell size: (%.5f, %.5f, %.5f)", e[0] / n[0],
                  e[1] / n[1], e[2] / n[2]);
    EXPECT_EQ(info[k + 1], text);
    EXPECT_EQ(info[k + 2], "    | boxes:     (" + std::to_string(n[0]) + ", " +
                               std::to_string(n[1]) + ", " + std::to_string(n[2]) + ")");
    EXPECT_TRUE(std::regex_match(info[k + 3], std::regex(R"(    \| bwidth:    \d+\.\d{5})")));
    std::snprintf(text, sizeof text, "    | average:   %.5f",
                  static_cast<float>(tasks) / static_cast<float>(n[0] * n[1] * n[2]));
    EXPECT_EQ(info[k + 4], text);
    EXPECT_GT(tasks, 1);
    std::snprintf(text, sizeof text, "    | padding:   %.5f", pad);
    EXPECT_EQ(info[k + 6], text);
    EXPECT_EQ(info[k + 7], "");
    k += 8;
  }
  EXPECT_GE(groups, 1);
  // The second set-up (factor 1: the budget is spent every step).
  ASSERT_LT(k + 1, info.size());
  EXPECT_EQ(info[k], dashes);
  EXPECT_EQ(info[k + 1], " time:        0.002");
  // The statistics at the end.
  ASSERT_GE(info.size(), 5u);
  const size_t end = info.size();
  EXPECT_EQ(info[end - 5], dashes);
  EXPECT_EQ(info[end - 4], "");
  char stat[200];
  std::snprintf(stat, sizeof stat, " Maximum collisions: %7zu (%zu)",
                static_cast<size_t>(largestWidth), static_cast<size_t>(largestB));
  EXPECT_EQ(info[end - 3], stat);
  std::snprintf(stat, sizeof stat, " Num broad searches: %7d (%.2f)", broad, 100.0 * broad / fine);
  EXPECT_EQ(info[end - 2], stat);
  std::snprintf(stat, sizeof stat, " Num fine searches:  %7d", fine);
  EXPECT_EQ(info[end - 1], stat);
  EXPECT_EQ(broad, 2);
  EXPECT_EQ(fine, 2);

  // Five timer rows with flag 8.
  const std::vector<std::string> log = lines_of(this->log());
  ASSERT_EQ(log.size(), 5u);
  const char* want[] = {"   setup ", "   sort ", "   broad ", "   fine ", "   ascii "};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(log[r].rfind(want[r], 0), 0u) << log[r];
}

TEST_F(ContactSearch, FourTimerRowsAndNoReportsWithoutFlag8) {
  TwoBlocks m(2, 1.001, 4);
  build(m);
  step(m, 1e-3, 1.0, 1e-3);
  contact_->printTimerResult();
  const std::vector<std::string> log = lines_of(this->log());
  ASSERT_EQ(log.size(), 4u);
  const char* want[] = {"   setup ", "   sort ", "   broad ", "   fine "};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(log[k].rfind(want[k], 0), 0u) << log[k];
  contact_.reset();
  EXPECT_FALSE(std::filesystem::exists(path("contact_gpu_info.txt")));
  EXPECT_FALSE(std::filesystem::exists(path("contact_max_colls.txt")));
}

// ---- Contact points --------------------------------------------------------------------

// Shape functions of the four-node quadrilateral at (xi, eta), node order
// (-1, -1), (1, -1), (1, 1), (-1, 1).
std::array<double, 4> quad_shape(double xi, double eta) {
  return {0.25 * (1 - xi) * (1 - eta), 0.25 * (1 + xi) * (1 - eta), 0.25 * (1 + xi) * (1 + eta),
          0.25 * (1 - xi) * (1 + eta)};
}

// The lower block on four-node faces, the upper on three-node faces: two
// face-type records in type order, each point's position from its face's
// nodes, the owners from the point pointers, and after the first step the
// previous positions equal to the current ones, also in the host array the
// record names as the previous step's.
TEST_F(ContactSearch, PointsArePlacedByFaceTypeOnTheirFaces) {
  TwoBlocks m(2, 1.001, 3, -1, /*lowerQuads=*/true);
  // A triangle without points: triangle 5 of the lower block.
  {
    const int32_t t = 5, n = m.ptr[t + 1] - m.ptr[t];
    m.ptr.erase(m.ptr.begin() + t + 1);
    m.ptr.insert(m.ptr.begin() + t + 1, m.ptr[t]);
    for (size_t k = t + 2; k < m.ptr.size(); ++k) m.ptr[k] -= n;
    const int64_t first = m.ptr[t] - 1;
    m.xi.erase(m.xi.begin() + 3 * first, m.xi.begin() + 3 * (first + n));
    m.xc.erase(m.xc.begin() + 3 * first, m.xc.begin() + 3 * (first + n));
    m.xc0 = m.xc;
    m.points -= n;
  }
  build(m);
  Point& point = *contact_->getPoint();
  const std::vector<ContactFaceParam>& records = point.getFaceParams();
  const int32_t lowerTriangles = 12 * 4, upperTriangles = 12 * 9;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].faceType, 1);
  EXPECT_EQ(records[0].polygonStart, 0);
  EXPECT_EQ(records[0].numPolygons, upperTriangles);
  EXPECT_EQ(records[0].pointStart, 0);
  EXPECT_EQ(records[0].numPoints, 3 * upperTriangles);
  EXPECT_EQ(records[1].faceType, 2);
  EXPECT_EQ(records[1].polygonStart, upperTriangles);
  EXPECT_EQ(records[1].numPolygons, lowerTriangles);
  EXPECT_EQ(records[1].pointStart, 3 * upperTriangles);
  EXPECT_EQ(records[1].numPoints, 3 * lowerTriangles - 3);

  const int64_t w = m.points;
  std::vector<int32_t> owner(w);
  __copyArrayDtoH(w, sizeof(int32_t), point.getOwner(), owner.data(), "src/test", __LINE__);
  for (int32_t t = 0; t < m.triangles; ++t)
    for (int32_t k = m.ptr[t] - 1; k < m.ptr[t + 1] - 1; ++k) ASSERT_EQ(owner[k], t) << k;

  poly_->velocityFactor() = 4;
  step(m, 1e-3, 1.0, 1e-3);
  std::vector<double> positions(3 * w);
  std::vector<float4> current(w), previous(w);
  __copyArrayDtoH(3 * w, sizeof(double), point.getDoublePositions(), positions.data(), "src/test",
                  __LINE__);
  __copyArrayDtoH(w, sizeof(float4), point.getPositions(), current.data(), "src/test", __LINE__);
  __copyArrayDtoH(w, sizeof(float4), point.getPrevPositions(), previous.data(), "src/test",
                  __LINE__);
  for (int32_t t = 0; t < m.triangles; ++t) {
    const int32_t f = m.faceOf[t] - 1;
    const int32_t* corner = &m.face1[6 * f];
    for (int32_t k = m.ptr[t] - 1; k < m.ptr[t + 1] - 1; ++k) {
      double want[3] = {};
      const double xi = m.xi[3 * k], eta = m.xi[3 * k + 1];
      if (corner[4] == 2) {
        const std::array<double, 4> n = quad_shape(xi, eta);
        for (int a = 0; a < 4; ++a)
          for (int i = 0; i < 3; ++i) want[i] += n[a] * m.x[3 * (corner[a] - 1) + i];
      } else {
        const double n[3] = {xi, eta, 1 - xi - eta};
        for (int a = 0; a < 3; ++a)
          for (int i = 0; i < 3; ++i) want[i] += n[a] * m.x[3 * (corner[a] - 1) + i];
      }
      for (int i = 0; i < 3; ++i) {
        ASSERT_NEAR(positions[3 * k + i], want[i], 1e-6) << k;
        // The corners' positions the test placed the point at.
        ASSERT_NEAR(positions[3 * k + i], m.xc0[3 * k + i], 1e-6) << k;
      }
      EXPECT_EQ(current[k].x, static_cast<float>(positions[3 * k]));
      EXPECT_EQ(current[k].w, 0.0f);
      EXPECT_EQ(0, std::memcmp(&current[k], &previous[k], sizeof(float4))) << k;
    }
  }
  // step() swapped the two host arrays: m.xc is the one the record named as
  // the previous step's, and it holds the first step's positions exactly.
  for (int64_t k = 0; k < 3 * w; ++k) ASSERT_EQ(m.xc[k], positions[k]) << k;
}

// A launch refused at once (the launch check reports it) ends the search
// before the sort and the cell ranges, as a fault the stream reports does.
TEST_F(ContactSearch, RefusedHashLaunchEndsTheSearchBeforeTheCellRanges) {
  EXPECT_EXIT(
      {
        redirect_screen(path("screen"));
        omp_set_num_threads(1);
        failHashOfFirstGroup(cudaErrorInvalidConfiguration);
      },
      testing::ExitedWithCode(1), "");
  const std::string text = log();
  EXPECT_NE(text.find("kernel_calculate_hash in file <cuda_src/kernel_contact>"), std::string::npos)
      << text;
}

TEST_F(ContactSearch, HashFailureWritesTheGridReportFirst) {
  EXPECT_EXIT(
      {
        redirect_screen(path("screen"));
        // The forked child has none of the parent's OpenMP workers.
        omp_set_num_threads(1);
        failHashOfFirstGroup(cudaErrorIllegalAddress);
      },
      testing::ExitedWithCode(1), "");
  const std::vector<std::string> info = lines_of(gpu_test::read_text(path("contact_gpu_info.txt")));
  const auto dashes = std::find(info.begin(), info.end(), std::string(37, '-'));
  ASSERT_NE(dashes, info.end());
  ASSERT_LT(dashes + 8, info.end());
  EXPECT_TRUE(std::regex_match(*(dashes + 1), std::regex(R"(  0 \| grid_size: \(.*\))")))
      << *(dashes + 1);
  EXPECT_EQ((dashes + 7)->rfind("    | padding:   ", 0), 0u);
  EXPECT_NE(log().find("src/contact"), std::string::npos) << log();
}

// ---- Injected faults -------------------------------------------------------------------

TEST_F(ContactSearch, FineSearchLaunchFailureEndsTheRunNamingTheKernel) {
  EXPECT_EXIT(
      {
        redirect_screen(path("screen"));
        // The forked child has none of the parent's OpenMP workers.
        omp_set_num_threads(1);
        failFineSearchOfSecondStep();
      },
      testing::ExitedWithCode(1), "");
  const std::string text = log();
  EXPECT_NE(text.find("[ CUDA KERNEL ERROR ]"), std::string::npos) << text;
  EXPECT_NE(text.find("kernel_fine_search in file <cuda_src/kernel_contact>"), std::string::npos)
      << text;
}

}  // namespace
