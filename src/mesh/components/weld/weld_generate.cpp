// WELD: fillet-weld beads along node paths, written as NODE and
// ELEMENT_SOLID blocks to "weld.k" in the working folder; the run then ends.
// The model itself is not changed. Every command is checked and its bead
// built before the file is opened, so a fault never leaves a cut file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/solid_mesh_text.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_setup_services.h"
#include "model_sets.h"
#include "text.h"
#include "units.h"
#include "util.h"
#include "weld.h"
#include "weld_vectors.h"

namespace {

constexpr int32_t kw = kKeywordWeld;
// The widest ID of an "(i8)" column.
constexpr int64_t kLargestWrittenId = 99999999;

weld::Command read_command(int32_t c) {
  const int64_t ni = keyword_record_length(kPoolI, kw), nr = keyword_record_length(kPoolR, kw);
  auto word = [&](int64_t w) { return db_at(db_sub(slot::ip_ikey, kw), ni * (c - 1) + w); };
  auto real = [&](int64_t w) { return db_at(db_sub(slot::ip_rkey, kw), nr * (c - 1) + w); };
  weld::Command m;
  m.set_id = word(1);
  m.type = word(2);
  m.part_id = word(3);
  m.elements = word(4);
  m.node1 = word(5);
  m.node2 = word(6);
  m.bend2 = word(7);
  m.bend1 = word(8);
  m.throat = real(1);
  m.root_offset = real(2);
  return m;
}

int32_t optional_node(int32_t id, int32_t c) {
  if (id == 0) return 0;
  const int32_t n = node_u2i_(id, 0);
  if (n == 0) error1_(kw, c, 0, 0, kMsgInvalidNodeId, 1, id, 0, 0);
  return n;
}

// The path of the command's node set, its zero members skipped.
std::vector<int32_t> read_path(const weld::Command& m, int32_t c) {
  int32_t set_id = m.set_id, first = 0, last = 0, record = 0, reserved = 0;
  find_set_(set_id, kKeywordSetNode, first, last, record, reserved, kw);
  if (set_id == -1) error0_(kw, c, 0, 0, kMsgInvalidNodeSetId, 1);
  std::vector<int32_t> path;
  for (int32_t p = first; p <= last; ++p)
    if (const int32_t id = db_at(db_sub(slot::ip_ikey, kKeywordSetNode), p); id != 0)
      path.push_back(node_u2i_(id, 0));
  return path;
}

// Every segment of the path has a length and no node turns the path back
// on itself (a turn of 180 degrees): a section exists at every station.
bool path_has_sections(const weld::Mesh& mesh, const std::vector<int32_t>& path) {
  using weld::operator-;
  for (size_t l = 1; l < path.size(); ++l)
    if (!(weld::norm(mesh.x(path[l]) - mesh.x(path[l - 1])) > 0.0)) return false;
  const bool closed = path.front() == path.back();
  const size_t k = path.size();
  for (size_t l = closed ? 0 : 1; l + 1 < k; ++l) {
    const weld::V before = mesh.x(path[l == 0 ? k - 2 : l - 1]), p = mesh.x(path[l]);
    const weld::V after = mesh.x(path[l + 1]);
    if (weld::dot(weld::unit(p - before), weld::unit(after - p)) <= -1.0 + 1e-12) return false;
  }
  return true;
}

struct Written {
  weld::Bead bead;
  int32_t part_id = 0;
};

// Checks one command and builds its bead.
Written build_command(const weld::Mesh& mesh, const std::vector<int32_t>& exterior, int32_t c) {
  const weld::Command m = read_command(c);
  const int32_t node1 = optional_node(m.node1, c), node2 = optional_node(m.node2, c);
  if (m.type < 1 || m.type > 3) error0_(kw, c, 1, 2, kMsgInvalidWeldSectionType, 1);
  if (m.type == 3 && m.root_offset == 0.0)
    error0_(kw, c, 1, 6, kMsgOneQuadSectionZeroRootOffset, 1);
  if (m.type != 3 && m.root_offset != 0.0)
    error0_(kw, c, 1, 6, kMsgRootOffsetNeedsOneQuadSection, 1);
  const std::vector<int32_t> path = read_path(m, c);
  if (m.elements < 0) error1_(kw, c, 1, 4, kMsgInvalidValue, 1, m.elements, 0, 0);
  // An open path needs two nodes, a closed one three besides the repeated node.
  const bool closed = path.size() >= 2 && path.front() == path.back();
  if (path.size() < 2 || (closed && path.size() < 4) || !path_has_sections(mesh, path))
    error1_(kw, c, 1, 1, kMsgInvalidValue, 1, m.set_id, 0, 0);
  if (!(m.throat > 0.0)) error0_(kw, c, 1, 5, kMsgInvalidValue, 1);
  // Element and node IDs of the bead must fit their eight columns; a count
  // beyond them is refused before its stations are allocated.
  const int64_t cells = m.type == 2 ? 3 : 1, per_station = std::array<int64_t, 3>{3, 7, 4}[m.type - 1];
  if (ig(kLargestElementId) + cells * m.elements > kLargestWrittenId ||
      ig(kLargestNodeId) + per_station * (static_cast<int64_t>(m.elements) + 1) > kLargestWrittenId)
    error1_(kw, c, 1, 4, kMsgInvalidValue, 1, m.elements, 0, 0);
  const weld::FaceList faces(
      mesh, weld::weld_face_list(mesh, exterior, path, 1.4142135623730951 * m.throat));
  const weld::Stations stations = weld::weld_stations(mesh, faces, m, path, node1, node2);
  if (stations.legless) {
    const int32_t field = stations.legless_field;
    error1_(kw, c, 1, field, kMsgInvalidValue, 1,
            field == 7 ? m.node1 : (field == 8 ? m.node2 : m.set_id), 0, 0);
  }
  Written w;
  w.part_id = m.part_id;
  const int32_t field = weld::weld_bead(mesh, faces, m, path, stations, w.bead);
  if (field == 4) error1_(kw, c, 1, 4, kMsgInvalidValue, 1, m.elements, 0, 0);
  if (field != 0) error1_(kw, c, 1, field, kMsgInvalidValue, 1, m.set_id, 0, 0);
  return w;
}

void terminate_run() {
  const std::string line = blank_padded("*** Termination after weld generation ***", 58);
  unit_write_line(kUnitScreen, line);
  unit_flush(kUnitScreen);
  if (ig(kLogFilesFlag) == 1) {
    unit_write_line(kUnitInfo, line);
    unit_flush(kUnitInfo);
  }
  stop_code_(0);
}

}  // namespace

weld::Mesh weld::model_mesh() {
  weld::Mesh mesh;
  mesh.face = db_view(slot::ip_face_1).data();
  mesh.face_normal = db_view(slot::ip_face_norm).data();
  mesh.coord = db_view(slot::ip_node_coord).data();
  if (db_view(slot::ip_node_norm).size() >= 3 * static_cast<int64_t>(ig(kNodeCount)))
    mesh.node_normal = db_view(slot::ip_node_norm).data();
  mesh.ccon1 = db_view(slot::ip_node_ccon1).data();
  mesh.ccon2 = db_view(slot::ip_node_ccon2).data();
  mesh.faces = ig(kFaceCount);
  return mesh;
}

void generate_weld_() {
  const int32_t commands = keyword_command_count(kw);
  if (commands < 1) return;
  const weld::Mesh mesh = weld::model_mesh();
  std::vector<int32_t> exterior;
  for (int32_t f = 1; f <= mesh.faces; ++f)
    if (db_at(slot::ip_face_ext, f) == 1) exterior.push_back(f);
  std::vector<Written> beads;
  for (int32_t c = 1; c <= commands; ++c) beads.push_back(build_command(mesh, exterior, c));
  // IDs continue from the model's largest across the commands; every one
  // must fit its eight columns.
  int64_t node_id = ig(kLargestNodeId), element_id = ig(kLargestElementId);
  for (int32_t c = 1; c <= commands; ++c) {
    const weld::Bead& b = beads[static_cast<size_t>(c - 1)].bead;
    node_id += static_cast<int64_t>(b.nodes.size());
    element_id += static_cast<int64_t>(b.elements.size());
    if (node_id > kLargestWrittenId)
      error1_(kw, c, 0, 0, kMsgInvalidNodeId, 1,
              static_cast<int32_t>(std::min<int64_t>(node_id, INT32_MAX)), 0, 0);
    if (element_id > kLargestWrittenId)
      error1_(kw, c, 0, 0, kMsgInvalidElementId, 1,
              static_cast<int32_t>(std::min<int64_t>(element_id, INT32_MAX)), 0, 0);
  }
  SolidMeshText file("weld.k");
  int32_t next_node = ig(kLargestNodeId), next_element = ig(kLargestElementId);
  for (const Written& w : beads) {
    const int32_t base = next_node;
    file.line("*NODE");
    for (const weld::V& x : w.bead.nodes) file.node(++next_node, x[0], x[1], x[2]);
    file.line("*ELEMENT_SOLID");
    for (const std::array<int32_t, 8>& e : w.bead.elements) {
      std::array<int32_t, 10> words{++next_element, w.part_id};
      for (int k = 0; k < 8; ++k)
        words[static_cast<size_t>(k + 2)] = base + e[static_cast<size_t>(k)];
      file.element(words);
    }
  }
  file.finish();
  terminate_run();
}
