// First set-up pass of node splitting, on the raw node and element commands:
// every node shared by elements of splittable materials (failure type 2 or
// more) whose corners are joined through faces gets one copy per further
// element; the element commands are rewritten to use the copies, the copies
// are appended as node commands, and the split-node pointers, the nodes and
// owning elements of the records (as user IDs) and the split modes are
// written. Pass 1 counts, pass 2 writes; both make the same decisions.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model_tables.h"
#include "node_splitting.h"

namespace {

// One element command of a splittable part: where it is and its node IDs.
struct Candidate {
  int32_t position;
  int32_t cls;
  int32_t nodes[kMaxElementNodes];
};

struct Claim {
  int32_t count = 0;    // claims, then the split-node number
  int32_t first = 0;    // first claiming element, -1: must not split
  int32_t failure = 0;  // failure code of the first claimant's material
};

int32_t element_count(int32_t cls) {
  return keyword_command_count(kClassKeyword[cls]);
}

// Failure code of a material: its failure type, negated when cracks along
// material interfaces are not allowed.
int32_t failure_code(int32_t m) {
  const int32_t type = split::nearest(split::mat_parm(m, split::kParmFailureType));
  return split::nearest(split::mat_parm(m, split::kParmInterfaceCracks)) == 1 ? -type : type;
}

class Duplication {
 public:
  explicit Duplication(int32_t pass) : pass_(pass) {}

  // Returns the copies made; the split-node count goes to the global record.
  int32_t run() {
    ig(kSplitRecordCount) = 0;
    if (!find_splittable_parts()) return 0;
    highest_ = ig(kLargestNodeId);
    records_ = ig(kNodeCount);
    map_node_positions();
    read_elements();
    claims_.assign(static_cast<size_t>(highest_) + 1, Claim{});
    exclude_shared_nodes();
    fan_test();
    duplicate();
    number_split_nodes();
    if (pass_ == 2) write_records();
    ig(kSplitRecordCount) = split_nodes_;
    return copies_;
  }

 private:
  int32_t pass_;
  int32_t highest_ = 0;
  int32_t records_ = 0;  // node commands before this pass
  int32_t copies_ = 0;
  int32_t split_nodes_ = 0;
  std::vector<char> splittable_;  // by internal part index
  std::vector<Candidate> candidates_;
  std::vector<int32_t> node_position_;  // by user ID
  std::vector<Claim> claims_;           // by user ID

  bool splittable_part(int32_t p) const {
    return p > 0 && static_cast<size_t>(p) < splittable_.size() && splittable_[p] != 0;
  }

  bool find_splittable_parts() {
    const int32_t parts = ig(kPartCount);
    splittable_.assign(static_cast<size_t>(parts) + 1, 0);
    bool any = false;
    for (int32_t p = 1; p <= parts; ++p) {
      const int32_t m = db_at(slot::ip_part_matid, p);
      if (m < 1) continue;
      if (split::nearest(split::mat_parm(m, split::kParmFailureType)) > 1) {
        splittable_[p] = 1;
        any = true;
      }
    }
    return any;
  }

  // Reads every element command once. Node IDs are checked before any
  // per-ID table is touched: a candidate element naming 0, an ID above the
  // highest node ID or an ID without node command, or any element naming 0,
  // stops the run with message 107 for that element command and node field.
  void read_elements() {
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t n = element_count(cls), nodes = kClassNodes[cls];
      for (int32_t k = 1; k <= n; ++k) {
        int32_t id = 0, part_id = 0;
        int32_t ids[kMaxElementNodes] = {};
        get_element_keyword_data_(k, cls, id, part_id, std::span(ids, nodes));
        const bool candidate = splittable_part(part_u2i_(part_id, 0));
        for (int32_t j = 1; j <= nodes; ++j) {
          const int32_t node = ids[j - 1];
          if (node < 1 || (candidate && (node > highest_ || node_position_[node] == 0)))
            error1_(kClassKeyword[cls], k, 1, j + 2, kMsgBadElementConnectivity, 1, id, 0, 0);
        }
        if (!candidate) continue;
        Candidate c{k, cls, {}};
        for (int32_t j = 0; j < nodes; ++j) c.nodes[j] = ids[j];
        candidates_.push_back(c);
      }
    }
  }

  void map_node_positions() {
    node_position_.assign(static_cast<size_t>(highest_) + 1, 0);
    const slot::I ids = db_sub(slot::ip_ikey, kKeywordNode);
    for (int32_t k = 1; k <= records_; ++k) {
      const int32_t id = db_at(ids, k);
      if (id >= 1 && id <= highest_) node_position_[id] = k;
    }
  }

  // Nodes of elements without a splittable material never split.
  void exclude_shared_nodes() {
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t n = element_count(cls), nodes = kClassNodes[cls];
      for (int32_t k = 1; k <= n; ++k) {
        int32_t id = 0, part_id = 0;
        int32_t ids[kMaxElementNodes] = {};
        get_element_keyword_data_(k, cls, id, part_id, std::span(ids, nodes));
        if (splittable_part(part_u2i_(part_id, 0))) continue;
        for (int32_t j = 0; j < nodes; ++j)
          if (ids[j] <= highest_) claims_[ids[j]].first = -1;
      }
    }
  }

  // The candidate elements around each corner node must form one fan joined
  // through faces (two elements share a face when more than two of their
  // corner slots hold the same node); otherwise the node does not split.
  void fan_test() {
    std::vector<int32_t> start(static_cast<size_t>(highest_) + 2, 0);
    for (const Candidate& c : candidates_)
      for (int32_t j = 0; j < kClassCorners[c.cls]; ++j) ++start[c.nodes[j] + 1];
    for (int32_t i = 1; i <= highest_ + 1; ++i) start[i] += start[i - 1];
    std::vector<int32_t> incidence(static_cast<size_t>(start[highest_ + 1]));
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (size_t e = 0; e < candidates_.size(); ++e)
      for (int32_t j = 0; j < kClassCorners[candidates_[e].cls]; ++j)
        incidence[fill[candidates_[e].nodes[j]]++] = static_cast<int32_t>(e);
    std::vector<int32_t> fan, state, layer, next;
    for (int32_t id = 1; id <= highest_; ++id) {
      const int32_t n = start[id + 1] - start[id];
      if (claims_[id].first == -1 || n == 0) continue;
      fan.assign(incidence.begin() + start[id], incidence.begin() + start[id + 1]);
      state.assign(static_cast<size_t>(n), 0);
      state[0] = 1;
      layer.assign(1, 0);
      while (!layer.empty()) {
        next.clear();
        for (int32_t a : layer)
          for (int32_t b = 0; b < n; ++b) {
            if (state[b] != 0) continue;
            if (shared_corners(candidates_[fan[a]], candidates_[fan[b]]) > 2) {
              state[b] = 1;
              next.push_back(b);
            }
          }
        layer.swap(next);
      }
      for (int32_t b = 0; b < n; ++b)
        if (state[b] == 0) {
          claims_[id].first = -1;
          break;
        }
    }
  }

  static int32_t shared_corners(const Candidate& a, const Candidate& b) {
    int32_t same = 0;
    for (int32_t i = 0; i < kClassCorners[a.cls]; ++i)
      for (int32_t j = 0; j < kClassCorners[b.cls]; ++j)
        if (a.nodes[i] == b.nodes[j]) ++same;
    return same;
  }

  // The first claimant keeps the node; every further element gets a copy
  // with the next ID above the highest node ID, at the original's place and
  // with its boundary code.
  void duplicate() {
    const slot::I node_ids = db_sub(slot::ip_ikey, kKeywordNode);
    const slot::R node_reals = db_sub(slot::ip_rkey, kKeywordNode);
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls) {
      const int32_t n = element_count(cls), nodes = kClassNodes[cls];
      for (int32_t k = 1; k <= n; ++k) {
        int32_t id = 0, part_id = 0;
        int32_t ids[kMaxElementNodes] = {};
        get_element_keyword_data_(k, cls, id, part_id, std::span(ids, nodes));
        const int32_t part = part_u2i_(part_id, 0);
        if (part == 0) error1_(kClassKeyword[cls], k, 1, 2, kMsgInvalidPartId, 1, part_id, 0, 0);
        if (!splittable_part(part)) continue;
        const int32_t code = failure_code(db_at(slot::ip_part_matid, part));
        bool changed = false;
        const std::array<int32_t, kMaxElementNodes> given = std::to_array(ids);
        for (int32_t j = 0; j < nodes; ++j) {
          const int32_t i = ids[j];
          // A node the element names twice is one corner of it: the later
          // slot takes what the earlier one got, so a collapsed edge stays
          // collapsed for the connectivity checks of the build.
          const auto earlier = std::find(given.begin(), given.begin() + j, i);
          if (earlier != given.begin() + j) {
            ids[j] = ids[earlier - given.begin()];
            continue;
          }
          Claim& w = claims_[i];
          if (w.first == 0) {
            w = Claim{1, id, code};
            continue;
          }
          if (w.first < 0) continue;
          ++w.count;
          ++copies_;
          const int32_t copy_id = highest_ + copies_;
          ids[j] = copy_id;
          changed = true;
          if (pass_ != 2) continue;
          const int32_t p = node_position_[i];
          const int64_t q = int64_t{records_} + copies_;
          db_at(node_ids, q) = copy_id;
          for (int c = 1; c <= 3; ++c)
            db_at(node_reals, 5 * (q - 1) + c) = db_at(node_reals, 5LL * (p - 1) + c);
          db_at(node_reals, 5 * (q - 1) + 4) = static_cast<double>(
              static_cast<float>(split::nearest(db_at(node_reals, 5LL * (p - 1) + 4))));
          db_at(node_reals, 5 * (q - 1) + 5) = 0.0;
          // Work space by store position: word 2 the original's position,
          // word 3 the element that uses the node at that position.
          split::field(p, 2) = p;
          split::field(q, 2) = p;
          split::field(p, 3) = w.first;
          split::field(q, 3) = id;
        }
        if (pass_ == 2 && changed)
          set_element_keyword_data_(k, cls, id, part_id, std::span(ids, nodes));
      }
    }
  }

  void number_split_nodes() {
    for (int32_t id = 1; id <= highest_; ++id) {
      Claim& w = claims_[id];
      if (w.count <= 1) continue;
      ++split_nodes_;
      if (pass_ != 2) continue;
      split::ptr(split_nodes_) = w.count;
      w.count = split_nodes_;
    }
  }

  // Records in ascending store position: the original node first, then its
  // copies in creation order. The records overwrite the work space from the
  // front; fields 1 and 4 never hold a work word that is still to be read.
  void write_records() {
    const int32_t n = split_nodes_;
    split::ptr(n + 1) = 0;
    for (int32_t s = 2; s <= n + 1; ++s) split::ptr(s) += split::ptr(s - 1);
    const slot::I node_ids = db_sub(slot::ip_ikey, kKeywordNode);
    for (int64_t p = int64_t{records_} + copies_; p >= 1; --p) {
      const int32_t original = split::field(p, 2);
      if (original == 0) continue;
      const int32_t i = db_at(node_ids, original);
      const int32_t s = claims_[i].count;
      split::idata(s, split::kMode) = claims_[i].failure;
      const int32_t r = split::ptr(s)--;
      const int32_t element = split::field(p, 3);
      split::field(r, split::kNode) = db_at(node_ids, p);
      split::field(r, split::kElement) = element;
    }
    for (int32_t s = 1; s <= n + 1; ++s) split::ptr(s) += 1;
  }
};

}  // namespace

void init_node_splitting_1_(int32_t pass, int32_t& split_nodes, int32_t& copies) {
  Duplication d(pass);
  copies = d.run();
  split_nodes = ig(kSplitRecordCount);
}

void init_node_splitting_(int32_t pass, int32_t& split_nodes, int32_t& copies) {
  split_nodes = copies = 0;
  init_node_splitting_1_(pass, split_nodes, copies);
}
