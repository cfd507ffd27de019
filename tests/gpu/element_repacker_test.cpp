// The records of one element slice cut from the whole family's records:
// pointer moves per array kind and family, the clip at the last element, the
// history range of each slice, empty slices, and the equation-of-state words
// that each slice writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpu/element_processing.h"

namespace {

// Host arrays of a family, big enough for any slice of N elements.
struct Family {
  explicit Family(int n, int nodes, int points) : n(n), points(points) {
    const size_t p = static_cast<size_t>(n) * points;
    node.resize(static_cast<size_t>(n) * nodes);
    reals.resize(12 * p + 64);
    floats.resize(6 * p + 64);
    ints.resize(static_cast<size_t>(n) + 1);
    historyStart.resize(static_cast<size_t>(n) + 1);
  }
  ElemProcessInitParam record(ElementType type, int nodes, const std::vector<uint32_t>& starts,
                              int historyLength) {
    historyStart = starts;
    double* r = reals.data();
    float* f = floats.data();
    ElemProcessInitParam p;
    p.connectivity = node.data();
    p.dxiDyRef = p.defGradInit = p.volumeInit = r;
    p.stretch = p.stress = p.strain = p.sizeFactors = p.elementSize = p.elementStiffness = r;
    p.history = r;
    p.eosData = r;
    p.eosHalf = static_cast<uint64_t>(n) * points;
    p.shapeDerivatives = p.weights = p.curveReals = p.curveValues = p.partReals = r + 1;
    p.dampingData = p.dampingStress = f;
    p.curveDirectory = p.partMaterial = p.materialType = p.partEos = ints.data() + 1;
    p.stateVariableCounts = reinterpret_cast<int32_t*>(ints.data());
    p.elementPart = ints.data();
    p.historyStart = historyStart.data();
    p.numElements = n;
    p.historyLength = historyLength;
    p.stressOnGpu = 1;
    p.nodesPerElement = nodes;
    p.pointsPerElement = points;
    p.numNodes = 77;
    p.numCurves = 3;
    p.numMaterials = 2;
    p.stiffnessDamping = 1;
    p.returnDefGrad = 1;
    static_cast<void>(type);
    return p;
  }
  int n, points;
  std::vector<uint32_t> node, ints, historyStart;
  std::vector<double> reals;
  std::vector<float> floats;
};

template <class T>
std::ptrdiff_t moved(const T* slice, const T* whole) {
  return slice - whole;
}

TEST(ElementRepacker, TetqFromElementTenMovesEachArrayByItsWidth) {
  Family f(20, 10, 4);
  std::vector<uint32_t> starts(20);
  for (size_t e = 0; e < starts.size(); ++e) starts[e] = static_cast<uint32_t>(1 + 8 * e);
  const ElemProcessInitParam whole = f.record(ElementType::tetq, 10, starts, 160);
  const ElemProcessInitParam s =
      ElementProcessingRepacker().repackInitParam(whole, ElementType::tetq, 10, 5);
  EXPECT_EQ(moved(s.connectivity, whole.connectivity), 100);
  EXPECT_EQ(moved(s.dxiDyRef, whole.dxiDyRef), 480);  // 12 per point
  EXPECT_EQ(moved(s.defGradInit, whole.defGradInit), 360);
  EXPECT_EQ(moved(s.volumeInit, whole.volumeInit), 40);
  EXPECT_EQ(moved(s.stretch, whole.stretch), 240);
  EXPECT_EQ(moved(s.stress, whole.stress), 240);
  EXPECT_EQ(moved(s.strain, whole.strain), 240);
  EXPECT_EQ(moved(s.sizeFactors, whole.sizeFactors), 40);
  EXPECT_EQ(moved(s.elementSize, whole.elementSize), 10);
  EXPECT_EQ(moved(s.elementStiffness, whole.elementStiffness), 60);
  EXPECT_EQ(moved(s.dampingData, whole.dampingData), 20);
  EXPECT_EQ(moved(s.dampingStress, whole.dampingStress), 240);
  EXPECT_EQ(moved(s.elementPart, whole.elementPart), 10);
  EXPECT_EQ(moved(s.historyStart, whole.historyStart), 10);
  EXPECT_EQ(moved(s.history, whole.history), 80);  // historyStart of element 10 is 81
  EXPECT_EQ(moved(s.eosData, whole.eosData), 40);  // the slice's first pressure word
  // Model tables and settings are kept.
  for (const double* kept :
       {s.shapeDerivatives, s.weights, s.curveReals, s.curveValues, s.partReals})
    EXPECT_EQ(kept, whole.shapeDerivatives);
  for (const uint32_t* kept : {s.curveDirectory, s.partMaterial, s.materialType, s.partEos})
    EXPECT_EQ(kept, whole.curveDirectory);
  EXPECT_EQ(s.stateVariableCounts, whole.stateVariableCounts);
  EXPECT_EQ(s.numElements, 5);
  EXPECT_EQ(s.historyLength, 40);  // 121 - 81
  EXPECT_EQ(s.firstElement, 10);
  EXPECT_EQ(s.numNodes, 77);
  EXPECT_EQ(s.numCurves, 3);
  EXPECT_EQ(s.numMaterials, 2);
  EXPECT_EQ(s.stressOnGpu, 1);
  EXPECT_EQ(s.stiffnessDamping, 1);
  EXPECT_EQ(s.returnDefGrad, 1);
  EXPECT_EQ(s.eosHalf, 80u);  // the family's points
}

TEST(ElementRepacker, InverseJacobianWidthByFamily) {
  const struct {
    ElementType type;
    int points;
    std::ptrdiff_t move;  // of dxiDyRef and dxiDx from element 2
  } cases[] = {{ElementType::tetl, 1, 24},   {ElementType::hexl, 8, 144},
               {ElementType::pril, 6, 108},  {ElementType::priq, 9, 216},
               {ElementType::pric, 28, 672}, {ElementType::hexc, 64, 1152}};
  for (const auto& c : cases) {
    Family f(4, 1, c.points);
    const ElemProcessInitParam whole = f.record(c.type, 1, {1, 2, 3, 4}, 4);
    const ElementProcessingRepacker r;
    EXPECT_EQ(moved(r.repackInitParam(whole, c.type, 2, 2).dxiDyRef, whole.dxiDyRef), c.move);
    DefgradRuntimeParam d;
    d.dxiDx = f.reals.data();
    EXPECT_EQ(moved(r.repackDefgradParam(d, c.type, 2, c.points).dxiDx, d.dxiDx), c.move);
  }
}

// Element e's history starts at word starts[e]; the family uses words up to 40.
TEST(ElementRepacker, HistoryRangeOfEachSliceAndTheClip) {
  Family f(5, 4, 1);
  const std::vector<uint32_t> starts = {1, 5, 9, 20, 31};
  const ElemProcessInitParam whole = f.record(ElementType::tetl, 4, starts, 40);
  const ElementProcessingRepacker r;
  const struct {
    int start, count;
    int elements, length;
    std::ptrdiff_t history;
  } cases[] = {
      {0, 5, 5, 40, 0},   // the whole family: only history moves, by starts[0] - 1
      {0, 2, 2, 8, 0},    // up to the next slice's first word
      {1, 2, 2, 15, 4},   // words 5 .. 19
      {3, 2, 2, 21, 19},  // the last slice: 40 - 20 + 1
      {3, 9, 2, 21, 19},  // past the last element: cut to end at it
      {4, 1, 1, 10, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const ElemProcessInitParam s = r.repackInitParam(whole, ElementType::tetl, c.start, c.count);
    EXPECT_EQ(s.numElements, c.elements);
    EXPECT_EQ(s.historyLength, c.length);
    EXPECT_EQ(moved(s.history, whole.history), c.history);
    EXPECT_EQ(s.firstElement, c.start);
    EXPECT_EQ(moved(s.historyStart, whole.historyStart), c.start);
  }
  const ElemProcessInitParam all = r.repackInitParam(whole, ElementType::tetl, 0, 5);
  EXPECT_EQ(all.connectivity, whole.connectivity);
  EXPECT_EQ(all.stress, whole.stress);
  EXPECT_EQ(all.elementPart, whole.elementPart);
}

// A slice from the end on (more element GPUs than elements) or with no
// elements holds nothing and reads no history start past the family.
TEST(ElementRepacker, SliceWithoutElementsReadsNothingPastTheEnd) {
  Family f(3, 4, 1);
  // A word past the family that a read would turn into a large length.
  const std::vector<uint32_t> starts = {1, 4, 7, 999999};
  const ElemProcessInitParam whole = f.record(ElementType::tetl, 4, starts, 9);
  const ElementProcessingRepacker r;
  for (const auto& [start, count] : {std::pair{3, 0}, {3, 2}, {1, 0}, {7, 1}}) {
    SCOPED_TRACE(start);
    const ElemProcessInitParam s = r.repackInitParam(whole, ElementType::tetl, start, count);
    EXPECT_EQ(s.numElements, 0);
    EXPECT_EQ(s.historyLength, 0);
    EXPECT_LE(s.firstElement, 3);
    EXPECT_LE(moved(s.history, whole.history), 9);
  }
}

TEST(ElementRepacker, NullArraysOfAFamilyStayNull) {
  ElemProcessInitParam whole;
  whole.numElements = 4;
  whole.pointsPerElement = 8;
  whole.nodesPerElement = 8;
  const ElemProcessInitParam s =
      ElementProcessingRepacker().repackInitParam(whole, ElementType::hexl, 2, 2);
  EXPECT_EQ(s.sizeFactors, nullptr);
  EXPECT_EQ(s.dampingData, nullptr);
  EXPECT_EQ(s.history, nullptr);
  EXPECT_EQ(s.numElements, 2);
}

TEST(ElementRepacker, PerStepRecordsMovePerElementAndPerPointArrays) {
  std::vector<double> d(4096);
  std::vector<uint32_t> u(64);
  std::vector<float> fl(256);
  const ElementProcessingRepacker r;
  // tetq, start 10, 4 points per element: P = 40.
  const DefgradRuntimeParam g =
      r.repackDefgradParam({u.data(), d.data(), d.data(), d.data(), d.data(), d.data(), d.data()},
                           ElementType::tetq, 10, 4);
  EXPECT_EQ(moved(g.elementFail, u.data()), 10);
  EXPECT_EQ(g.nodeCoordinates, d.data());
  EXPECT_EQ(moved(g.elementSize, d.data()), 10);
  EXPECT_EQ(moved(g.dxiDx, d.data()), 480);
  EXPECT_EQ(moved(g.volume, d.data()), 40);
  EXPECT_EQ(moved(g.strainIncrement, d.data()), 240);
  EXPECT_EQ(g.history, d.data());
  StressParam sp{u.data(),  d.data(), d.data(), d.data(), d.data(), d.data(), d.data(),
                 fl.data(), 1,        1,        0.5,      0.25,     2.0};
  sp.eosHalf = 80;
  const StressParam s = r.repackStressParam(sp, ElementType::tetq, 10, 4);
  EXPECT_EQ(moved(s.elementFail, u.data()), 10);
  EXPECT_EQ(moved(s.stress, d.data()), 240);
  EXPECT_EQ(moved(s.rotation, d.data()), 360);
  EXPECT_EQ(moved(s.elementStiffness, d.data()), 60);
  EXPECT_EQ(s.materialParameters, d.data());
  EXPECT_EQ(s.eosParameters, d.data());
  EXPECT_EQ(moved(s.eosData, d.data()), 40);
  EXPECT_EQ(s.eosHalf, 80);
  EXPECT_EQ(moved(s.damage, fl.data()), 40);
  EXPECT_EQ(s.thermal, 1);
  EXPECT_EQ(s.extractDamage, 1);
  EXPECT_EQ(s.dtPrevious, 0.5);
  EXPECT_EQ(s.dt, 0.25);
  EXPECT_EQ(s.time, 2.0);
  const InternalForcesParam fp = r.repackInternalForceParam(
      {d.data(), d.data(), d.data(), d.data(), d.data(), 1.0, 0.1, 0.5}, ElementType::tetq, 10, 4);
  EXPECT_EQ(moved(fp.stress, d.data()), 240);
  EXPECT_EQ(moved(fp.strain, d.data()), 240);
  EXPECT_EQ(moved(fp.defGrad, d.data()), 360);
  EXPECT_EQ(moved(fp.rotation, d.data()), 360);
  EXPECT_EQ(fp.history, d.data());
  EXPECT_EQ(fp.time, 1.0);
  EXPECT_EQ(fp.dt, 0.1);
  EXPECT_EQ(fp.startTime, 0.5);
}

// Two slices of a family of 5 tetq elements (20 points): each writes the
// pressure and energy words of its own points, so together they write each
// of the 40 words of eosData once.
TEST(ElementRepacker, TwoSlicesWriteDisjointEquationOfStateWords) {
  const int points = 4, elements = 5, family = points * elements;
  std::vector<double> eos(2 * family, 0.0);
  StressParam whole;
  whole.eosData = eos.data();
  whole.eosHalf = family;
  const ElementProcessingRepacker r;
  for (const auto& [start, count] : {std::pair{0, 2}, {2, 3}}) {
    const StressParam s = r.repackStressParam(whole, ElementType::tetq, start, points);
    for (int q = 0; q < count * points; ++q) {
      s.eosData[q] += 1.0;
      s.eosData[s.eosHalf + q] += 1.0;
    }
  }
  for (size_t k = 0; k < eos.size(); ++k) EXPECT_EQ(eos[k], 1.0) << "word " << k;
}

}  // namespace
