// The polygon module on the host device: group limits by model size, the
// tolerance budget and its speed limit, search boxes per search time, the
// width jump, size groups (balanced, requested, one bin, all-rigid reuse),
// the memory prediction and an allocation failure.
#include "gpu/poly.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "device/device_test_support.h"
#include "gpu/gpu_api.h"
#include "gpu/gpu_error.h"
#include "gpu/gpu_flags.h"

namespace {

using ::testing::HasSubstr;

// Separate right triangles in the plane z = 0, polygon p with legs size(p),
// each on a three-node face of its own.
struct Model {
  std::vector<double> sizes;
  int materialType = 1;
  std::vector<int32_t> conn, edge, part, face, face1, face4, face5{0}, matid{1}, mattype;
  std::vector<float> parloc, pene, crv;
  std::vector<int32_t> active, element, nodeFlags;
  std::vector<double> coord;

  void build() {
    const int32_t n = static_cast<int32_t>(sizes.size());
    mattype = {materialType};
    for (int32_t p = 0; p < n; ++p) {
      const double s = sizes[p], x0 = 4.0 * p;
      for (double c : {x0, 0.0, 0.0, x0 + s, 0.0, 0.0, x0, s, 0.0}) coord.push_back(c);
      for (int k = 1; k <= 3; ++k) conn.push_back(3 * p + k);
      for (int k : {1, 0, 1}) edge.push_back(k);
      part.push_back(1);
      face.push_back(p + 1);
      for (int32_t w : {3 * p + 1, 3 * p + 2, 3 * p + 3, 0, 1, 0}) face1.push_back(w);
      for (float w : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) parloc.push_back(w);
      pene.push_back(0.0f);
      crv.push_back(0.0f);
      crv.push_back(0.0f);
      active.push_back(1);
      element.push_back(p + 1);
      element.push_back(1);
    }
    face4.assign(n + 1, 1);
    nodeFlags.assign(3 * n, 1);
  }
  PolygonInitParam record() {
    PolygonInitParam r{};
    r.numNodes = static_cast<int32_t>(coord.size() / 3);
    r.numFaces = r.numPolygons = static_cast<int32_t>(sizes.size());
    r.numPenetration = r.numPolygons;
    r.slotsPerPolygon = 20;
    r.conn = conn.data();
    r.edge = edge.data();
    r.gpuPart = part.data();
    r.face = face.data();
    r.face1 = face1.data();
    r.partMatId = matid.data();
    r.matType = mattype.data();
    r.parloc = parloc.data();
    return r;
  }
};

class PolyModule : public HostDeviceTest {
 protected:
  void SetUp() override {
    HostDeviceTest::SetUp();
    gpu_api::resetForTesting();
    setPendingTermination(false);
    debug_flags::setBits(0);
    setGPUFilePath("");
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(64, pool);
  }
  void TearDown() override {
    poly_.reset();
    device_coord_.reset();
    key_.reset();
    index_.reset();
    db_reset_();
    setPendingTermination(false);
    gpu_api::resetForTesting();
    HostDeviceTest::TearDown();
  }

  // Faces into the database, then the module allocated, filled and given the
  // set-up data with the time step's speed 0 (budget 0, so widths are the
  // triangles' own extents).
  void create(std::vector<double> sizes, int materialType = 1) {
    model_ = Model{};
    model_.sizes = std::move(sizes);
    model_.materialType = materialType;
    model_.build();
    db_append(slot::ip_face_1, model_.face1);
    db_append(slot::ip_face_4, model_.face4);
    db_append(slot::ip_face_5, model_.face5);
    poly_ = std::make_unique<Poly>(model_.record(), 0, 0, false, "gpu.info");
    poly_->allocateMemory();
    poly_->setDevicePlan(DevicePlan{});
    device_coord_ = std::make_unique<DeviceArray<double>>(model_.coord.size());
    poly_->setDeviceMemoryInit(device_coord_->get());
    PolygonSetupParam setup{model_.active.data(), model_.element.data(), model_.pene.data(),
                            model_.crv.data(), model_.coord.data()};
    poly_->executePolygonSetup(setup);
    key_ = std::make_unique<DeviceArray<uint32_t>>(model_.sizes.size());
    index_ = std::make_unique<DeviceArray<uint32_t>>(model_.sizes.size());
    step(0.0);
  }
  void step(double speed, double dt = 1e-3, int forced = 0) {
    pre_ = {};
    pre_.rdat = rdat_;
    pre_.setupReal = &tolerance_;
    pre_.setupInt = &request_;
    pre_.contactUpdate = forced;
    pre_.maxVelocity = speed;
    pre_.dt = dt;
    tolerance_ = 0.0;
    request_ = 0;
    poly_->executePolygonPre(pre_);
  }
  // New host coordinates, copied to the device and converted by a step.
  void move(double scale) {
    for (double& c : model_.coord) c *= scale;
    ASSERT_EQ(cudaMemcpy(device_coord_->get(), model_.coord.data(),
                         model_.coord.size() * sizeof(double), cudaMemcpyHostToDevice),
              cudaSuccess);
    step(0.0);
  }
  std::vector<ContactCollisionParam> groups(double time, int counter, int set = 0,
                                            int requested = 0) {
    return poly_->calculateNewGroups(model_.active.data(), model_.nodeFlags.data(),
                                     model_.coord.data(), nullptr, key_->get(), index_->get(), time,
                                     counter, set, requested);
  }
  template <class T>
  std::vector<T> read(const T* device, size_t n) {
    std::vector<T> values(n);
    EXPECT_EQ(cudaMemcpy(values.data(), device, n * sizeof(T), cudaMemcpyDeviceToHost),
              cudaSuccess);
    return values;
  }
  std::vector<int32_t> activity() { return read(poly_->getActive(), model_.sizes.size()); }
  std::vector<float> widths() { return read(poly_->getWidth(), model_.sizes.size()); }

  // Every polygon lies in exactly one group, and no group's box is narrower
  // than its polygons except the last group's, which takes the rest.
  void expect_partition(const std::vector<ContactCollisionParam>& list) {
    const size_t n = model_.sizes.size();
    const std::vector<uint32_t> order = read(index_->get(), n);
    const std::vector<float> w = widths();
    std::vector<int> seen(n, 0);
    int32_t next = 0;
    for (size_t k = 0; k < list.size(); ++k) {
      EXPECT_EQ(list[k].first, next);
      next += list[k].count;
      for (int32_t i = list[k].first; i < list[k].first + list[k].count; ++i) {
        ++seen[order[i]];
        if (k + 1 < list.size()) EXPECT_LE(w[order[i]], list[k].boxWidth) << "polygon " << order[i];
        if (k > 0) EXPECT_GT(w[order[i]], list[k - 1].boxWidth) << "polygon " << order[i];
      }
    }
    EXPECT_EQ(next, static_cast<int32_t>(n));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(n));
  }

  Model model_;
  std::unique_ptr<Poly> poly_;
  std::unique_ptr<DeviceArray<double>> device_coord_;
  std::unique_ptr<DeviceArray<uint32_t>> key_, index_;
  ContactPreParam pre_{};
  double rdat_[100] = {};
  double tolerance_ = 0.0;
  int32_t request_ = 0;
};

// Sizes spread over two decades: 1, 1.01, ... (geometric).
std::vector<double> spread(int n, double ratio = 100.0) {
  std::vector<double> sizes(n);
  for (int p = 0; p < n; ++p) sizes[p] = std::pow(ratio, static_cast<double>(p) / (n - 1));
  return sizes;
}

TEST_F(PolyModule, GroupLimitsFollowTheModelSize) {
  struct Case {
    int polygons, largest, smallest;
  };
  for (const Case c : {Case{21999, 3, 2}, Case{22000, 15, 6}}) {
    SCOPED_TRACE(c.polygons);
    create(spread(c.polygons));
    EXPECT_EQ(poly_->getMaxGroupCount(), c.largest);
    EXPECT_EQ(poly_->getMinGroupCount(), c.smallest);
    EXPECT_EQ(poly_->getGroupCount(0), c.smallest);
    EXPECT_EQ(poly_->getGroupCount(1), c.smallest);
    EXPECT_EQ(poly_->getCellCapacity(), 10 * c.polygons);
    const auto list = groups(1.0, 0);
    EXPECT_GE(static_cast<int>(list.size()), c.smallest);
    EXPECT_LE(poly_->getGroupCount(0), c.largest);
    expect_partition(list);
    for (const auto& g : list) {
      EXPECT_FLOAT_EQ(g.xRange[0], 0.0f);
      EXPECT_FLOAT_EQ(g.zRange[1], 0.0f);
      EXPECT_EQ(g.tolerance, 0.0f);
    }
    TearDown();
    SetUp();
  }
}

// The first fill and the step: 0-based polygon list with its edge flags,
// face lists, the single-precision coordinates, and the unit normal and
// area of each triangle ((x0 - x1) x (x0 - x2) of a right triangle in z = 0
// points along +z, area s^2 / 2; largest altitude s).
TEST_F(PolyModule, FirstFillAndStepGeometry) {
  create({1.0, 3.0});
  const std::vector<int4> list = read(poly_->getPolygonList(), 2);
  EXPECT_EQ(list[1].x, 3);
  EXPECT_EQ(list[1].z, 5);
  EXPECT_EQ(list[1].w, 5);  // edge marks 1, 0, 1
  EXPECT_EQ(read(poly_->getPolygonFace(), 2), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(read(poly_->getPolygonFaceType(), 2), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(read(poly_->getPolygonNodeStart(), 2), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(read(poly_->getFaceNodes(), 6), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(poly_->getNumFaceNodes(), 6);
  const std::vector<float4> normal = read(poly_->getNormalArea(), 2);
  for (int p = 0; p < 2; ++p) {
    const float s = static_cast<float>(model_.sizes[p]);
    EXPECT_FLOAT_EQ(normal[p].z, 1.0f);
    EXPECT_FLOAT_EQ(normal[p].w, 0.5f * s * s);
    EXPECT_FLOAT_EQ(read(poly_->getMaxAltitude(), 2)[p], s);
  }
  const std::vector<float4> x = read(poly_->getCoord(), 6);
  EXPECT_EQ(x[4].x, 7.0f);  // node 5: (4 + 3, 0, 0)
  // The first step's previous coordinates are this step's.
  EXPECT_EQ(read(poly_->getPrevCoord(), 6)[4].x, 7.0f);
  move(2.0);
  EXPECT_EQ(read(poly_->getPrevCoord(), 6)[4].x, 7.0f);
  EXPECT_EQ(read(poly_->getCoord(), 6)[4].x, 14.0f);
}

// A teleport does not show as motion: the preparation after it takes the
// jumped coordinates as the previous ones, so it sees only the step's own
// motion from there, and the one after that goes on as usual. An activity
// change uploads the words, the corners and the rebuilt polygon list.
TEST_F(PolyModule, TeleportAndActivityChange) {
  create({1.0, 1.0});
  move(2.0);  // node 2 at x = 2 after an ordinary step from 1
  EXPECT_EQ(read(poly_->getPrevCoord(), 6)[1].x, 1.0f);
  // Nodes jump by 100 and the step itself moves them on by 0.5.
  std::vector<double> jumped = model_.coord;
  for (size_t k = 0; k < jumped.size(); k += 3) jumped[k] += 100.0;
  poly_->updatePrevCoord(jumped.data());
  EXPECT_EQ(read(poly_->getPrevCoord(), 6)[1].x, 1.0f);  // kept until the next preparation
  for (size_t k = 0; k < jumped.size(); k += 3) model_.coord[k] = jumped[k] + 0.5;
  move(1.0);
  EXPECT_EQ(read(poly_->getCoord(), 6)[1].x, 102.5f);
  EXPECT_EQ(read(poly_->getPrevCoord(), 6)[1].x, 102.0f);
  for (size_t k = 0; k < model_.coord.size(); k += 3) model_.coord[k] += 0.25;
  move(1.0);
  EXPECT_EQ(read(poly_->getPrevCoord(), 6)[1].x, 102.5f);
  EXPECT_EQ(read(poly_->getCoord(), 6)[1].x, 102.75f);
  std::vector<int32_t> active{0, 4}, conn{3, 2, 1, 4, 5, 6}, edge{0, 1, 1, 0, 0, 0};
  std::vector<float> parloc(12, 0.25f);
  poly_->updateActiveList(active.data(), conn.data(), edge.data(), parloc.data());
  ASSERT_EQ(cudaEventSynchronize(poly_->getEvent(2)), cudaSuccess);
  EXPECT_EQ(activity(), active);
  const std::vector<int4> list = read(poly_->getPolygonList(), 2);
  EXPECT_EQ(list[0].x, 2);
  EXPECT_EQ(list[0].w, 6);
  EXPECT_EQ(list[1].w, 0);
  EXPECT_EQ(read(poly_->getParloc(), 6)[5].y, 0.25f);
}

// Host arrays are page-locked per instance and per address: an array the
// database has moved, and the arrays a second instance is given, are locked
// too; the activity words of a moved array are uploaded again.
TEST_F(PolyModule, PageLockingFollowsInstanceAndAddress) {
  create({1.0, 1.0});
  const auto locked = [](const void* p) { return alloct::pageLockedFindPtr(p); };
  std::vector<float> norm(8), slide(2), norm2(8), slide2(2);
  pre_.norm = norm.data();
  pre_.slide = slide.data();
  poly_->executePolygonPre(pre_);
  EXPECT_TRUE(locked(norm.data()));
  EXPECT_TRUE(locked(slide.data()));
  EXPECT_TRUE(locked(model_.active.data()));
  pre_.norm = norm2.data();
  pre_.slide = slide2.data();
  poly_->executePolygonPre(pre_);
  EXPECT_TRUE(locked(norm2.data()));

  std::vector<int32_t> moved{4, 5};
  PolygonSetupParam setup{moved.data(), model_.element.data(), model_.pene.data(),
                          model_.crv.data(), model_.coord.data()};
  poly_->executePolygonSetup(setup);
  EXPECT_TRUE(locked(moved.data()));
  EXPECT_EQ(activity(), moved);

  Poly second(model_.record(), 0, 0, false, "gpu.info");
  second.allocateMemory();
  DeviceArray<double> coord(model_.coord.size());
  second.setDeviceMemoryInit(coord.get());
  std::vector<int32_t> active2{1, 1};
  std::vector<float> pene2(2), crv2(4);
  std::vector<double> coord2 = model_.coord;
  second.executePolygonSetup(
      {active2.data(), model_.element.data(), pene2.data(), crv2.data(), coord2.data()});
  for (const void* p :
       {static_cast<const void*>(active2.data()), static_cast<const void*>(pene2.data()),
        static_cast<const void*>(coord2.data())})
    EXPECT_TRUE(locked(p));
  EXPECT_EQ(read(coord.get(), 3)[0], coord2[0]);
}

// Each registration has one owner, the instance that registered the range:
// it gives its ranges back when an array moves and at its release; a range
// another module had locked first stays locked, and a second instance on
// the same arrays gives back nothing it did not register.
TEST_F(PolyModule, ReleaseGivesBackTheRangesTheInstanceLocked) {
  const auto locked = [](const void* p) { return alloct::pageLockedFindPtr(p); };
  create({1.0, 1.0});
  // Allowances another module had registered before the instance sees them.
  std::vector<float> pene(2, 0.0f);
  __pageLockMemory(pene.data(), pene.size(), sizeof(float), "src/test", __LINE__);
  const PolygonSetupParam setup{model_.active.data(), model_.element.data(), pene.data(),
                                model_.crv.data(), model_.coord.data()};
  poly_->executePolygonSetup(setup);
  EXPECT_FALSE(locked(model_.pene.data()));  // moved away: given back
  std::vector<float> norm(8), slide(2), moved(8), parloc(12, 0.0f);
  std::vector<int32_t> edge(6, 0);
  pre_.norm = norm.data();
  pre_.slide = slide.data();
  poly_->executePolygonPre(pre_);
  poly_->updateActiveList(model_.active.data(), model_.conn.data(), edge.data(), parloc.data());
  ASSERT_EQ(cudaEventSynchronize(poly_->getEvent(2)), cudaSuccess);
  const std::vector<const void*> own = {
      norm.data(),          slide.data(), model_.crv.data(), model_.coord.data(),
      model_.active.data(), edge.data(),  parloc.data()};
  for (const void* p : own) EXPECT_TRUE(locked(p));
  // The normals move: the old range is given back, the new one locked.
  pre_.norm = moved.data();
  poly_->executePolygonPre(pre_);
  EXPECT_FALSE(locked(norm.data()));
  EXPECT_TRUE(locked(moved.data()));

  // A second instance on the same arrays registers nothing itself.
  {
    Poly second(model_.record(), 0, 0, false, "gpu.info");
    second.allocateMemory();
    DeviceArray<double> coord(model_.coord.size());
    second.setDeviceMemoryInit(coord.get());
    second.executePolygonPre(pre_);
    second.executePolygonSetup(setup);
    second.releaseMemory();
    for (const void* p :
         {static_cast<const void*>(moved.data()), static_cast<const void*>(slide.data()),
          static_cast<const void*>(model_.coord.data())})
      EXPECT_TRUE(locked(p));
  }
  poly_->releaseMemory();
  for (const void* p :
       {static_cast<const void*>(moved.data()), static_cast<const void*>(slide.data()),
        static_cast<const void*>(model_.crv.data()), static_cast<const void*>(model_.coord.data()),
        static_cast<const void*>(model_.active.data()), static_cast<const void*>(edge.data()),
        static_cast<const void*>(parloc.data())})
    EXPECT_FALSE(locked(p));
  EXPECT_TRUE(locked(pene.data()));
  __pageUnlockMemory(pene.data(), "src/test", __LINE__);
  EXPECT_TRUE(alloct::list_page_locked.empty());

  // The owner released first: the second instance's release gives back
  // nothing twice (an unregister of a range no longer registered would end
  // the run).
  create({1.0, 1.0});
  Poly second(model_.record(), 0, 0, false, "gpu.info");
  second.allocateMemory();
  DeviceArray<double> coord(model_.coord.size());
  second.setDeviceMemoryInit(coord.get());
  second.executePolygonSetup({model_.active.data(), model_.element.data(), model_.pene.data(),
                              model_.crv.data(), model_.coord.data()});
  poly_->releaseMemory();
  EXPECT_FALSE(locked(model_.coord.data()));
  second.releaseMemory();
  EXPECT_EQ(cudaGetLastError(), cudaSuccess);
  EXPECT_TRUE(alloct::list_page_locked.empty());
}

// The timer rows "setup" and "group" go to the module's GPU log.
TEST_F(PolyModule, TimerRowsGoToTheLog) {
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("kestrom_poly_rows_" + std::to_string(::getpid()) + ".info");
  std::filesystem::remove(log);
  model_.sizes = {1.0};
  model_.build();
  db_append(slot::ip_face_1, model_.face1);
  db_append(slot::ip_face_4, model_.face4);
  db_append(slot::ip_face_5, model_.face5);
  Poly poly(model_.record(), 0, 0, true, log.string());
  poly.printTimerResult();
  std::ifstream in(log);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first.substr(0, 24), "   setup                ");
  EXPECT_EQ(second.substr(0, 24), "   group                ");
  EXPECT_EQ(poly.getTimerTotal(), 0.0f);
  std::filesystem::remove(log);
}

// The speed of a step is limited to twice the tracked speed when it jumps
// by more than a factor 1e6; the tolerance is 1.1 v dt with 1.1 v in single
// precision, and real 99 of the contact reals gets twice it.
TEST_F(PolyModule, ToleranceUsesTheLimitedSpeed) {
  struct Case {
    double first, second, used;
  };
  for (const Case c : {Case{1.0, 1e7, 2.0}, Case{1.0, 1e6, 1e6}, Case{0.0, 1e7, 1e7}}) {
    SCOPED_TRACE(c.second);
    create({1.0});
    step(c.first);
    step(c.second, 1e-3);
    const double t = static_cast<double>(static_cast<float>(c.used * 1.1)) * 1e-3;
    EXPECT_DOUBLE_EQ(poly_->trackedSpeed(), c.used);
    EXPECT_DOUBLE_EQ(tolerance_, t);
    EXPECT_DOUBLE_EQ(rdat_[98], 2.0 * t);
    TearDown();
    SetUp();
  }
}

TEST_F(PolyModule, BudgetAndSetUpRequests) {
  struct Case {
    const char* name;
    bool pending;
    int forced;
    float before;
    float after;  // in units of 2t
    int request;
  };
  const Case cases[] = {
      {"forced: 2t whatever the factor", false, 1, 100.0f, 1.0f, 1},
      {"pending: 2t times the factor", true, 0, 100.0f, 8.0f, 1},
      {"budget spent: 2t times the factor", false, 0, 0.5f, 8.0f, 1},
      {"budget left: 2t used", false, 0, 100.0f, -1.0f, 0},
  };
  create({1.0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly_->velocityFactor() = 8;
    poly_->setupPending() = c.pending;
    poly_->toleranceBudget() = c.before;
    step(250.0, 1e-3, c.forced);  // t = 0.275, 2t = 0.55
    const float twoT = static_cast<float>(2.0 * tolerance_);
    const float want =
        c.after > 0.0f ? static_cast<float>(2.0 * tolerance_ * c.after) : c.before - twoT;
    EXPECT_FLOAT_EQ(poly_->toleranceBudget(), want);
    EXPECT_EQ(request_, c.request);
    EXPECT_EQ(poly_->setupPending(), c.request == 1 || c.pending);
  }
}

// A step whose largest speed is not a number leaves a budget that is not one
// either: it counts as used up, so the set-up is requested then, and the next
// step with a real speed starts a real budget.
TEST_F(PolyModule, BudgetThatIsNotANumberAsksForASetUp) {
  create({1.0});
  poly_->velocityFactor() = 8;
  poly_->setupPending() = false;
  poly_->toleranceBudget() = 100.0f;
  step(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(request_, 1);
  poly_->setupPending() = false;
  step(250.0);  // 2t = 0.55
  EXPECT_EQ(request_, 1);
  EXPECT_FLOAT_EQ(poly_->toleranceBudget(), static_cast<float>(2.0 * tolerance_ * 8.0));
  poly_->setupPending() = false;
  step(250.0);
  EXPECT_EQ(request_, 0);
}

TEST_F(PolyModule, SameSearchTimeTwiceDoesNothing) {
  create({1.0, 2.0});
  poly_->setupContact(model_.active.data(), model_.nodeFlags.data(), model_.coord.data(), nullptr,
                      0.5, 0);
  EXPECT_EQ(widths(), (std::vector<float>{1.0f, 2.0f}));
  move(3.0);
  poly_->setupContact(model_.active.data(), model_.nodeFlags.data(), model_.coord.data(), nullptr,
                      0.5, 0);
  EXPECT_EQ(widths(), (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(poly_->getWidthInfo()[2], 2.0f);
  poly_->setupContact(model_.active.data(), model_.nodeFlags.data(), model_.coord.data(), nullptr,
                      0.75, 0);
  EXPECT_EQ(widths(), (std::vector<float>{3.0f, 6.0f}));
  EXPECT_EQ(poly_->getWidthInfo(), (std::array<float, 3>{3.0f, 3.0f, 6.0f}));
}

// A width jump above 1000 times the previous one takes the polygon out of
// the contact search (bit 0 cleared) and gives it the default width; it
// never puts a particle-only polygon (bit 2 alone) into the contact search.
TEST_F(PolyModule, WidthJumpClearsTheContactBit) {
  struct Case {
    double scale;
    int32_t word, after;
    bool jumped;
  };
  for (const Case c : {Case{1001.0, 5, 4, true}, Case{1001.0, 4, 4, true}, Case{1001.0, 1, 0, true},
                       Case{999.0, 5, 5, false}}) {
    SCOPED_TRACE(testing::Message() << c.scale << " word " << c.word);
    // The first polygon stays as it is and gives the default width.
    create({1.0, 1.0});
    model_.active = {1, c.word};
    ASSERT_EQ(cudaMemcpy(poly_->getActive(), model_.active.data(), 2 * sizeof(int32_t),
                         cudaMemcpyHostToDevice),
              cudaSuccess);
    poly_->setupContact(model_.active.data(), model_.nodeFlags.data(), model_.coord.data(), nullptr,
                        1.0, 0);
    for (int k = 3; k < 6; ++k) {  // the second triangle grows about its corner (4, 0, 0)
      model_.coord[3 * k] = 4.0 + (model_.coord[3 * k] - 4.0) * c.scale;
      model_.coord[3 * k + 1] *= c.scale;
    }
    ASSERT_EQ(cudaMemcpy(device_coord_->get(), model_.coord.data(),
                         model_.coord.size() * sizeof(double), cudaMemcpyHostToDevice),
              cudaSuccess);
    step(0.0);
    poly_->setupContact(model_.active.data(), model_.nodeFlags.data(), model_.coord.data(), nullptr,
                        2.0, 0);
    EXPECT_EQ(activity()[1], c.after);
    const float w = widths()[1];
    if (c.jumped) {
      EXPECT_EQ(w, poly_->getWidthInfo()[0]);
    } else {
      EXPECT_FLOAT_EQ(w, static_cast<float>(c.scale));
    }
    TearDown();
    SetUp();
  }
}

// A request of 2 groups gives the two balanced groups and a last group of
// exactly the polygons of the widest bin; a larger request is ignored.
TEST_F(PolyModule, RequestedGroupsEndWithTheWidestBin) {
  create(spread(300));
  const auto list = groups(1.0, 0, 1, 2);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(poly_->getGroupCount(1), 3);
  expect_partition(list);
  const int n = poly_->getWidthBins();
  EXPECT_EQ(n, 1000);
  const float a = poly_->getWidthInfo()[2], c = a / n;
  int widest = 0;
  for (float w : widths()) {
    int k = 0;
    while (k < n && w > (k + 1) * c) ++k;
    widest += std::min(k, n - 1) == n - 1 ? 1 : 0;
  }
  EXPECT_EQ(list.back().count, widest);
  EXPECT_EQ(list.back().boxWidth, n * c);
  // The contact set was not touched.
  EXPECT_EQ(poly_->getGroupCount(0), 2);

  const auto again = groups(2.0, 0, 1, 5);
  EXPECT_LE(poly_->getGroupCount(1), poly_->getMaxGroupCount());
  expect_partition(again);
}

// Widths on bin bounds stay in their bins: with 100 bins of size 1 each
// group's width is the width of its last polygon, and a polygon as wide as a
// group's box falls into that group.
TEST_F(PolyModule, WidthsOnBinBoundsStayInTheirBins) {
  create({1, 2, 3, 4, 5, 6, 7, 8, 9, 100});
  const auto list = groups(1.0, 0, 1, 2);
  EXPECT_EQ(poly_->getWidthBins(), 100);
  ASSERT_EQ(list.size(), 3u);
  expect_partition(list);
  const std::vector<float> w = widths();
  const std::vector<uint32_t> order = read(index_->get(), 10);
  for (const auto& g : list)
    EXPECT_EQ(g.boxWidth, w[order[g.first + g.count - 1]]) << "group " << g.group;
  EXPECT_EQ(list.back().count, 1);
  EXPECT_EQ(list.back().boxWidth, 100.0f);
}

TEST_F(PolyModule, OneWidthBinGroupsWithoutError) {
  create(std::vector<double>(50, 2.0));
  const auto list = groups(1.0, 0);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().first + list.back().count, 50);
  expect_partition(list);
  EXPECT_EQ(list.back().boxWidth, 2.0f);
}

// Between regroupings (every tenth search) the groups are reused; an
// all-rigid model groups once.
TEST_F(PolyModule, GroupsAreReusedBetweenRegroupings) {
  struct Case {
    int materialType;
    int counter;
    bool regrouped;
  };
  for (const Case c : {Case{1, 10, true}, Case{1, 7, false}, Case{4, 10, false}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.materialType << " counter " << c.counter);
    create(spread(200), c.materialType);
    EXPECT_EQ(poly_->isAllRigid(), c.materialType == 4);
    const auto first = groups(1.0, 0);
    move(2.0);
    const auto second = groups(2.0, c.counter);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    if (c.regrouped) {
      EXPECT_FLOAT_EQ(second[0].boxWidth, 2.0f * first[0].boxWidth);
      expect_partition(second);
    } else {
      ASSERT_EQ(second.size(), first.size());
      for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(second[k].boxWidth, first[k].boxWidth);
        EXPECT_EQ(second[k].count, first[k].count);
      }
    }
    TearDown();
    SetUp();
  }
}

// The prediction equals what the allocation takes under the module's tag.
TEST_F(PolyModule, PredictionEqualsAllocation) {
  for (int n : {1, 100, 22000}) {
    SCOPED_TRACE(n);
    Model m;
    m.sizes = spread(std::max(n, 2));
    m.sizes.resize(n);
    m.build();
    db_reset_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(64, pool);
    db_append(slot::ip_face_1, m.face1);
    db_append(slot::ip_face_4, m.face4);
    db_append(slot::ip_face_5, m.face5);
    Poly poly(m.record(), 0, 0, false, "gpu.info");
    const uint64_t predicted = poly.getAllocatedSize();
    poly.allocateMemory();
    uint64_t bytes = 0;
    for (const auto& block : alloct::list_device_ptr)
      if (block.size > 0 && std::strcmp(block.file, "src/polygon") == 0) bytes += block.size;
    const uint64_t unit = 2ULL << 20;
    EXPECT_EQ(predicted, (bytes + unit - 1) / unit * 2);
    EXPECT_GT(bytes, 0u);
    poly.releaseMemory();
  }
}

// Running out of device memory in the allocation is reported in the GPU
// log against the module's source file, and the run is stopped.
TEST_F(PolyModule, AllocationFailureNamesTheModule) {
  model_.sizes = spread(2000);
  model_.build();
  db_append(slot::ip_face_1, model_.face1);
  db_append(slot::ip_face_4, model_.face4);
  db_append(slot::ip_face_5, model_.face5);
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("kestrom_poly_test_" + std::to_string(::getpid()) + ".info");
  std::filesystem::remove(log);
  setGPUFilePath(log.string());
  hostdev::set_memory_quota(0, 64 * 1024);
  Poly poly(model_.record(), 0, 0, false, log.string());
  testing::internal::CaptureStderr();
  poly.allocateMemory();
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Unable to allocate GPU memory"));
  EXPECT_TRUE(getPendingTermination());
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("[ CUDA MEMORY ALLOCATION ERROR ]"));
  EXPECT_THAT(text, HasSubstr("Termination at [src/polygon]"));
  poly.releaseMemory();
  setGPUFilePath("");
  std::filesystem::remove(log);
}

}  // namespace
