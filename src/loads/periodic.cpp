// BC_PERIODIC: the nodes of one surface entity tied to those of a congruent
// second entity, pair by pair, in a frame of each side (translational or
// rotational periodicity). The set-up builds the frames and pairs the nodes
// by their in-plane coordinates; each cycle the pairs' forces are combined.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "loads/periodic_body.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "numerics.h"
#include "text.h"

namespace {

// Ties the nodes of two matching surfaces so that both nodes of a pair get the same acceleration,
// each in the frame of its own side. init_bc_periodic_ runs twice: pass 1 counts the pairs and
// turns the counts into pointers, pass 2 builds the frames, pairs the nodes and stores both.
// bc_periodic_ then reads frames and pair list from the database and replaces the forces of each
// pair. It relies on the set-up having refused a pairing in which a node appears twice within one
// command, since it may run the pairs in parallel.
constexpr int32_t kw = kKeywordBcPeriodic;
constexpr int kTitleWidth = 160;
constexpr int64_t kRecordWords = 100;
// Counted from 1: n1 in 11-13, t1 in 14-16, u1 in 17-19, n2 in 21-23, t2 in 24-26, u2 in 27-29.
// Word 20 is skipped.
constexpr int kFrameFirst = 11;  // rdata words 11..29
constexpr int64_t kMinParallelPairs = 2048;

struct Card {
  int32_t id = 0, type1 = 0, id1 = 0, type2 = 0, id2 = 0;
};

Card read_card(int32_t l) {
  Card c;
  c.id = command_record_integer(kw, l, 1);
  c.type1 = command_record_integer(kw, l, 2);
  c.id1 = command_record_integer(kw, l, 3);
  c.type2 = command_record_integer(kw, l, 4);
  c.id2 = command_record_integer(kw, l, 5);
  return c;
}

void echo(int32_t l, const Card& c, int32_t pairs) {
  if (l == 1) {
    write_iinfo_("[ PERIODIC BOUNDARY CONDITIONS ]", 0, 32, 0);
    write_blank_();
  }
  const std::string_view title = trim_right_blanks(
      command_text(kw, static_cast<int64_t>(kTitleWidth) * (l - 1) + 1, kTitleWidth));
  write_iinfo_(info_label("  Command ID"), c.id, kInfoLabelWidth, 1);
  write_cinfo_(info_label("  TITLE"), title.empty() ? "-no title-" : title, kInfoLabelWidth,
               kTitleWidth);
  for (int side = 1; side <= 2; ++side) {
    std::array<char, 20> name{};
    name.fill(' ');
    get_entity_type_(side == 1 ? c.type1 : c.type2, name);
    const std::string n = std::to_string(side);
    write_cinfo_(info_label("  Entity type " + n), std::string_view(name.data(), name.size()),
                 kInfoLabelWidth, 20);
    write_iinfo_(info_label("  Entity ID " + n), side == 1 ? c.id1 : c.id2, kInfoLabelWidth, 1);
  }
  write_iinfo_(info_label("  Number of node pairs"), pairs, kInfoLabelWidth, 1);
  write_blank_();
}

// The nodes and faces of one side.
struct Side {
  std::vector<int32_t> nodes;  // internal indices, ascending
  std::vector<int32_t> faces;
};

Side mark_side(int32_t type, int32_t id) {
  const int64_t n = ig(kNodeCount), f = ig(kFaceCount);
  std::vector<int32_t> node_mask(static_cast<size_t>(std::max<int64_t>(n, 0)), 0);
  int32_t node_type = type, node_id = id;
  mark_nodes_in_entity_(node_mask, node_type, node_id, kw);
  Side s;
  for (int64_t j = 0; j < n; ++j)
    if (node_mask[j] != 0) s.nodes.push_back(static_cast<int32_t>(j + 1));
  if (f > 0) {
    std::vector<int32_t> face_mask(static_cast<size_t>(f), 0);
    int32_t face_id = id;
    mark_faces_in_entity_(face_mask, type, face_id, kw);
    for (int64_t k = 0; k < f; ++k)
      if (face_mask[k] != 0) s.faces.push_back(static_cast<int32_t>(k + 1));
  }
  return s;
}

// Matching tolerance: 0.001 times the root of the smallest positive face area
// of side 1; 1e7 in a model without faces.
double tolerance(const Side& side1) {
  if (ig(kFaceCount) < 1) return 1e7;
  // A smallest area of 4 gives 0.001 * 2 = 0.002. If no face has a positive area, the start value
  // remains and gives 0.001 * 1e10 = 1e7, the same as without faces.
  double smallest = 1e20;
  for (int32_t f : side1.faces) {
    const double a = db_at(slot::ip_face_area, f);
    if (a > 0.0) smallest = std::min(smallest, a);
  }
  return 0.001 * std::sqrt(smallest);
}

// Sums the face normals of each side, those of side 2 with the sign turned, so that parallel
// surfaces with opposite normals get n1 = n2. t1 is a direction in plane 1; t2 is t1 brought into
// plane 2, which makes the in-plane coordinates of both sides comparable. For n1 = n2 = (1,0,0),
// t1 = t2 = (0,0,1) and u1 = u2 = (0,-1,0).
PeriodicFrames frames(const Side& s1, const Side& s2) {
  PeriodicFrames fr{};
  double length = 0.0;
  for (int32_t f : s1.faces)
    for (int k = 0; k < 3; ++k) fr.n1[k] += db_at(slot::ip_face_norm, 3LL * f - 2 + k);
  for (int32_t f : s2.faces)
    for (int k = 0; k < 3; ++k) fr.n2[k] -= db_at(slot::ip_face_norm, 3LL * f - 2 + k);
  normalize_(fr.n1, length);
  normalize_(fr.n2, length);
  // Dropping the smallest component of n1 and swapping the two larger ones makes t1 perpendicular
  // to n1, and its length cannot vanish for a unit normal.
  const double ax = std::abs(fr.n1[0]), ay = std::abs(fr.n1[1]), az = std::abs(fr.n1[2]);
  if (ax <= ay && ax <= az) {
    fr.t1[0] = 0.0, fr.t1[1] = fr.n1[2], fr.t1[2] = -fr.n1[1];
  } else if (ay <= az) {
    fr.t1[0] = -fr.n1[2], fr.t1[1] = 0.0, fr.t1[2] = fr.n1[0];
  } else {
    fr.t1[0] = fr.n1[1], fr.t1[1] = -fr.n1[0], fr.t1[2] = 0.0;
  }
  normalize_(fr.t1, length);
  cross_(fr.n1, fr.t1, fr.u1);
  cross_(fr.n2, fr.t1, fr.u2);
  normalize_(fr.u2, length);
  cross_(fr.u2, fr.n2, fr.t2);
  return fr;
}

void mean(const std::vector<int32_t>& nodes, double* c) {
  c[0] = c[1] = c[2] = 0.0;
  for (int32_t j : nodes)
    for (int k = 0; k < 3; ++k) c[k] += db_at(slot::ip_node_coord, 3LL * j - 2 + k);
  if (nodes.empty()) return;
  for (int k = 0; k < 3; ++k) c[k] /= static_cast<double>(nodes.size());
}

// In-plane coordinates of node j about centre c along t and u.
void in_plane(int32_t j, const double* c, const double* t, const double* u, double& a, double& b) {
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = db_at(slot::ip_node_coord, 3LL * j - 2 + k) - c[k];
  a = dot_(d, t);
  b = dot_(d, u);
}

// Pairs every side-1 node with the side-2 node of equal in-plane coordinates
// (the first in node order within the tolerance). Every side-1 node must find
// a partner, no node may serve two pairs: otherwise the tying would address
// node 0 or overwrite one pair's forces with another's.
std::vector<int32_t> pair_nodes(int32_t l, const Side& s1, const Side& s2, const PeriodicFrames& fr,
                                double tol) {
  // Positions are taken about each side's own mean, so the offset between the sides drops out of
  // the comparison.
  double c1[3], c2[3];
  mean(s1.nodes, c1);
  mean(s2.nodes, c2);
  struct Candidate {
    double a, b;
    int32_t node;
  };
  std::vector<Candidate> side2;
  side2.reserve(s2.nodes.size());
  for (int32_t j : s2.nodes) {
    Candidate c{0.0, 0.0, j};
    in_plane(j, c2, fr.t2, fr.u2, c.a, c.b);
    side2.push_back(c);
  }
  std::sort(side2.begin(), side2.end(),
            [](const Candidate& x, const Candidate& y) { return x.a < y.a; });
  std::vector<int32_t> partner(s1.nodes.size(), 0);
  for (size_t i = 0; i < s1.nodes.size(); ++i) {
    double a = 0.0, b = 0.0;
    in_plane(s1.nodes[i], c1, fr.t1, fr.u1, a, b);
    // The <= skips candidates lying exactly at a - tol, matching the strict test below. With a = 1
    // and tol = 0.002 the loop covers values between 0.998 and 1.002, both excluded.
    auto it = std::lower_bound(side2.begin(), side2.end(), a - tol,
                               [](const Candidate& x, double v) { return x.a <= v; });
    // On several matches the lowest node number wins, which makes the result independent of the
    // order std::sort gives to equal coordinates.
    for (; it != side2.end() && it->a < a + tol; ++it)
      if (std::abs(it->a - a) < tol && std::abs(it->b - b) < tol &&
          (partner[i] == 0 || it->node < partner[i]))
        partner[i] = it->node;
    if (partner[i] == 0) error0_(kw, l, 0, 0, kMsgSurfacesDoNotMatch, 1);
  }
  // With partners and side-1 nodes in one sorted list, a partner used twice and a node lying on
  // both sides both show up as equal neighbours.
  std::vector<int32_t> all(partner);
  all.insert(all.end(), s1.nodes.begin(), s1.nodes.end());
  std::sort(all.begin(), all.end());
  if (std::adjacent_find(all.begin(), all.end()) != all.end())
    error0_(kw, l, 0, 0, kMsgSurfacesDoNotMatch, 1);
  return partner;
}

void store_frames(int32_t l, const PeriodicFrames& fr) {
  double* r = &db_at(slot::ip_bc_periodic_rdata, kRecordWords * (l - 1) + 1);
  for (int k = 0; k < 3; ++k) {
    r[kFrameFirst - 1 + k] = fr.n1[k];
    r[kFrameFirst + 2 + k] = fr.t1[k];
    r[kFrameFirst + 5 + k] = fr.u1[k];
    r[kFrameFirst + 9 + k] = fr.n2[k];
    r[kFrameFirst + 12 + k] = fr.t2[k];
    r[kFrameFirst + 15 + k] = fr.u2[k];
  }
}

// Inverse of store_frames; the offsets of the two must change together.
PeriodicFrames load_frames(int32_t l) {
  const double* r = &db_at(slot::ip_bc_periodic_rdata, kRecordWords * (l - 1) + 1);
  PeriodicFrames fr{};
  for (int k = 0; k < 3; ++k) {
    fr.n1[k] = r[kFrameFirst - 1 + k];
    fr.t1[k] = r[kFrameFirst + 2 + k];
    fr.u1[k] = r[kFrameFirst + 5 + k];
    fr.n2[k] = r[kFrameFirst + 9 + k];
    fr.t2[k] = r[kFrameFirst + 12 + k];
    fr.u2[k] = r[kFrameFirst + 15 + k];
  }
  return fr;
}

}  // namespace

// Pass 1 returns the total in pairs and leaves in each pointer entry the last slot of its command.
// Pass 2 fills the slots downwards, and its closing loop makes the entries first slots, numbered
// from 1. For counts 3 and 2 the entries are 3, 5, 5 after pass 1, then 0, 3, 5 after filling and
// 1, 4, 6 at the end.
void init_bc_periodic_(int32_t pass, int32_t& pairs) {
  const int32_t commands = command_count(kw);
  if (pass == 1) pairs = 0;
  if (commands < 1) return;
  int32_t total = 0;
  for (int32_t l = 1; l <= commands; ++l) {
    error_code_(kw, l, 0, 0);
    const Card c = read_card(l);
    if (c.type1 == kEntityAll || c.type2 == kEntityAll)
      error0_(kw, l, 0, 0, kMsgInvalidEntityType, 1);
    // The device acceleration path does not tie the pairs.
    if (ig(kGpuTimeIntegration) >= 1) error0_(kw, l, 0, 0, kMsgCommandNotAvailable, 1);
    const Side s1 = mark_side(c.type1, c.id1);
    const Side s2 = mark_side(c.type2, c.id2);
    const double tol = tolerance(s1);
    if (s1.nodes.size() != s2.nodes.size()) error0_(kw, l, 0, 0, kMsgSurfacesDoNotMatch, 1);
    const int32_t count = static_cast<int32_t>(s1.nodes.size());
    total += count;
    if (pass == 1) {
      db_at(slot::ip_bc_periodic_ptr, l) = count;
    } else {
      const PeriodicFrames fr = frames(s1, s2);
      const std::vector<int32_t> partner = pair_nodes(l, s1, s2, fr, tol);
      // Slots of the command filled from its end: pairs in decreasing order
      // of the side-1 node.
      int32_t& k = db_at(slot::ip_bc_periodic_ptr, l);
      for (size_t i = 0; i < s1.nodes.size(); ++i, --k) {
        db_at(slot::ip_bc_periodic_list, 2LL * k - 1) = s1.nodes[i];
        db_at(slot::ip_bc_periodic_list, 2LL * k) = partner[i];
      }
      db_at(slot::ip_bc_periodic_idata, kRecordWords * (l - 1) + 1) = c.id;
      store_frames(l, fr);
    }
    echo(l, c, count);
  }
  if (pass == 1) {
    int32_t* ptr = &db_at(slot::ip_bc_periodic_ptr, 1);
    // The extra entry past the last command ends up as the total, so that bc_periodic_ can read
    // the end of the last command as ptr[l].
    ptr[commands] = 0;
    for (int32_t k = 1; k <= commands; ++k) ptr[k] += ptr[k - 1];
    pairs = total;
  } else {
    for (int32_t k = 1; k <= commands + 1; ++k) db_at(slot::ip_bc_periodic_ptr, k) += 1;
    ig(kPeriodicPairCount) = total;
  }
}

// Forces must be complete on entry, as the values of both nodes are overwritten by shares of their
// sum. With normal forces of 6 and 0 and masses of 1 and 2, the nodes get 2 and 4, an acceleration
// of 2 each.
void bc_periodic_(std::span<double> forces, std::span<const double> masses) {
  const int32_t commands = ig(kBcPeriodicCount);
  if (commands < 1) return;
  const int32_t* ptr = db_view(slot::ip_bc_periodic_ptr).data();
  const int32_t* list = db_view(slot::ip_bc_periodic_list).data();
  double* f = forces.data();
  const double* m = masses.data();
  for (int32_t l = 1; l <= commands; ++l) {
    const PeriodicFrames fr = load_frames(l);
    const int64_t first = ptr[l - 1], end = ptr[l];
#pragma omp parallel for schedule(static) if (end - first > kMinParallelPairs)
    // Only the pairs within a command run in parallel; commands follow one another, so a node may
    // belong to pairs of different commands.
    for (int64_t k = first; k < end; ++k) {
      const int64_t i = list[2 * k - 2] - 1, j = list[2 * k - 1] - 1;
      periodic_tie_pair(fr, f + 3 * i, f + 3 * j, m[i], m[j]);
    }
  }
}
