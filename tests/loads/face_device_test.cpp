// The face-load body launched as a kernel on the host device gives the CPU
// path's results bit for bit: pressure and shear records on linear and
// quadratic faces, faces stored either way round, inactive records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "device/device_test_support.h"
#include "face_model.h"
#include "loads/kernels/face_load_kernels.h"

namespace {

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Copies the whole array out of the store; element 1 of db_at becomes element 0 of the vector.
template <class T>
std::vector<T> copy_of(slot::I s) {
  auto v = db_view(s);
  return std::vector<T>(v.data(), v.data() + v.size());
}

// The fixture derives from the face model and not from HostDeviceTest, so it resets the host
// device itself, after the model's set-up and again before its tear-down.
class FaceDevice : public FaceModel {
 protected:
  void SetUp() override {
    FaceModel::SetUp();
    hostdev::reset_all(1);
  }
  void TearDown() override {
    hostdev::reset_all(1);
    FaceModel::TearDown();
  }
};

TEST_F(FaceDevice, BodyMatchesTheCpuPathBitForBit) {
  build(hexl_block_deck(4));
  // Moving the nodes after the build makes the current coordinates differ from the initial ones,
  // which build() copied earlier.
  for (int32_t k = 1; k <= ig(kNodeCount); ++k)
    for (int d = 0; d < 3; ++d) {
      x(k, d) += 0.05 * std::sin(2.3 * k + d);
      v(k, d) = std::cos(0.7 * k + 2 * d);
    }
  const std::vector<int32_t> faces = exterior_faces();
  // Records cycle through kinds and start times independently. Record 1 is shear and starts at 0,
  // record 7 is shear but starts at 1.0, after the time 0.5 set below, and record 0 is a pressure
  // that starts equally late.
  for (size_t k = 0; k < faces.size(); ++k)
    add({.face = faces[k],
         .curve = 1,
         .kind = k % 3 == 1 ? -1 : 0,
         .start = k % 7 == 0 ? 1.0 : 0.0});
  // These markers change only after exterior_faces() has made its list, since that function drops
  // faces marked 0. Both records have kind 0 and start at 0, so the marker is what sets them
  // apart.
  db_at(slot::ip_face_ext, faces[5]) = -1;
  db_at(slot::ip_face_ext, faces[8]) = 0;
  rg(kCurrentTime) = 0.5;

  // The inputs the stage would give: per record a value and a flow.
  const int64_t records = ig(kFaceLoadCount);
  std::vector<double> value(records), flow(3 * records);
  // Running sum of node counts: record r owns slots start[r] up to but excluding start[r + 1].
  // Counts of 4 and 8 would give 0, 4, 12, and the extra last entry is the total.
  std::vector<int64_t> start(records + 1, 0);
  const FaceRules& rules = face_rules();
  // These pointers go straight into the store and count from zero, so its arrays must not be
  // resized while they are in use.
  FaceLoadArrays a;
  a.iface = db_view(slot::ip_load_iface).data();
  a.rface = db_view(slot::ip_load_rface).data();
  a.face1 = db_view(slot::ip_face_1).data();
  a.face4 = db_view(slot::ip_face_4).data();
  a.face5 = db_view(slot::ip_face_5).data();
  a.face_ext = db_view(slot::ip_face_ext).data();
  a.coord = db_view(slot::ip_node_coord).data();
  a.ini_coord = db_view(slot::ip_node_ini_coord).data();
  a.velo = db_view(slot::ip_node_velo).data();
  a.time = rg(kCurrentTime);
  for (int64_t r = 0; r < records; ++r) {
    value[r] = 1e5 * (1.0 + 0.1 * r);
    // Record 1 gets the flow (-0.2, 0.1, 0.4); the pattern repeats every four records.
    for (int d = 0; d < 3; ++d) flow[3 * r + d] = 0.3 * d - 0.2 * (r % 4);
    FaceNodeList fn;
    face_node_list(rules, a, a.iface[10 * r], fn);
    start[r + 1] = start[r] + fn.count;
  }
  const int64_t slots = start[records];
  // An entry the CPU body does not write keeps -1.0, a fill that the device arrays, created from a
  // size alone, are not given here.
  std::vector<double> force(3 * slots, -1.0), weight(slots, -1.0), pressure(records, -1.0),
      area(records, -1.0);
  a.value = value.data();
  a.flow = flow.data();
  a.slot_start = start.data();
  a.force = force.data();
  a.weight = weight.data();
  a.face_pressure = pressure.data();
  a.area = area.data();
  for (int64_t r = 0; r < records; ++r) {
    FaceCurveValue constant;
    face_load_record(rules, a, r, constant);
  }

  DeviceArray<int32_t> iface(copy_of<int32_t>(slot::ip_load_iface)),
      face1(copy_of<int32_t>(slot::ip_face_1)), face4(copy_of<int32_t>(slot::ip_face_4)),
      face5(copy_of<int32_t>(slot::ip_face_5)), ext(copy_of<int32_t>(slot::ip_face_ext));
  auto reals = [](slot::R s) {
    auto view = db_view(s);
    return std::vector<double>(view.data(), view.data() + view.size());
  };
  DeviceArray<double> rface(reals(slot::ip_load_rface)), coord(reals(slot::ip_node_coord)),
      ini(reals(slot::ip_node_ini_coord)), velo(reals(slot::ip_node_velo)), dvalue(value),
      dflow(flow), dforce(3 * slots), dweight(slots), dpressure(records), darea(records);
  DeviceArray<int64_t> dstart(start);
  // The kernel takes the rules by pointer, so they travel as an array of one.
  DeviceArray<FaceRules> drules(std::vector<FaceRules>{rules});
  // The copy brings the time along; each array pointer is then replaced. An output pointer left
  // out would still aim at the CPU results used as the reference.
  FaceLoadArrays d = a;
  d.iface = iface.get();
  d.rface = rface.get();
  d.face1 = face1.get();
  d.face4 = face4.get();
  d.face5 = face5.get();
  d.face_ext = ext.get();
  d.coord = coord.get();
  d.ini_coord = ini.get();
  d.velo = velo.get();
  d.value = dvalue.get();
  d.flow = dflow.get();
  d.slot_start = dstart.get();
  d.force = dforce.get();
  d.weight = dweight.get();
  d.face_pressure = dpressure.get();
  d.area = darea.get();
  face_load_kernels::launch_face_loads(records, drules.get(), d);
  // Wait for the kernel before any result is read.
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_TRUE(same_bits(dforce.read(), force));
  EXPECT_TRUE(same_bits(dweight.read(), weight));
  EXPECT_TRUE(same_bits(dpressure.read(), pressure));
  EXPECT_TRUE(same_bits(darea.read(), area));
  // Loads of each kind were computed.
  double shear = 0.0, normal = 0.0;
  // Equal arrays of zeros would also pass the comparisons above, so the weights are summed by
  // kind, as absolute values to keep opposite signs from cancelling.
  for (int64_t r = 0; r < records; ++r)
    for (int64_t s = start[r]; s < start[r + 1]; ++s)
      (a.iface[10 * r + 2] == -1 ? shear : normal) += std::fabs(weight[s]);
  EXPECT_GT(shear, 0.0);
  EXPECT_GT(normal, 0.0);
}

}  // namespace
