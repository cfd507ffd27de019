// Node selection by logical expression: node groups of parts (P), part sets
// (PS) and geometries (G) combined with && and || (left to right, before
// + and -), + and -, and brackets.
#include <algorithm>
#include <array>
#include <vector>

#include "database.h"
#include "expressions.h"
#include "keyword_ids.h"
#include "messages.h"
#include "model_sets.h"
#include "model_tables.h"
#include "sets_internal.h"

using namespace sets_detail;

namespace {

// Operand tokens are first turned into node lists and recoded as kTokenList, with the list number
// in values. From then on a token is a list, an operator, a bracket or 0, and 0 marks a used token
// that later scans step over.
constexpr int32_t kTokenPart = 6, kTokenPartSet = 7, kTokenGeometry = 9;
constexpr int32_t kTokenAnd = 900, kTokenOr = 901, kTokenPlus = 100, kTokenMinus = 101;
constexpr int32_t kTokenOpen = 1000, kTokenClose = 1001, kTokenList = 12;
constexpr int kMaxTokens = 100;
constexpr int kTextWidth = 80;

// Node lists of the work area: each a run of node indices in increasing
// order; at most 4 x nodes entries are held at once.
class ListStore {
 public:
  // The limit is a count of entries, not of lists. Only the operand phase can reach it: a combined
  // list is added after its sources are removed, and it never has more entries than they had
  // together.
  explicit ListStore(int32_t nodes) : capacity_(4LL * nodes) {}
  // A new list of the nodes whose selection entry is 1; returns its number.
  int32_t add_from(const int32_t* selection, int32_t n) {
    std::vector<int32_t> list;
    for (int32_t k = 0; k < n; ++k) {
      if (selection[k] != 1) continue;
      if (used_ + 1 > capacity_)
        error0_(kKeywordRigidBodyInertia, -1, -1, -1, kMsgNotEnoughMemory, 1);
      list.push_back(k + 1);
      ++used_;
    }
    lists_.push_back(std::move(list));
    return static_cast<int32_t>(lists_.size());
  }
  // List numbers start at 1 and stay valid for the life of the store, because remove empties a
  // slot but does not erase it.
  const std::vector<int32_t>& list(int32_t k) const { return lists_[static_cast<size_t>(k - 1)]; }
  void remove(int32_t k) {
    used_ -= static_cast<int64_t>(lists_[static_cast<size_t>(k - 1)].size());
    lists_[static_cast<size_t>(k - 1)].clear();
    lists_[static_cast<size_t>(k - 1)].shrink_to_fit();
  }

 private:
  int64_t capacity_;
  int64_t used_ = 0;
  std::vector<std::vector<int32_t>> lists_;
};

}  // namespace

// One list shared by the whole program, handed out by reference so that callers can add to it. It
// is created empty on the first call.
std::vector<LogicalDefinition>& logical_definitions_() {
  static std::vector<LogicalDefinition> definitions;
  return definitions;
}

void mark_nodes_in_logical_expression_(int32_t id, std::span<int32_t> node_mask, int32_t caller) {
  const auto& definitions = logical_definitions_();
  const auto it = std::find_if(definitions.begin(), definitions.end(),
                               [&](const LogicalDefinition& d) { return d.id == id; });
  if (it == definitions.end())
    error1_(caller, -1, -1, -1, kMsgInvalidLogicalExpressionId, 1, id, 0, 0);
  mark_nodes_in_logical_expression_1_(it->text, node_mask);
}

// The expression is reduced in place: operands become lists, then each turn of the loop replaces
// the innermost bracket by one list, and the last turn handles what is left and writes node_mask
// as 0 or 1. node_mask must hold at least n entries; it also serves as scratch space, so its old
// content is lost.
void mark_nodes_in_logical_expression_1_(std::string_view text, std::span<int32_t> node_mask) {
  const int32_t n = node_count();
  // Work selection of one entry per node, outside the pools, so that no
  // selection moves an array its caller holds.
  std::vector<int32_t> work_nodes(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  // The parser gets a line of fixed width, so shorter text is padded with blanks and only the
  // first 80 characters take part.
  std::array<char, kTextWidth> line{};
  line.fill(' ');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), kTextWidth), line.begin());
  std::array<int32_t, kMaxTokens> codes{}, values{}, follow{}, flags{};
  std::array<double, kMaxTokens> reals{};
  const std::array<int32_t, 5> offsets{};
  int32_t count = 0, level = 0;
  parse_logical_expression_(1, kTextWidth, codes, values, reals, follow, count, line, level, flags,
                            0, offsets, 0);
  // The token arrays have 100 entries, and the loops below index them up to count.
  count = std::clamp(count, 0, kMaxTokens);
  ListStore store(n);
  std::fill(node_mask.begin(), node_mask.begin() + n, 0);
  // Operands into node lists.
  for (int32_t t = 0; t < count; ++t) {
    const int32_t code = codes[static_cast<size_t>(t)];
    if (code != kTokenPart && code != kTokenPartSet && code != kTokenGeometry) continue;
    // Without this reset, the nodes of the previous operand would also enter this list.
    std::fill(node_mask.begin(), node_mask.begin() + n, 0);
    int32_t id = values[static_cast<size_t>(t)];
    if (code == kTokenPart)
      mark_nodes_in_part_(id, node_mask);
    else if (code == kTokenPartSet)
      mark_nodes_in_set_(kEntityPartSet, id, node_mask, 0);
    else
      mark_nodes_in_geometry_(id, node_mask, 0);
    codes[static_cast<size_t>(t)] = kTokenList;
    values[static_cast<size_t>(t)] = store.add_from(node_mask.data(), n);
  }
  for (;;) {
    int32_t start = -1;
    // The last open bracket has no other one after it, so the first close behind it is its
    // partner. In P1 && ( P2 - ( P3 || P4 ) ) the bracket around P3 and P4 goes first, then the
    // one starting at P2.
    for (int32_t t = 0; t < count; ++t)
      if (codes[static_cast<size_t>(t)] == kTokenOpen) start = t;
    // A bracket without a close runs to the end of the expression.
    int32_t end = count;
    if (start >= 0) {
      for (int32_t t = start + 1; t < count; ++t)
        if (codes[static_cast<size_t>(t)] == kTokenClose) {
          end = t;
          break;
        }
      // Both brackets are blanked so that the next search finds the enclosing pair; otherwise the
      // loop would pick this one again.
      codes[static_cast<size_t>(start)] = 0;
      if (end < count) codes[static_cast<size_t>(end)] = 0;
    }
    const int32_t first = start + 1;
    int32_t* work = work_nodes.data();
    // && and || left to right, with equal rank.
    int32_t last_list = -1, op = -1;
    for (int32_t t = first; t < end; ++t) {
      const int32_t code = codes[static_cast<size_t>(t)];
      if (code == kTokenAnd || code == kTokenOr) op = t;
      if (code != kTokenList) continue;
      if (last_list >= 0 && op >= 0) {
        std::fill(work, work + n, 0);
        const int32_t a = values[static_cast<size_t>(last_list)],
                      b = values[static_cast<size_t>(t)];
        // A list holds a node at most once, so a count of 2 means it is in both. With {1,2} and
        // {2,3} the counts are 1, 2, 1: && gives {2}, || gives {1,2,3}.
        for (int32_t k : store.list(a)) ++work[k - 1];
        for (int32_t k : store.list(b)) ++work[k - 1];
        const bool both = codes[static_cast<size_t>(op)] == kTokenAnd;
        for (int32_t k = 0; k < n; ++k)
          work[k] = both ? (work[k] == 2 ? 1 : 0) : (work[k] > 0 ? 1 : 0);
        store.remove(a);
        store.remove(b);
        codes[static_cast<size_t>(last_list)] = 0;
        codes[static_cast<size_t>(op)] = 0;
        // The result takes the place of the right operand, which becomes last_list, so P1 || P2 &&
        // P3 is worked out as (P1 || P2) && P3.
        values[static_cast<size_t>(t)] = store.add_from(work, n);
        op = -1;
      }
      last_list = t;
    }
    // + and -.
    std::fill(work, work + n, 0);
    int32_t sign = 1, position = -1;
    for (int32_t t = first; t < end; ++t) {
      int32_t& code = codes[static_cast<size_t>(t)];
      // Used signs must be blanked because the enclosing bracket scans this range again. In P1 - (
      // P2 + P3 ) a leftover + would turn the minus into a plus.
      if (code == kTokenPlus) sign = 1, code = 0;
      if (code == kTokenMinus) sign = 0, code = 0;
      if (code == kTokenAnd || code == kTokenOr) code = 0;
      if (code != kTokenList) continue;
      const int32_t k = values[static_cast<size_t>(t)];
      // Later lists overwrite earlier ones, so order matters: P1 - P2 + P2 ends with the nodes of
      // P2 selected.
      for (int32_t node : store.list(k)) work[node - 1] = sign;
      store.remove(k);
      code = 0;
      position = t;
    }
    if (start < 0) {
      std::copy(work, work + n, node_mask.begin());
      return;
    }
    // A bracket that held no list leaves nothing behind. One whose result is empty still leaves an
    // empty list, so && with it selects no node.
    if (position >= 0) {
      codes[static_cast<size_t>(position)] = kTokenList;
      values[static_cast<size_t>(position)] = store.add_from(work, n);
    }
  }
}
