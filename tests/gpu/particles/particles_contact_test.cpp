// Particle-to-surface contact on the host device: the grid of a polygon
// group under the cell limit, which polygons are hashed, the broad phase of
// inactive particles, the gas reflection and when it is refused, the radius
// shrink of a soil or SPH particle found deep inside a face, merging of
// parallel forces from one flat face, nodal sums of shared nodes, degenerate
// polygons, and the nodal uploads queued by searches without candidates.
#if !defined(KESTROM_DEVICE_CUDA)

#include "gpu/particles_contact.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "gpu/kernel_test_support.h"
#include "gpu/particle_contact_bodies.h"
#include "gpu/poly.h"

namespace {

using ParticlesContactTest = GpuLayerTest;

struct GridCase {
  std::array<float, 6> box;
  float cell;
  uint64_t limit;
  std::array<uint32_t, 3> cells;
  std::array<int32_t, 3> flags;
};

TEST_F(ParticlesContactTest, GridUnderTheCellLimit) {
  const GridCase cases[] = {
      // A box smaller than the cell: one cell, no neighbours.
      {{0, 0, 0, 0.5f, 0.5f, 0.5f}, 1.0f, 100, {1, 1, 1}, {0, 0, 0}},
      // 5 x 5 x 2 = 50 cells over a limit of 20: the cube-root step alone.
      {{0, 0, 0, 5, 5, 2}, 1.0f, 20, {3, 3, 1}, {1, 1, 1}},
      // Elongated: 1259 x 1 x 1 from the cube root, decremented to 20.
      {{0, 0, 0, 100, 0.01f, 0.01f}, 0.001f, 20, {20, 1, 1}, {1, 1, 1}},
      {{0, 0, 0, 100, 0.01f, 0.01f}, 1.0f, 20, {20, 1, 1}, {1, 0, 0}},
      // Under the limit: kept.
      {{0, 0, 0, 4, 2, 1}, 1.0f, 20, {4, 2, 1}, {1, 1, 0}},
  };
  for (const GridCase& c : cases) {
    const ParticleContactParams p = ParticlesContact::gridOf(c.box.data(), 0.0f, c.cell, c.limit);
    EXPECT_EQ(p.cells.x, c.cells[0]) << c.box[3];
    EXPECT_EQ(p.cells.y, c.cells[1]) << c.box[3];
    EXPECT_EQ(p.cells.z, c.cells[2]) << c.box[3];
    for (int a = 0; a < 3; ++a) EXPECT_EQ(p.neighbour[a], c.flags[a]) << c.box[3] << " " << a;
    EXPECT_FLOAT_EQ(p.cellSize.x, (c.box[3] - c.box[0]) / static_cast<float>(c.cells[0]));
  }
  // Margin widens the box on both sides.
  const float box[6] = {0, 0, 0, 5, 5, 2};
  const ParticleContactParams m = ParticlesContact::gridOf(box, 0.5f, 1.0f, 1000);
  EXPECT_FLOAT_EQ(m.gridMin.x, -0.5f);
  EXPECT_FLOAT_EQ(m.gridMax.z, 2.5f);
  EXPECT_EQ(m.cells.x, 6u);
  EXPECT_FLOAT_EQ(m.cellSize.y, 1.0f);
  EXPECT_EQ(m.cells.z, 3u);
}

TEST_F(ParticlesContactTest, OnlyFlagFourInBitsTwoAndThreeIsHashed) {
  const float box[6] = {0, 0, 0, 2, 2, 2};
  const ParticleContactParams p = ParticlesContact::gridOf(box, 0.0f, 1.0f, 100);
  struct Case {
    int32_t flag;
    float4 centre;
    bool hashed;
  };
  const Case cases[] = {
      {4, {0.5f, 0.5f, 0.5f, 0.1f}, true},   {5, {0.5f, 0.5f, 0.5f, 0.1f}, true},
      {6, {0.5f, 0.5f, 0.5f, 0.1f}, true},   {0, {0.5f, 0.5f, 0.5f, 0.1f}, false},
      {1, {0.5f, 0.5f, 0.5f, 0.1f}, false},  {8, {0.5f, 0.5f, 0.5f, 0.1f}, false},
      {12, {0.5f, 0.5f, 0.5f, 0.1f}, false}, {13, {0.5f, 0.5f, 0.5f, 0.1f}, false},
      {4, {2.5f, 0.5f, 0.5f, 0.1f}, false},  {4, {2.0f, 2.0f, 2.0f, 0.1f}, true},
  };
  const uint32_t outside = p.cells.x * p.cells.y * p.cells.z + 1;
  for (const Case& c : cases) {
    uint32_t key = 0, index = 9;
    particles_contact::hash_body(p, 0, &key, &index, &c.centre, &c.flag);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(key != outside, c.hashed) << c.flag << " " << c.centre.x;
  }
  // A centre on the upper face of the grid box lies in the last cell.
  const float4 top{2.0f, 2.0f, 2.0f, 0.1f};
  const int32_t four = 4;
  uint32_t key = 0, index = 0;
  particles_contact::hash_body(p, 0, &key, &index, &top, &four);
  EXPECT_EQ(key, p.cells.x * p.cells.y * p.cells.z - 1);
}

// Device copies of host vectors: uploaded before and read back after each
// call under test.
class Mirrors {
 public:
  Mirrors() = default;
  Mirrors(const Mirrors&) = delete;
  Mirrors& operator=(const Mirrors&) = delete;
  ~Mirrors() {
    for (auto& m : blocks_) cudaFree(m.second.device);
  }
  template <class T>
  T* operator()(std::vector<T>& v) {
    auto it = blocks_.find(&v);
    if (it == blocks_.end()) {
      Block b;
      EXPECT_EQ(cudaMalloc(&b.device, std::max<size_t>(1, v.size()) * sizeof(T)), cudaSuccess);
      b.up = [&v, d = b.device]() {
        cudaMemcpy(d, v.data(), v.size() * sizeof(T), cudaMemcpyHostToDevice);
      };
      b.down = [&v, d = b.device]() {
        cudaMemcpy(v.data(), d, v.size() * sizeof(T), cudaMemcpyDeviceToHost);
      };
      it = blocks_.emplace(&v, std::move(b)).first;
    }
    return static_cast<T*>(it->second.device);
  }
  void up() {
    for (auto& m : blocks_) m.second.up();
  }
  void down() {
    for (auto& m : blocks_) m.second.down();
  }

 private:
  struct Block {
    void* device = nullptr;
    std::function<void()> up, down;
  };
  std::map<const void*, Block> blocks_;
};

// Linear triangles, each its own face, on a set of nodes; the particles of
// the four kinds; every device array of one search mirrored from a host
// vector.
struct Scene {
  Mirrors d;
  std::vector<float4> coord;
  std::vector<int4> polygons;
  std::vector<int32_t> flags;
  uint64_t counts[4] = {};  // air, HE, soil, SPH
  std::vector<float4> position, previous, velocity;
  std::vector<uint32_t> state;
  float modulus = 1e6f;
  int32_t width = 8;
  float dt = 1e-3f;
  float boxWidth = 1.0f;
  bool quadFaces = false;  // polygons 2k, 2k + 1 split one four-node face (a, b, c), (a, c, d)
  std::vector<double> hostForce, hostMass;

  int node(float x, float y, float z) {
    coord.push_back(float4{x, y, z, 0.0f});
    return static_cast<int>(coord.size() - 1);
  }
  void triangle(int a, int b, int c, int32_t flag = 4) {
    polygons.push_back(int4{a, b, c, 0});
    flags.push_back(flag);
  }
  // Kind k (0 air ... 3 SPH); particles must be added kind by kind.
  void particle(int kind, float3 x, float r, float3 v, float mass, float3 before) {
    ++counts[kind];
    position.push_back(float4{x.x, x.y, x.z, r});
    previous.push_back(float4{before.x, before.y, before.z, r});
    velocity.push_back(float4{v.x, v.y, v.z, mass});
    state.push_back(0);
  }

  // Derived polygon arrays.
  std::vector<float4> normalArea, spheres;
  std::vector<float2> curvature, parloc;
  std::vector<int32_t> faceNodes, nodeStartOfPolygon, face, polygonType, faceType, faceStart;
  std::vector<uint32_t> hashKey, hashIndex, cellStart, cellEnd, table;
  // Particle arrays.
  std::vector<int32_t> candidates;
  std::vector<uint32_t> countArray, reflected, slotKey, slotIndex;
  std::vector<float4> slotForce, force;
  std::vector<float> unread, overlap, timeStep, radius, hostRadius;
  std::vector<uint32_t> facePosition, nodeStart, nodeEnd, slotMap, keys[2], values[2];
  std::vector<float4> momentum[4], nodeSlotForce;
  std::vector<float> faceOverlap;
  std::vector<double> nodeForce, nodeMass;
  std::unique_ptr<ParticlesContact> module;
  ContactSurface surface;
  ContactCollisionParam group{};
  float box[6] = {-2, -2, -2, 2, 2, 2};

  uint64_t n() const { return position.size(); }

  void prepare() {
    const size_t p = polygons.size(), nodes = coord.size(), f = quadFaces ? p / 2 : p;
    normalArea.clear();
    spheres.clear();
    for (const int4& t : polygons) {
      const float3 a = particles_contact::xyz(coord[t.x]), b = particles_contact::xyz(coord[t.y]),
                   c = particles_contact::xyz(coord[t.z]);
      const float3 nn = particles_contact::cross3(a - b, a - c);
      const float len = particles_contact::length3(nn);
      const float3 u = (1.0f / len) * nn;
      normalArea.push_back(float4{u.x, u.y, u.z, 0.5f * len});
      const float3 m = (1.0f / 3.0f) * (a + b + c);
      float rad = 0.0f;
      for (const float3& q : {a, b, c}) rad = std::max(rad, particles_contact::length3(q - m));
      spheres.push_back(float4{m.x, m.y, m.z, rad});
    }
    curvature.assign(p, float2{0.0f, 0.0f});
    parloc.clear();
    faceNodes.clear();
    for (size_t j = 0; j < p; ++j) {
      table.push_back(static_cast<uint32_t>(j));
      if (quadFaces) {
        const size_t k = j / 2;
        if (j % 2 == 0) {
          for (float2 c : {float2{-1, -1}, float2{1, -1}, float2{1, 1}}) parloc.push_back(c);
          for (int q : {polygons[j].x, polygons[j].y, polygons[j].z, polygons[j + 1].z})
            faceNodes.push_back(q);
          faceStart.push_back(static_cast<int32_t>(4 * k));
          faceType.push_back(1);
        } else {
          for (float2 c : {float2{-1, -1}, float2{1, 1}, float2{-1, 1}}) parloc.push_back(c);
        }
        nodeStartOfPolygon.push_back(static_cast<int32_t>(4 * k));
        face.push_back(static_cast<int32_t>(k));
        polygonType.push_back(1);
        continue;
      }
      for (float2 c : {float2{1, 0}, float2{0, 1}, float2{0, 0}}) parloc.push_back(c);
      faceNodes.push_back(polygons[j].x);
      faceNodes.push_back(polygons[j].y);
      faceNodes.push_back(polygons[j].z);
      nodeStartOfPolygon.push_back(static_cast<int32_t>(3 * j));
      faceStart.push_back(static_cast<int32_t>(3 * j));
      face.push_back(static_cast<int32_t>(j));
      polygonType.push_back(0);
      faceType.push_back(0);
    }
    hashKey.assign(p, 0);
    hashIndex.assign(p, 0);
    cellStart.assign(10 * p + 2, 0);
    cellEnd.assign(10 * p + 2, 0);
    const uint64_t k = n();
    candidates.assign(width * k, -1);
    countArray.assign(2 * k, 0);
    reflected.assign(k, 0);
    slotKey.assign(4 * k, 0);
    slotIndex.assign(4 * k, 0);
    slotForce.assign(4 * k, float4{});
    force.assign(k, float4{});
    unread.assign(k, 0.0f);
    overlap.assign(k, 0.0f);
    timeStep.assign(k, 0.0f);
    const uint64_t cont = counts[2] + counts[3];
    radius.assign(cont + 1, 0.0f);
    hostRadius.assign(cont + 1, 0.0f);
    facePosition.resize(f);
    for (size_t q = 0; q < f; ++q) facePosition[q] = static_cast<uint32_t>(q);
    for (auto& m : momentum) m.assign(f, float4{});
    faceOverlap.assign(f, 0.0f);
    nodeStart.assign(nodes + 1, 0);
    nodeEnd.assign(nodes + 1, 0);
    slotMap.assign(16 * f, 0);
    for (auto* b : {&keys[0], &keys[1], &values[0], &values[1]}) b->assign(16 * f, 0);
    nodeSlotForce.assign(16 * f, float4{});
    if (hostForce.empty()) hostForce.assign(3 * nodes, 0.0);
    if (hostMass.empty()) hostMass.assign(nodes, 1.0);
    nodeForce.assign(3 * nodes, -7.0);
    nodeMass.assign(nodes, 0.0);

    surface.numPolygons = static_cast<int32_t>(p);
    surface.numFaces = static_cast<int32_t>(f);
    surface.numNodes = static_cast<int32_t>(nodes);
    surface.polygons = d(polygons);
    surface.normalArea = d(normalArea);
    surface.curvature = d(curvature);
    surface.spheres = d(spheres);
    surface.coord = d(coord);
    surface.previousCoord = d(coord);
    surface.faceNodes = d(faceNodes);
    surface.polygonNodeStart = d(nodeStartOfPolygon);
    surface.polygonFace = d(face);
    surface.polygonFaceType = d(polygonType);
    surface.parloc = d(parloc);
    surface.faceType = d(faceType);
    surface.faceNodeStart = d(faceStart);
    surface.hashKey = d(hashKey);
    surface.hashIndex = d(hashIndex);
    surface.cellStart = d(cellStart);
    surface.cellEnd = d(cellEnd);
    group = ContactCollisionParam{};
    group.boxWidth = boxWidth;
    group.first = 0;
    group.count = static_cast<int32_t>(p);
    group.index = d(table);
    group.spheres = d(spheres);
    group.active = d(flags);

    ParticlesInitParam init{};
    init.domainLevel = width;
    init.numPolygons = static_cast<int32_t>(p);
    init.numFaces = static_cast<int32_t>(f);
    init.numNodes = static_cast<int32_t>(nodes);
    float pair[2] = {123.0f, -modulus};
    init.pairReals = pair;
    module = std::make_unique<ParticlesContact>(init, box, counts, 0, 0, "");
    module->allocateMemory();
    uint32_t* k2[2] = {d(keys[0]), d(keys[1])};
    uint32_t* v2[2] = {d(values[0]), d(values[1])};
    record();
    d.up();
    module->buildNodeSlots(surface, k2, v2, d(nodeStart), d(nodeEnd), d(slotMap));
    d.down();
  }

  ParticlesPSCollisionParam record() {
    ParticlesPSCollisionParam r{};
    r.hostNodeForce = hostForce.data();
    r.hostNodeMass = hostMass.data();
    r.hostRadius = hostRadius.data();
    r.candidates = d(candidates);
    r.counts = d(countArray);
    r.state = d(state);
    r.reflected = d(reflected);
    r.slotKey = d(slotKey);
    r.slotIndex = d(slotIndex);
    r.slotForce = d(slotForce);
    r.force = d(force);
    r.velocity = d(velocity);
    r.position = d(position);
    r.previous = d(previous);
    r.unread = d(unread);
    r.overlap = d(overlap);
    r.timeStep = d(timeStep);
    r.radius = d(radius);
    r.facePosition = d(facePosition);
    for (int k = 0; k < 4; ++k) r.momentum[k] = d(momentum[k]);
    r.faceOverlap = d(faceOverlap);
    r.nodeStart = d(nodeStart);
    r.nodeEnd = d(nodeEnd);
    r.slotMap = d(slotMap);
    r.nodeSlotForce = d(nodeSlotForce);
    r.nodeForce = d(nodeForce);
    r.nodeMass = d(nodeMass);
    r.dt = dt;
    r.time = 0.5;
    r.numRadii = static_cast<int32_t>(counts[2] + counts[3]);
    r.numParticles = static_cast<int32_t>(n());
    return r;
  }

  ParticlesStartIndex start() const {
    return ParticlesStartIndex{0, counts[0], counts[0] + counts[1],
                               counts[0] + counts[1] + counts[2]};
  }

  int search() {
    const ParticlesPSCollisionParam r = record();
    d.up();
    const int found = module->searchGroups({group}, surface, r, start());
    d.down();
    return found;
  }

  // Used slots of particle i.
  int contacts(uint64_t i) const {
    int c = 0;
    for (int s = 0; s < 4; ++s) {
      const float4 f = slotForce[s * n() + i];
      if (f.x != 0.0f || f.y != 0.0f || f.z != 0.0f) ++c;
    }
    return c;
  }

  double nodeSum(int component) const {
    double s = 0.0;
    for (size_t k = 0; k < coord.size(); ++k) s += nodeForce[3 * k + component];
    return s;
  }
};

// A plate in z = 0 with normal +z: two triangles over [-1, 1]^2.
void plate(Scene& s) {
  const int a = s.node(-1, -1, 0), b = s.node(1, -1, 0), c = s.node(1, 1, 0), d = s.node(-1, 1, 0);
  // Normal (A - B) x (A - C) points up.
  s.triangle(a, b, c);
  s.triangle(a, c, d);
}

TEST_F(ParticlesContactTest, InactiveParticleGetsNoCandidateAndNoStep) {
  Scene s;
  plate(s);
  s.particle(2, {0.3f, -0.2f, 0.05f}, 0.1f, {0, 0, -1}, 1.0f, {0.3f, -0.2f, 0.05f});
  s.particle(2, {-0.3f, 0.5f, 0.05f}, 0.1f, {0, 0, -1}, 1.0f, {-0.3f, 0.5f, 0.05f});
  s.prepare();
  s.state[1] = 1;
  s.countArray[1] = 5;
  EXPECT_EQ(s.search(), 2);  // both triangles reach particle 0
  EXPECT_EQ(s.countArray[1], 0u);
  EXPECT_EQ(s.timeStep[1], 1e20f);
  EXPECT_EQ(s.force[1].z, 0.0f);
  EXPECT_GT(s.force[0].z, 0.0f);
  EXPECT_LT(s.timeStep[0], 1e20f);
}

struct GasCase {
  const char* name;
  float3 x;  // position after the step (below the plate)
  float3 v;
  bool reflected;
};

TEST_F(ParticlesContactTest, GasParticleIsReflectedOnlyAfterARecentCrossingInside) {
  const float dt = 1e-3f;
  const GasCase cases[] = {
      {"inside", {0.2f, 0.1f, -0.001f}, {0, 0, -10}, true},
      {"oblique inside", {0.2f, 0.1f, -0.002f}, {3, 0, -10}, true},
      // Crossing 0.05 outside the triangle edge in barycentric terms.
      {"outside", {1.05f, 0.0f, -0.001f}, {0, 0, -10}, false},
      // Within the 0.01 tolerance.
      {"edge tolerance", {1.005f, 0.0f, -0.001f}, {0, 0, -10}, true},
      // Crossed 2.5 dt ago.
      {"long ago", {0.2f, 0.1f, -0.025f}, {0, 0, -10}, false},
      // Moving away from the plate.
      {"leaving", {0.2f, 0.1f, -0.001f}, {0, 0, 10}, false},
  };
  for (const GasCase& c : cases) {
    Scene s;
    s.dt = dt;
    plate(s);
    const float m = 2.0f;
    const float3 before = c.x - dt * c.v;
    s.particle(0, c.x, 0.1f, c.v, m, before);
    s.prepare();
    const int found = s.search();
    EXPECT_EQ(s.reflected[0], c.reflected ? 1u : 0u) << c.name;
    EXPECT_EQ(s.timeStep[0], 1e20f) << c.name;
    if (c.reflected) {
      EXPECT_FLOAT_EQ(s.velocity[0].z, -c.v.z) << c.name;
      EXPECT_FLOAT_EQ(s.velocity[0].x, c.v.x) << c.name;
      EXPECT_FLOAT_EQ(s.position[0].z, 0.0f) << c.name;
      // The plate receives 2 m v_n over the step.
      const double impulse = s.nodeSum(2) * dt;
      EXPECT_NEAR(impulse, 2.0 * m * c.v.z, 1e-5 * std::fabs(2.0 * m * c.v.z)) << c.name;
      EXPECT_NEAR(s.momentum[0][0].z + s.momentum[0][1].z, 2.0 * m * c.v.z, 1e-4) << c.name;
    } else {
      EXPECT_FLOAT_EQ(s.velocity[0].z, c.v.z) << c.name;
      if (found > 0) EXPECT_DOUBLE_EQ(s.nodeSum(2), 0.0) << c.name;
    }
  }
}

TEST_F(ParticlesContactTest, DeepFirstContactShrinksTheContactRadius) {
  struct Case {
    int kind;
    float radius;  // particle radius; SPH particles use half of it
    float keep;    // the share of the overlap that remains
  };
  const Case cases[] = {{2, 0.1f, 0.001f}, {3, 0.2f, 0.001f}};
  for (const Case& c : cases) {
    Scene s;
    plate(s);
    const float r = c.kind == 3 ? 0.5f * c.radius : c.radius;
    // Found 0.8 r inside: the centre 0.2 r above the plate.
    s.particle(c.kind, {0.3f, -0.2f, 0.2f * r}, c.radius, {0, 0, 0}, 1.0f,
               {0.3f, -0.2f, 0.2f * r});
    s.prepare();
    ASSERT_GT(s.search(), 0) << c.kind;
    const float overlap = 0.8f * r;
    EXPECT_NEAR(s.overlap[0], c.keep * overlap, 1e-4f * overlap) << c.kind;
    EXPECT_NEAR(s.hostRadius[0], r - (1.0f - c.keep) * overlap, 1e-5f * r) << c.kind;
    const float k = 0.25f * s.modulus * r * r;
    EXPECT_NEAR(s.force[0].z, k * c.keep * overlap, 1e-3f * k * c.keep * overlap) << c.kind;
    EXPECT_EQ(s.contacts(0), 1) << c.kind;
    // Nodal reaction equals the particle force.
    EXPECT_NEAR(s.nodeSum(2), -s.force[0].z, 1e-6 * k) << c.kind;
    EXPECT_LT(s.timeStep[0], 1e20f);
  }
}

TEST_F(ParticlesContactTest, CoplanarPolygonsGiveOneContact) {
  Scene s;
  plate(s);
  // Over the shared diagonal: both triangles reach the particle.
  s.particle(2, {0.0f, 0.0f, 0.05f}, 0.1f, {0, 0, 0}, 1.0f, {0.0f, 0.0f, 0.05f});
  s.prepare();
  EXPECT_EQ(s.search(), 2);
  EXPECT_EQ(s.contacts(0), 1);
  const float k = 0.25f * s.modulus * 0.1f * 0.1f;
  const float depth = 0.05f * 0.001f;  // after the first-contact shrink
  EXPECT_NEAR(s.force[0].z, k * depth, 1e-3f * k * depth);
  EXPECT_NEAR(s.nodeSum(2), -s.force[0].z, 1e-9);
}

TEST_F(ParticlesContactTest, SharedNodesSumEveryFaceAndOthersKeepTheirForce) {
  Scene s;
  const int a = s.node(-1, -1, 0), b = s.node(1, -1, 0), c = s.node(1, 1, 0), d = s.node(-1, 1, 0);
  const int e = s.node(5, 5, 0), f = s.node(6, 5, 0), g = s.node(5, 6, 0);
  s.triangle(a, b, c);
  s.triangle(a, c, d);
  s.triangle(e, f, g);  // far away: never touched
  s.box[3] = s.box[4] = 7.0f;
  s.particle(2, {0.5f, -0.5f, 0.05f}, 0.1f, {0, 0, 0}, 1.0f, {0.5f, -0.5f, 0.05f});
  s.particle(2, {-0.5f, 0.5f, 0.03f}, 0.1f, {0, 0, 0}, 1.0f, {-0.5f, 0.5f, 0.03f});
  s.hostForce.assign(3 * 7, 0.0);
  for (size_t k = 0; k < s.hostForce.size(); ++k) s.hostForce[k] = 0.25 * static_cast<double>(k);
  s.prepare();
  ASSERT_GT(s.search(), 0);
  const double f0 = s.force[0].z, f1 = s.force[1].z;
  ASSERT_GT(f0, 0.0);
  ASSERT_GT(f1, 0.0);
  const auto z = [&s](int node) { return s.nodeForce[3 * node + 2] - s.hostForce[3 * node + 2]; };
  // a and c lie on both faces, b only on the first, d only on the second.
  EXPECT_NEAR(z(a), -(f0 + f1) / 3.0, 1e-6 * (f0 + f1));
  EXPECT_NEAR(z(c), -(f0 + f1) / 3.0, 1e-6 * (f0 + f1));
  EXPECT_NEAR(z(b), -f0 / 3.0, 1e-6 * f0);
  EXPECT_NEAR(z(d), -f1 / 3.0, 1e-6 * f1);
  for (int node : {e, f, g})
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(s.nodeForce[3 * node + k], s.hostForce[3 * node + k]) << node;
}

// One four-node face split into two polygons: a quarter of the face force
// on each node, the surface mass a quarter of the four nodal masses.
TEST_F(ParticlesContactTest, FourNodeFaceSpreadsQuartersAndUsesItsNodalMasses) {
  Scene s;
  s.quadFaces = true;
  plate(s);
  s.hostMass = {0.4, 0.8, 1.2, 1.6};  // surface mass 1.0
  const float r = 0.1f;
  s.particle(2, {0.3f, -0.2f, 0.5f * r}, r, {0, 0, 0}, 2.0f, {0.3f, -0.2f, 0.5f * r});
  s.prepare();
  ASSERT_GT(s.search(), 0);
  const double f = s.force[0].z;
  ASSERT_GT(f, 0.0);
  EXPECT_EQ(s.contacts(0), 1);
  for (int node = 0; node < 4; ++node)
    EXPECT_NEAR(s.nodeForce[3 * node + 2], -0.25 * f, 1e-6 * f) << node;
  EXPECT_NEAR(s.momentum[2][0].z, -f * s.dt, 1e-6 * f * s.dt);
  // m_eff = min(2, 1) with the contact radius of the contact; the second
  // polygon of the face shrinks the radius once more (by a thousandth)
  // before its parallel force is dropped.
  const float rc = s.hostRadius[0];
  EXPECT_NEAR(s.timeStep[0], 0.5f * std::sqrt(1.0f / (s.modulus * 3.14159265f * rc * rc)),
              2e-3f * s.timeStep[0]);
}

TEST(ParticlesContactFaces, NodalWeightsPassTheWholeFaceForceAndSurfaceMassesByType) {
  // Every face type hands its nodes exactly the face's force (weights sum
  // to 1); the surface mass with nodal masses m_k = k, contact radius 1 and
  // polygon area 4 pi (share 1/4) for the types that scale with it.
  struct Case {
    int32_t type, nodes;
    double mass;
  };
  const std::vector<Case> cases = {
      {1, 3, 0.25},
      {2, 4, 0.25 * (1 + 2 + 3 + 4)},
      {3, 6, (4 + 5 + 6) / 3.0},
      {4, 9, 36.0 * 9 * 0.25},
      {5, 10, (1 + 2 + 3) / 30.0 + 0.075 * (4 + 5 + 6 + 7 + 8 + 9) + 0.45 * 10},
      {6, 16, 36.0 * 16 * 0.25},
      {7, 0, 0.0},
  };
  std::vector<int32_t> faceNodes(16);
  std::vector<double> nodeMass(17);
  for (int k = 0; k < 16; ++k) faceNodes[k] = k + 1;
  for (int k = 0; k < 17; ++k) nodeMass[k] = k;
  for (const Case& c : cases) {
    EXPECT_EQ(particles_contact::face_node_count(c.type), c.nodes) << c.type;
    double sum = 0.0;
    for (int k = 0; k < c.nodes; ++k) sum += particles_contact::node_weight(c.type, k);
    if (c.nodes > 0) EXPECT_NEAR(sum, 1.0, 1e-6) << c.type;
    const int32_t start = 0, faceType = c.type - 1;
    FineSearchPolygonsArrays g{};
    g.faceNodes = faceNodes.data();
    g.polygonNodeStart = &start;
    g.polygonFaceType = &faceType;
    g.nodeMass = nodeMass.data();
    EXPECT_NEAR(particles_contact::surface_mass(g, 0, 1.0f, 4.0f * 3.14159265f), c.mass,
                1e-5 * std::max(1.0, c.mass))
        << c.type;
  }
}

TEST_F(ParticlesContactTest, DegeneratePolygonGivesNoContact) {
  Scene s;
  const int a = s.node(-1, 0, 0), b = s.node(0, 0, 0), c = s.node(1, 0, 0);
  s.triangle(a, b, c);
  s.particle(0, {0.0f, 0.0f, -0.001f}, 0.1f, {0, 0, -10}, 1.0f, {0.0f, 0.0f, 0.009f});
  s.particle(2, {0.2f, 0.0f, 0.02f}, 0.1f, {0, 0, 0}, 1.0f, {0.2f, 0.0f, 0.02f});
  s.prepare();
  EXPECT_EQ(s.search(), 0);
  EXPECT_EQ(s.reflected[0], 0u);
  EXPECT_EQ(s.velocity[0].z, -10.0f);
  EXPECT_EQ(s.force[1].z, 0.0f);
  EXPECT_EQ(s.contacts(1), 0);
  // Nothing after the broad phase ran: the device nodal forces are untouched.
  EXPECT_DOUBLE_EQ(s.nodeSum(2), -7.0 * 3);
}

TEST_F(ParticlesContactTest, SearchesWithoutCandidatesLeaveNoStaleCopies) {
  Scene s;
  plate(s);
  s.particle(2, {0.3f, -0.2f, 1.5f}, 0.1f, {0, 0, 0}, 1.0f, {0.3f, -0.2f, 1.5f});
  s.prepare();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s.search(), 0);
  // One group starts one of the two copies of its own search.
  EXPECT_EQ(s.module->pendingCopies(), 1u);
  s.position[0].z = s.previous[0].z = 0.05f;
  s.hostForce.assign(3 * 4, 1.0);
  EXPECT_GT(s.search(), 0);
  EXPECT_EQ(s.module->pendingCopies(), 0u);
  // The nodal forces on the device start from the current host values.
  EXPECT_NEAR(s.nodeSum(2), 4.0 - s.force[0].z, 1e-6);
}

TEST_F(ParticlesContactTest, ListWidthAndModulusFromTheRecord) {
  Scene s;
  plate(s);
  s.width = 1;
  s.particle(2, {0.0f, 0.0f, 0.05f}, 0.1f, {0, 0, 0}, 1.0f, {0.0f, 0.0f, 0.05f});
  s.prepare();
  EXPECT_EQ(s.module->listWidth(), 1);
  EXPECT_FLOAT_EQ(s.module->penaltyModulus(), s.modulus);
  EXPECT_EQ(s.module->cellLimit(), 20u);
  // Two polygons reach the particle; the list keeps the first.
  EXPECT_EQ(s.search(), 1);
}

// Known answers of the penalty law driven step by step on the arrays: a soil
// particle resting on a fixed plate under gravity loads the plate nodes
// with m g once its motion has died out.
TEST_F(ParticlesContactTest, RestingSoilParticleLoadsThePlateWithItsWeight) {
  Scene s;
  plate(s);
  s.dt = 1e-4f;
  const float m = 1.0f, r = 0.1f, g = 9.81f;
  s.particle(2, {0.3f, -0.2f, r}, r, {0, 0, 0}, m, {0.3f, -0.2f, r});
  s.prepare();
  double load = 0.0;
  int counted = 0;
  const int steps = 6000;
  for (int k = 0; k < steps; ++k) {
    s.force.assign(1, float4{});
    s.search();
    float4& x = s.position[0];
    float4& v = s.velocity[0];
    s.previous[0] = x;
    v.z += s.dt * (s.force[0].z / m - g);
    x.z += s.dt * v.z;
    if (k >= steps - 1000) {
      load += s.nodeSum(2);
      ++counted;
    }
  }
  EXPECT_NEAR(load / counted, -m * g, 0.01 * m * g);
}

// A cloud of soil particles over a plate of several faces: every force on a
// particle returns as the opposite reaction on the nodes (momentum of
// particles and structure together unchanged), and the search gives the
// same bits with 1 and 4 threads.
TEST_F(ParticlesContactTest, SoilCloudConservesMomentumAndIsThreadIndependent) {
  const auto run = [](int threads) {
    return withThreads(threads, [] {
      Scene s;
      const int nx = 6;
      std::vector<int> id;
      for (int j = 0; j <= nx; ++j)
        for (int i = 0; i <= nx; ++i)
          id.push_back(s.node(-1.5f + 0.5f * i, -1.5f + 0.5f * j, 0.02f * ((i + j) % 3)));
      for (int j = 0; j < nx; ++j)
        for (int i = 0; i < nx; ++i) {
          const int a = id[j * (nx + 1) + i], b = id[j * (nx + 1) + i + 1];
          const int c = id[(j + 1) * (nx + 1) + i + 1], d = id[(j + 1) * (nx + 1) + i];
          s.triangle(a, b, c);
          s.triangle(a, c, d);
        }
      for (int k = 0; k < 40; ++k) {
        const float x = -1.2f + 0.06f * k, y = 1.1f - 0.055f * k;
        const float z = 0.05f + 0.01f * (k % 5);
        s.particle(2, {x, y, z}, 0.1f, {0.1f * (k % 3), 0.0f, -1.0f - 0.1f * k}, 1.0f + 0.1f * k,
                   {x, y, z + 0.001f});
      }
      s.prepare();
      std::vector<double> out;
      for (int step = 0; step < 3; ++step) {
        s.force.assign(s.n(), float4{});
        s.search();
        double particles = 0.0;
        for (const float4& f : s.force) particles += f.z;
        EXPECT_GT(particles, 0.0);
        EXPECT_NEAR(s.nodeSum(2), -particles, 1e-4 * particles);
        for (uint64_t i = 0; i < s.n(); ++i) {
          s.previous[i] = s.position[i];
          s.position[i].z -= 0.002f;
          out.push_back(s.force[i].z);
          out.push_back(s.hostRadius[i]);
          out.push_back(s.timeStep[i]);
        }
        for (double v : s.nodeForce) out.push_back(v);
      }
      return out;
    });
  };
  const std::vector<double> one = run(1), four = run(4);
  ASSERT_EQ(one.size(), four.size());
  for (size_t k = 0; k < one.size(); ++k) ASSERT_EQ(one[k], four[k]) << k;
}

}  // namespace

#endif
