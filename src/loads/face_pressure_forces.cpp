// Nodal forces of a pressure given per face, through the face-load body.
#include "loads/face_pressure_forces.h"

#include "database.h"
#include "globals.h"
#include "loads/face_loads.h"

void add_face_pressure_forces(int32_t f, int32_t ext, double p, double a, double* eforce,
                              float* load_column) {
  FaceLoadArrays arrays;
  arrays.face1 = db_view(slot::ip_face_1).data();
  arrays.face4 = db_view(slot::ip_face_4).data();
  arrays.face5 = db_view(slot::ip_face_5).data();
  const double* coord = db_view(slot::ip_node_coord).data();
  const FaceRules& rules = face_rules();
  FaceNodeList fn;
  face_node_list(rules, arrays, f, fn);
  // Type 0 leaves before the rule table is indexed by type, and the face adds nothing.
  if (fn.type == 0) return;
  FaceGather g;
  // Node numbers start at 1 and coordinates come in threes, so node 5 is read from offset 12.
  for (int m = 0; m < fn.count; ++m)
    for (int e = 0; e < 3; ++e) g.x[m][e] = coord[3LL * (fn.node[m] - 1) + e];
  FaceLoadInput in{};
  in.ext = ext;
  in.s = 1.0;
  in.p = p;
  in.area = a;
  FaceCurveValue field;
  double force[kFaceRuleMaxNodes][3], weight[kFaceRuleMaxNodes];
  face_integrate_nodes(rules.type[fn.type], fn.count, g, in, field, force, weight);
  for (int m = 0; m < fn.count; ++m) {
    const int64_t node = fn.node[m] - 1;
    for (int e = 0; e < 3; ++e) eforce[3 * node + e] += force[m][e];
    // The share is subtracted, so a weight of 2.5 lowers the node's entry by 2.5.
    if (load_column != nullptr)
      load_column[node] = static_cast<float>(load_column[node] - weight[m]);
  }
}

float* load_pressure_column() {
  // The cast comes before the product to keep it in 64 bits. With 3 contacts and 1000 nodes the
  // column starts at 3000, and the array must hold 4000 entries.
  const int64_t n = ig(kNodeCount), column = static_cast<int64_t>(ig(kContactCount)) * n;
  auto view = db_view(slot::ip_cont_pressure);
  return view.size() >= column + n ? view.data() + column : nullptr;
}
