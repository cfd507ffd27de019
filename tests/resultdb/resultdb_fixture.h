// A small model database built by hand for the record writers: materials,
// parts, nodes and the arrays of element classes, with the history layout
// of the material types used, and a writer whose file the test reads back.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "globals.h"
#include "material_layout.h"
#include "output/resultdb/zek_writer.h"
#include "support/scratch_run.h"
#include "zek_test_reader.h"

class ResultDbTest : public ::testing::Test {
 protected:
  struct Material {
    int32_t type;
    int32_t damageModel = 0;
  };
  struct Part {
    int32_t id;
    int32_t material;  // 1-based
  };

  void SetUp() override {
    folder_ = make_test_folder("zekdb");
    start_scratch_run(folder_, 1000);
    std::copy(std::begin(number_of_state_variables_), std::end(number_of_state_variables_),
              saved_layout_.begin());
    threads_ = omp_get_max_threads();
  }
  void TearDown() override {
    std::copy(saved_layout_.begin(), saved_layout_.end(), std::begin(number_of_state_variables_));
    omp_set_num_threads(threads_);
    end_scratch_run(folder_);
  }

  template <class Slot, class T>
  static void put(Slot k, const std::vector<T>& values) {
    const int64_t have = db_view(k).size();
    const int64_t n = static_cast<int64_t>(values.size());
    if (have < n) db_expand(k, n - have);
    for (int64_t i = 0; i < n; ++i) db_at(k, i + 1) = values[static_cast<size_t>(i)];
  }

  // History variables per point of a material type.
  static void layout(int32_t type, int32_t perPoint) {
    number_of_state_variables_[type - 1] = perPoint;
  }

  void materials(const std::vector<Material>& list) {
    std::vector<int32_t> types;
    std::vector<double> parm(200 * list.size(), 0.0);
    for (size_t m = 0; m < list.size(); ++m) {
      types.push_back(list[m].type);
      parm[200 * m + 79] = list[m].damageModel;
    }
    put(slot::ip_mat_type, types);
    put(slot::ip_mat_parm, parm);
    ig(kMaterialCount) = static_cast<int32_t>(list.size());
  }
  void parts(const std::vector<Part>& list) {
    std::vector<int32_t> ids, mats;
    for (const Part& p : list) {
      ids.push_back(p.id);
      mats.push_back(p.material);
    }
    put(slot::ip_part_i2u, ids);
    put(slot::ip_part_matid, mats);
    ig(kPartCount) = static_cast<int32_t>(list.size());
  }
  // Nodes with user IDs 100 + index.
  void nodes(int32_t n) {
    std::vector<int32_t> ids;
    for (int32_t i = 1; i <= n; ++i) ids.push_back(100 + i);
    put(slot::ip_node_i2u, ids);
    ig(kNodeCount) = n;
  }

  // Elements of solid class c (accessor code) with the given 1-based parts
  // and failure flags: user IDs 1000 + index, connectivity cycling through
  // the nodes, identity rotations, zero tensors, mass 2 e and volume e per
  // element (spread over its points), history sized from each part's type.
  void solids(int32_t c, const std::vector<int32_t>& partOf, const std::vector<int32_t>& fail) {
    const ClassArrays& s = class_arrays(c);
    const int32_t ne = static_cast<int32_t>(partOf.size());
    const int32_t np = kClassPoints[c], nn = kClassNodes[c];
    std::vector<int32_t> ids, conn, lochis;
    std::vector<double> rmat, zeros6(6LL * np * ne, 0.0), mass, volume;
    int64_t next = 1;
    for (int32_t e = 0; e < ne; ++e) {
      ids.push_back(1000 + e + 1);
      for (int32_t k = 0; k < nn; ++k)
        conn.push_back(1 + (e * nn + k) % std::max(1, ig(kNodeCount)));
      lochis.push_back(static_cast<int32_t>(next));
      const int32_t mat = db_at(slot::ip_part_matid, partOf[static_cast<size_t>(e)]);
      const int32_t type = db_at(slot::ip_mat_type, mat);
      next += static_cast<int64_t>(np) * number_of_state_variables_[type - 1];
      for (int32_t p = 0; p < np; ++p) {
        for (int k = 0; k < 9; ++k) rmat.push_back(k % 4 == 0 ? 1.0 : 0.0);
        volume.push_back((e + 1.0) / np);
      }
      mass.push_back(2.0 * (e + 1));
    }
    put(s.i2u, ids);
    put(s.node, conn);
    put(s.pid, partOf);
    put(s.fail, fail);
    put(s.lochis, lochis);
    put(s.history, std::vector<double>(static_cast<size_t>(std::max<int64_t>(next - 1, 1)), 0.0));
    put(s.rmat, rmat);
    put(s.strain, zeros6);
    put(s.stress, zeros6);
    put(kDeps[c], zeros6);
    put(s.mass, mass);
    put(s.volume, volume);
    ig(kSolidCountFirst + c - 1) = ne;
  }

  // History variable (0-based offset o) of point j (0-based) of element e (1-based).
  static double& history(int32_t c, int32_t e, int32_t j, int32_t o) {
    const ClassArrays& s = class_arrays(c);
    const int32_t mat = db_at(slot::ip_part_matid, db_at(s.pid, e));
    const int32_t h = number_of_state_variables_[db_at(slot::ip_mat_type, mat) - 1];
    return db_at(s.history, db_at(s.lochis, e) + o + int64_t{j} * h);
  }
  // Component k of the six values of point j of element e.
  static double& tensor(slot::R k0, int32_t c, int32_t e, int32_t j, int k) {
    return db_at(k0, 6LL * (j + int64_t{kClassPoints[c]} * (e - 1)) + k + 1);
  }
  static double& rotation(int32_t c, int32_t e, int32_t j, int k) {
    return db_at(class_arrays(c).rmat, 9LL * (j + int64_t{kClassPoints[c]} * (e - 1)) + k + 1);
  }

  // The frame context of a class as the records use it.
  static FrameInfo frame_info(int32_t elementType, int32_t slots = -1) {
    const ElementClassInfo* c = element_class_info(elementType);
    FrameInfo f;
    f.frame = 1;
    f.partCount = ig(kPartCount);
    f.slotCount = slots < 0 ? ig(kPartCount) : slots;
    f.elementCount = ig(kSolidCountFirst + c->classCode - 1);
    const int32_t code = c->classCode;
    int32_t active = 0;
    for (int32_t e = 1; e <= f.elementCount; ++e)
      active += db_at(class_arrays(code).fail, e) == 0 ? 1 : 0;
    f.activeCount = active;
    f.pointCount = c->points;
    f.reducedPointCount = c->reducedPoints;
    f.nodesPerElement = c->nodes;
    f.elementType = elementType;
    f.timeStep = 1.0f;
    return f;
  }

  // Writes records through a fresh writer with the given flags and reads
  // the frame file back.
  template <class Body>
  zek_test::File records(int32_t flags, Body body) {
    const std::string path = (folder_ / "frame.zek").string();
    {
      ZekWriter w(kFormatVersion, flags, 0, &names_);
      w.openFile(path.c_str(), false);
      body(w);
      w.closeFile();
    }
    return zek_test::parse(zek_test::read_file(path), false, (flags & 1) != 0);
  }

  static constexpr slot::R kDeps[10] = {slot::ip_tetl_deps, slot::ip_tetl_deps, slot::ip_hexl_deps,
                                        slot::ip_tetq_deps, slot::ip_hexq_deps, slot::ip_tetc_deps,
                                        slot::ip_hexc_deps, slot::ip_pril_deps, slot::ip_priq_deps,
                                        slot::ip_pric_deps};

  std::filesystem::path folder_;
  ZekAttributeNames names_;
  std::array<int32_t, kMaterialTypeSlots> saved_layout_{};
  int threads_ = 1;
};

// The float values of a scalar record (after its 56 head bytes).
inline std::vector<float> scalar_values(const zek_test::Record& r) {
  std::vector<float> v;
  for (size_t at = 56; at + 4 <= r.bytes.size(); at += 4)
    v.push_back(zek_test::f32(r.bytes.data() + at));
  return v;
}
// The groups of a tensor record (after its 56 head bytes).
inline std::vector<std::array<float, 6>> tensor_groups(const zek_test::Record& r) {
  std::vector<std::array<float, 6>> g;
  for (size_t at = 56; at + 24 <= r.bytes.size(); at += 24) {
    std::array<float, 6> x{};
    for (int k = 0; k < 6; ++k) x[k] = zek_test::f32(r.bytes.data() + at + 4 * k);
    g.push_back(x);
  }
  return g;
}
// The entry of a list with the given attribute (nullptr when absent).
inline const MinMax* find_entry(const std::vector<MinMax>& list, int32_t attribute,
                                const std::string& name = "") {
  for (const MinMax& m : list)
    if (m.attribute == attribute && (name.empty() || name == m.name)) return &m;
  return nullptr;
}
