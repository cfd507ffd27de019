// Face and edge completion: interior nodes of quadratic and cubic edges and
// faces (numbered where the input leaves them out), the element-to-edge and
// element-to-face tables, the non-corner node list and corner order of every
// face, body nodes, and the connectivity checks with their reports.
#include <algorithm>
#include <string>
#include <vector>

#include "fortio.h"
#include "gpu_entry.h"
#include "mesh_access.h"
#include "mesh_setup.h"
#include "model_topology.h"
#include "topology_internal.h"
#include "units.h"
#include "util.h"

using namespace topo;

namespace topo {

int32_t element_user_id(int32_t e, int32_t c) {
  return element_i2u_(e, c);
}

// Each line goes to the screen and to the info unit, so errors and warnings appear in both with
// the same text.
void report_line(const std::string& line) {
  for (int unit : {kUnitScreen, kUnitInfo}) unit_write_line(unit, line);
}

}  // namespace topo

namespace {

// The GPU side is shut down before the program ends. The functions that end through here do not
// return, and their callers rely on that instead of handling an error.
[[noreturn]] void stop_run() {
  gpu_destroy_();
  stop_code_(1);
}

[[noreturn]] void bad_connectivity(int32_t e, int32_t c) {
  list_write(kUnitScreen, "Error: Bad connectivity, please check element", element_user_id(e, c),
             " and its neighbors");
  stop_run();
}

[[noreturn]] void internal_inconsistency() {
  list_write(kUnitScreen, "Error: init_face_2");
  stop_run();
}

// Empty places hold 0 and are printed as 0 without asking for a user ID.
int32_t user_node(int32_t n) {
  return n > 0 ? node_i2u_(n) : 0;
}

// An input node of an element that another element's node replaced: the
// replaced node stays unconnected, so each one is reported.
struct Replacement {
  // An edge fills two entries and leaves the others 0. For a face, a 0 marks the missing corner of
  // a triangle, which the report leaves out.
  std::array<int32_t, 4> where;  // edge ends (two) or face corners
  bool face;
  int32_t kept, dropped;
};

// Collects replacements while edges and faces are merged and prints them in one go at the end of
// init_face_2_.
class Replacements {
 public:
  // Empty places and nodes that were kept are filtered out here, so callers can pass every node an
  // element offered.
  void edge(int32_t a, int32_t b, int32_t kept, int32_t dropped) {
    if (dropped != 0 && dropped != kept) list_.push_back({{a, b, 0, 0}, false, kept, dropped});
  }
  void face(const std::array<int32_t, 4>& corners, int32_t kept, int32_t dropped) {
    if (dropped != 0 && dropped != kept) list_.push_back({corners, true, kept, dropped});
  }
  // Warning lines for the first ten, then their count.
  void report() const {
    constexpr size_t kShown = 10;
    for (size_t k = 0; k < std::min(kShown, list_.size()); ++k) {
      const Replacement& r = list_[k];
      std::string line = "Warning: node " + std::to_string(user_node(r.dropped)) +
                         " replaced by node " + std::to_string(user_node(r.kept));
      if (r.face) {
        line += " on the face with corner nodes";
        for (int32_t n : r.where)
          if (n != 0) line += " " + std::to_string(user_node(n));
      } else {
        line += " on the edge between nodes " + std::to_string(user_node(r.where[0])) + " and " +
                std::to_string(user_node(r.where[1]));
      }
      report_line(line);
    }
    // With 13 replacements, ten are printed in full and this adds one line for the remaining 3.
    if (list_.size() > kShown)
      report_line("Warning: " + std::to_string(list_.size() - kShown) +
                  " further input nodes replaced on shared edges and faces");
  }

 private:
  std::vector<Replacement> list_;
};

// Local edge of element (e, c) joining a and b (either direction), and
// whether it starts at b; 0 when none.
int32_t find_local_edge(int32_t e, int32_t c, int32_t a, int32_t b, bool& reversed) {
  const int32_t edges = class_edge_count(c);
  for (int32_t k = 1; k <= edges; ++k) {
    int32_t p = node_at(c, e, local_edge_node(c, k, 1));
    int32_t q = node_at(c, e, local_edge_node(c, k, 2));
    // Shell corners are read through shell_node instead of the plain connectivity, and the
    // collapsed edge is then replaced by the one from node 3 to node 1.
    if (c == kShell) {
      p = shell_node(e, local_edge_node(c, k, 1));
      q = shell_node(e, local_edge_node(c, k, 2));
      if (p == q) {  // a degenerate shell edge is read as node 3 - node 1
        p = node_at(c, e, 3);
        q = node_at(c, e, 1);
      }
    }
    if ((p == a && q == b) || (p == b && q == a)) {
      // An edge whose two ends are the same node has no direction and counts as not reversed.
      reversed = p == b && p != q;
      return k;
    }
  }
  return 0;
}

// Settles the interior nodes of each quadratic or cubic edge from what its solid elements offer,
// or numbers new ones. The result goes into words 3 and 4 of the edge in a-to-b direction;
// element_edge_tables later copies it back into the elements.
void edge_interior_nodes(Replacements& replaced) {
  const int32_t edges = ig(kEdgeCount);
  std::vector<int32_t> offered;
  for (int32_t g = 1; g <= edges; ++g) {
    const int32_t order = edge_word(g, 5);
    if (order < 2) continue;
    const int32_t a = edge_word(g, 1), b = edge_word(g, 2);
    const int32_t end = db_at(slot::ip_edge_2, g + 1);
    int32_t taken[2] = {0, 0};
    offered.clear();
    for (int32_t j = db_at(slot::ip_edge_2, g); j < end; ++j) {
      int32_t e, c;
      pair_at(slot::ip_edge_3, j, e, c);
      // Shells and solids of another order have no interior nodes that fit this edge.
      if (!is_solid_class(c) || kClassOrder[c] != order) continue;
      bool reversed = false;
      const int32_t k = find_local_edge(e, c, a, b, reversed);
      if (order == 2) {
        // A missing edge is tolerated for kTetq and ends the run for the other quadratic classes,
        // since the edge lists this element as its user.
        if (k == 0) {
          if (c != kTetq) internal_inconsistency();
          continue;
        }
        const int32_t node = node_at(c, e, edge_node_position(c, k, 1));
        if (node == 0) continue;
        offered.push_back(node);
        // A kTetq node counts only while nothing is taken, whereas any other class overrides. If
        // kTetq offers 50 and a later kHexq offers 70, the edge keeps 70 and 50 is reported as
        // replaced.
        if (c != kTetq || taken[0] == 0) taken[0] = node;
      } else {
        if (k == 0) continue;
        const int32_t n1 = node_at(c, e, edge_node_position(c, k, 1));
        const int32_t n2 = node_at(c, e, edge_node_position(c, k, 2));
        // A cubic edge is taken as a pair; an element with one of the two nodes missing offers
        // nothing.
        if (n1 == 0 || n2 == 0) continue;
        // An element that runs the edge from b to a has its pair swapped, so that offers from all
        // elements compare in the same direction. The last complete pair wins.
        offered.push_back(reversed ? n2 : n1);
        offered.push_back(reversed ? n1 : n2);
        taken[0] = reversed ? n2 : n1;
        taken[1] = reversed ? n1 : n2;
      }
    }
    // No element offered a node, so the edge gets one new node, or two when cubic.
    if (taken[0] == 0) {
      taken[0] = new_node();
      if (order == 3) taken[1] = new_node();
    }
    edge_word(g, 3) = taken[0];
    edge_word(g, 4) = order == 3 ? taken[1] : 0;
    // Waits until the choice is final. Cubic offers were pushed in pairs, so even places compare
    // with the first kept node and odd ones with the second.
    for (size_t i = 0; i < offered.size(); ++i)
      replaced.edge(a, b, order == 3 ? taken[i % 2] : taken[0], offered[i]);
  }
}

// Gives each element its edge numbers and overwrites its edge nodes with those of the edge, so
// that neighbours share them. It needs words 3 and 4 from edge_interior_nodes.
void element_edge_tables() {
  const int32_t edges = ig(kEdgeCount);
  for (int32_t g = 1; g <= edges; ++g) {
    const int32_t a = edge_word(g, 1), b = edge_word(g, 2);
    const int32_t end = db_at(slot::ip_edge_2, g + 1);
    for (int32_t j = db_at(slot::ip_edge_2, g); j < end; ++j) {
      int32_t e, c;
      pair_at(slot::ip_edge_3, j, e, c);
      bool reversed = false;
      const int32_t k = find_local_edge(e, c, a, b, reversed);
      if (k == 0) continue;
      edge_of(c, e, k) = g;
      // A shell records the edge number and takes no interior nodes.
      if (c == kShell) continue;
      if (kClassOrder[c] == 2) {
        node_at(c, e, edge_node_position(c, k, 1)) = edge_word(g, 3);
      } else if (kClassOrder[c] == 3) {
        // Words 3 and 4 follow the direction of the edge. With 81 and 82 stored there, an element
        // that runs the edge backwards gets 82 first and then 81.
        node_at(c, e, edge_node_position(c, k, 1)) = edge_word(g, reversed ? 4 : 3);
        node_at(c, e, edge_node_position(c, k, 2)) = edge_word(g, reversed ? 3 : 4);
      }
    }
  }
}

// ---- Faces -------------------------------------------------------------------------

std::string element_ids_line(const std::vector<int32_t>& ids) {
  std::vector<FortItem> items{FortItem("       Elements connected to this face:             ")};
  for (int32_t id : ids) items.emplace_back(id);
  return fortran_format("(a53,4i8)", items);
}

// A face listed by more than two elements.
[[noreturn]] void overfull_face(int32_t f, int32_t first, int32_t end) {
  // Looks first for the usual cause, two elements with the same corners, and names that pair. If
  // there is none, the face and the elements on it are printed. The run stops either way.
  const int32_t pairs = end - first;
  for (int32_t i = first; i < end; ++i)
    for (int32_t j = i + 1; j < end; ++j) {
      int32_t e1, c1, e2, c2;
      pair_at(slot::ip_face_3, i, e1, c1);
      pair_at(slot::ip_face_3, j, e2, c2);
      const int32_t n = class_corner_count(c1);
      if (n != class_corner_count(c2)) continue;
      bool same = true;
      // Corners are compared place by place, so two elements on the same nodes in a different
      // order are not found here and end in the general message.
      for (int32_t k = 1; k <= n && same; ++k) same = node_at(c1, e1, k) == node_at(c2, e2, k);
      if (!same) continue;
      const std::string head =
          fortran_format("(a41)", {"Error: Two identical overlapping elements"});
      const std::string ids = fortran_format(
          "(a21,2i8)", {"       Elements ID's:", element_user_id(e1, c1), element_user_id(e2, c2)});
      report_line(head);
      report_line(ids);
      stop_run();
    }
  std::vector<FortItem> corners{FortItem("Error: Connectivity error at face with corner nodes:")};
  for (int32_t n : face_corners(f)) corners.emplace_back(user_node(n));
  std::vector<int32_t> ids;
  // The output format has room for four IDs, so a face with six elements lists the first four.
  const int32_t shown = pairs == 3 ? 3 : 4;
  for (int32_t j = first; j < first + shown && j < end; ++j) {
    int32_t e, c;
    pair_at(slot::ip_face_3, j, e, c);
    ids.push_back(element_user_id(e, c));
  }
  const std::string head = fortran_format("(a53,4i8)", corners);
  const std::string list = element_ids_line(ids);
  report_line(head);
  report_line(list);
  stop_run();
}

// First local face in [first, last] of element (e, c) that matches the face
// corners, with its position and orientation; 0 when none.
int32_t match_local_face(int32_t e, int32_t c, int32_t first, int32_t last,
                         const std::array<int32_t, 4>& corners, int32_t& position,
                         int32_t& orientation) {
  for (int32_t k = first; k <= last; ++k) {
    const auto mine = local_face_corners(c, e, k);
    match_face_(mine, corners, position, orientation);
    if (position != 0) return k;
  }
  // Clearing both values lets a caller that goes on after a failed match recognize it by position
  // 0.
  position = orientation = 0;
  return 0;
}

// The row takes all nodes of the element; error_connectivity_ prints the corners from it and stops
// the run.
[[noreturn]] void connectivity_error(int32_t e, int32_t c) {
  std::vector<int32_t> row(static_cast<size_t>(class_node_count(c)));
  element_nodes_(e, c, row);
  error_connectivity_(e, c, row);
}

// Face centre (codes 4 and 5): the largest offered node, or a new one, into
// the first two elements of the list.
void face_centre(int32_t f, int32_t first, int32_t end, Replacements& replaced) {
  // Three passes: find the place of the centre in each element, settle one node, then write it to
  // the elements. Writing waits because the second element can still change the choice.
  const int32_t code = face_word(f, 5);
  const auto corners = face_corners(f);
  int32_t centre = 0;
  struct Use {
    int32_t e, c, position;
  };
  // A face that reaches this step has at most two elements.
  std::array<Use, 2> uses{};
  std::array<int32_t, 2> offered{};
  size_t used = 0, offers = 0;
  for (int32_t j = first; j < end; ++j) {
    int32_t e, c, p, o, k = 0;
    pair_at(slot::ip_face_3, j, e, c);
    if (code == 4 && (c == kHexq || c == kPriq)) {
      k = match_local_face(e, c, 1, c == kHexq ? 6 : 3, corners, p, o);
      if (k == 0) connectivity_error(e, c);
    } else if (code == 5 && c == kTetc) {
      k = match_local_face(e, c, 1, 4, corners, p, o);
      if (k == 0) connectivity_error(e, c);
    } else if (code == 5 && c == kPric) {
      // Faces 4 and 5 are the candidates here. If 4 does not match, 5 is assumed without a test.
      k = match_local_face(e, c, 4, 4, corners, p, o) != 0 ? 4 : 5;
    } else {
      // An element without a centre node on this face is kept with position 0, which the write
      // loop skips.
      uses[used++] = {e, c, 0};
      continue;
    }
    const int32_t position = face_centre_position(c, k);
    const int32_t node = node_at(c, e, position);
    if (node != 0) offered[offers++] = node;
    // The larger number wins: offers of 120 and 135 keep 135, and 120 is reported. An empty place
    // is 0 and so cannot win over a node.
    centre = std::max(centre, node);
    uses[used++] = {e, c, position};
  }
  if (centre == 0) centre = new_node();
  for (size_t i = 0; i < offers; ++i) replaced.face(corners, centre, offered[i]);
  for (size_t i = 0; i < used; ++i)
    if (uses[i].position != 0) node_at(uses[i].c, uses[i].e, uses[i].position) = centre;
}

// Element face node of face-frame node j (1-4) for a match at (p, o).
int32_t frame_position(int32_t c, int32_t k, int32_t p, int32_t o, int32_t j) {
  // Walks the element's four places forwards from p, or backwards when o is not positive. For p =
  // 3, j = 1 to 4 gives 3, 4, 1, 2 forwards and 3, 2, 1, 4 backwards. Adding 5 keeps i positive
  // before the modulo.
  const int32_t i = o > 0 ? p + j - 1 : p + 5 - j;
  return face_interior_position(c, k, (i - 1) % 4 + 1);
}

// Four interior nodes of a cubic quadrilateral face (code 6).
void face_interior(int32_t f, int32_t first, int32_t end, Replacements& replaced) {
  // The four nodes are held in the order of the face corners. frame_position translates that order
  // for each element, so two neighbours that number the face differently still agree on which node
  // lies where.
  const auto corners = face_corners(f);
  struct Use {
    int32_t e, c, k, p, o;
  };
  std::array<Use, 2> list{};
  size_t used = 0;
  for (int32_t j = first; j < end; ++j) {
    int32_t e, c, p = 0, o = 0, k = 0;
    pair_at(slot::ip_face_3, j, e, c);
    if (c == kHexc) {
      k = match_local_face(e, c, 1, 6, corners, p, o);
      if (k == 0) connectivity_error(e, c);
    } else if (c == kPric) {
      k = match_local_face(e, c, 1, 2, corners, p, o);
      if (k == 0) {
        k = 3;
        // Face 3 is taken when 1 and 2 fail, and matched directly to get its position and
        // orientation. If the position stays 0, the later loops pass over the element.
        match_face_(local_face_corners(c, e, 3), corners, p, o);
      }
    } else {
      continue;
    }
    list[used++] = {e, c, k, p, o};
  }
  const std::span<const Use> uses(list.data(), used);
  std::array<int32_t, 4> nodes{};
  for (const Use& u : uses) {
    // The first node decides whether an element supplies the set. The first element that does
    // wins, unlike the centre node, where the largest number is kept.
    if (u.p == 0 || node_at(u.c, u.e, frame_position(u.c, u.k, u.p, u.o, 1)) == 0) continue;
    for (int32_t j = 1; j <= 4; ++j)
      nodes[static_cast<size_t>(j - 1)] = node_at(u.c, u.e, frame_position(u.c, u.k, u.p, u.o, j));
    break;
  }
  // Fills all four places when no element supplied nodes, or just the gaps in a set that has some.
  for (int32_t& n : nodes)
    if (n == 0) n = new_node();
  for (const Use& u : uses) {
    if (u.p == 0) continue;
    for (int32_t j = 1; j <= 4; ++j) {
      int32_t& slot_node = node_at(u.c, u.e, frame_position(u.c, u.k, u.p, u.o, j));
      // The old node must be recorded before the reference is overwritten in the next statement.
      replaced.face(corners, nodes[static_cast<size_t>(j - 1)], slot_node);
      slot_node = nodes[static_cast<size_t>(j - 1)];
    }
  }
}

void face_nodes(Replacements& replaced) {
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t first = db_at(slot::ip_face_2, f), end = db_at(slot::ip_face_2, f + 1);
    // Must come before the two calls below: their arrays hold two elements, and overfull_face does
    // not return.
    if (end - first > 2) overfull_face(f, first, end);
    const int32_t code = face_word(f, 5);
    if (code == 4 || code == 5) face_centre(f, first, end, replaced);
    if (code == 6) face_interior(f, first, end, replaced);
  }
}

// Stores the face number at the matching local face of each element. face_node_lists reads these
// entries and treats a 0 as bad connectivity.
void element_face_tables() {
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    const auto corners = face_corners(f);
    const int32_t end = db_at(slot::ip_face_2, f + 1);
    for (int32_t j = db_at(slot::ip_face_2, f); j < end; ++j) {
      int32_t e, c, p, o;
      pair_at(slot::ip_face_3, j, e, c);
      if (c == kShell) {
        // A shell has a single face and needs no matching.
        db_at(slot::ip_shell_face, e) = f;
        continue;
      }
      const int32_t k = match_local_face(e, c, 1, kClassFaces[c], corners, p, o);
      if (k == 0) bad_connectivity(e, c);
      face_of(c, e, k) = f;
    }
  }
}

// Running sum of the extra nodes per face. The list of face f runs from entry f up to, but not
// including, entry f + 1; extra counts of 5 and 3 give the starts 1, 6 and 9.
void face_pointers() {
  const int32_t faces = ig(kFaceCount);
  db_at(slot::ip_face_4, 1) = 1;
  for (int32_t f = 1; f <= faces; ++f)
    db_at(slot::ip_face_4, f + 1) =
        db_at(slot::ip_face_4, f) + kFaceTypeExtraNodes[face_word(f, 5)];
}

// Corner order and non-corner list of every face; the last element to write
// a face fixes both.
void face_node_lists() {
  // The class order decides which element has the last word on a shared face. Corners and list are
  // written together from the same element, so the two stay consistent.
  for (int32_t c : kFaceClassOrder) {
    const int32_t n = solid_element_count(c);
    for (int32_t e = 1; e <= n; ++e)
      for (int32_t k = 1; k <= kClassFaces[c]; ++k) {
        const int32_t f = face_of(c, e, k);
        if (f == 0) bad_connectivity(e, c);
        const int32_t type = local_face_type(c, k);
        // An element whose local face has another type may not write, as its node count would not
        // fit the space reserved by face_pointers.
        if (face_word(f, 5) != type) continue;
        const auto corners = local_face_corners(c, e, k);
        for (int32_t j = 1; j <= 4; ++j) face_word(f, j) = corners[static_cast<size_t>(j - 1)];
        // Faces of linear elements have corners alone and no list to fill.
        if (kClassOrder[c] == 1) continue;
        int64_t at = db_at(slot::ip_face_4, f);
        const int32_t sides = iface_num_corner_nodes[type];
        for (int32_t j = 1; j <= sides; ++j) {
          // The sign gives the direction in which the face runs along the element edge. It swaps
          // the two nodes of a cubic edge and makes no difference to the single node of a
          // quadratic one.
          const int32_t edge = local_face_edge(c, k, j);
          const int32_t g = edge < 0 ? -edge : edge;
          if (kClassOrder[c] == 2) {
            db_at(slot::ip_face_5, at++) = node_at(c, e, edge_node_position(c, g, 1));
          } else {
            const int32_t n1 = node_at(c, e, edge_node_position(c, g, 1));
            const int32_t n2 = node_at(c, e, edge_node_position(c, g, 2));
            db_at(slot::ip_face_5, at++) = edge > 0 ? n1 : n2;
            db_at(slot::ip_face_5, at++) = edge > 0 ? n2 : n1;
          }
        }
        // Centre or interior nodes follow after the nodes of all sides, so readers of the list can
        // rely on that order.
        if (type == 4 || type == 5)
          db_at(slot::ip_face_5, at++) = node_at(c, e, face_centre_position(c, k));
        if (type == 6)
          for (int32_t j = 1; j <= 4; ++j)
            db_at(slot::ip_face_5, at++) = node_at(c, e, face_interior_position(c, k, j));
      }
  }
}

// Body nodes belong to one element and need no merging. Places filled by the input are kept; empty
// ones get new numbers.
void body_nodes() {
  auto fill = [](int32_t c, int32_t from, int32_t to) {
    const int32_t n = solid_element_count(c);
    for (int32_t e = 1; e <= n; ++e)
      for (int32_t k = from; k <= to; ++k)
        if (node_at(c, e, k) == 0) node_at(c, e, k) = new_node();
  };
  fill(kHexq, 27, 27);
  fill(kHexc, 57, 64);
  fill(kPric, 39, 40);
}

}  // namespace

void error_connectivity_(int32_t index, int32_t cls, std::span<const int32_t> nodes) {
  std::vector<FortItem> corners{FortItem("       Corner nodes: ")};
  // Limits the count to the nodes actually passed in, so a shorter span is not read past its end.
  const int32_t n = std::min<int64_t>(class_corner_count(cls), static_cast<int64_t>(nodes.size()));
  for (int32_t k = 0; k < n; ++k) corners.emplace_back(user_node(nodes[static_cast<size_t>(k)]));
  const std::string head = fortran_format(
      "(a46,i8)", {"Error: Connectivity error at element with id: ", element_user_id(index, cls)});
  const std::string list = fortran_format("(a21,8i8)", corners);
  report_line(head);
  report_line(list);
  stop_run();
}

// The order matters. Edge nodes are settled before they are copied into the elements, and face
// nodes are merged before the lists are built from them. face_node_lists needs the face numbers of
// element_face_tables and the offsets of face_pointers. The replacement report comes last, so a
// run stopped by a connectivity error does not print it.
void init_face_2_() {
  Replacements replaced;
  edge_interior_nodes(replaced);
  element_edge_tables();
  face_nodes(replaced);
  element_face_tables();
  face_pointers();
  face_node_lists();
  body_nodes();
  replaced.report();
}
