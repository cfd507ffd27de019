// The keyword-deck restart writer: for every dump a state deck of the parts
// of the restart selection (nodes at their current positions, the elements
// that have not failed, a reference to the binary state file), the mesh file,
// the binary state file of the integration points and the node velocity file.
// The output driver calls it where the points' state belongs to the current
// nodes (output_driver.cpp, restart_dump).
//
// Every file goes to "<name>.tmp" first. When all are complete the old state
// deck is removed, the other files are moved into place and the deck last, so
// a deck under its final name always comes with the files written with it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cfd_entry.h"
#include "class_arrays.h"
#include "connectors/ties/merge_setup.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "globals.h"
#include "gpu_memory.h"
#include "keyword_ids.h"
#include "keyword_positions.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_tables.h"
#include "output/restart/check_value.h"
#include "output/restart/restart_ascii.h"
#include "output/restart/restart_bolts.h"
#include "output/restart/restart_contact.h"
#include "output/restart/restart_joints_sensors.h"
#include "output/restart/restart_lines.h"
#include "output/restart/restart_rebar.h"
#include "output/restart/restart_springs.h"
#include "output_entry.h"
#include "particles_entry.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

// ---- Files ---------------------------------------------------------------------------

struct OpenedFile {
  int unit;
  std::string path;
};

[[noreturn]] void stop_run_time(const std::string& line) {
  std::cerr << line << std::endl;
  stop_code_(2);
}

// The restart files of one write, each open on its temporary name.
class RestartFileSet {
 public:
  ~RestartFileSet() {
    for (const OpenedFile& f : files_) {
      unit_close(f.unit);
      std::error_code error;
      fs::remove(f.path + ".tmp", error);
    }
  }
  void open(int unit, const std::string& path, bool binary) {
    if (!unit_open(unit, path + ".tmp", binary ? UnitMode::kBinaryWrite : UnitMode::kWrite))
      fail("Error: can not open restart file " + path + ": " + std::strerror(errno));
    unit_keep_write_faults(unit);  // commit checks every file
    files_.push_back({unit, path});
  }
  bool is_open(int unit) const {
    return std::any_of(files_.begin(), files_.end(),
                       [unit](const OpenedFile& f) { return f.unit == unit; });
  }
  // Closes the unit and removes its file: nothing was written to it.
  void discard(int unit) {
    const auto at = std::find_if(files_.begin(), files_.end(),
                                 [unit](const OpenedFile& f) { return f.unit == unit; });
    if (at == files_.end()) return;
    unit_close(unit);
    std::error_code error;
    fs::remove(at->path + ".tmp", error);
    files_.erase(at);
  }
  const std::string& path(int unit) const {
    return std::find_if(files_.begin(), files_.end(),
                        [unit](const OpenedFile& f) { return f.unit == unit; })
        ->path;
  }
  // Closes every file; when all were written whole, removes the old deck and
  // moves the files into place, the deck (unit 11) last.
  void commit() {
    for (const OpenedFile& f : files_) {
      std::FILE* file = unit_file(f.unit);
      const bool whole = file != nullptr && std::fflush(file) == 0 && std::ferror(file) == 0;
      const int code = errno;
      unit_close(f.unit);
      if (!whole) fail("Error: can not write restart file " + f.path + ": " + std::strerror(code));
    }
    std::error_code error;
    const std::string& deck = path(kUnitStateDeck);
    fs::remove(deck, error);
    for (const OpenedFile& f : files_)
      if (f.unit != kUnitStateDeck) move(f.path);
    move(deck);
    files_.clear();
  }

  // Removes the temporary files and ends the run with exit code 2.
  [[noreturn]] void fail(const std::string& what) {
    for (const OpenedFile& f : files_) {
      unit_close(f.unit);
      std::error_code error;
      fs::remove(f.path + ".tmp", error);
    }
    files_.clear();
    stop_run_time(what);
  }

 private:
  void move(const std::string& path) {
    std::error_code error;
    fs::rename(path + ".tmp", path, error);
    if (error) fail("Error: can not move restart file " + path + " into place: " + error.message());
  }
  std::vector<OpenedFile> files_;
};

std::string base_name(const std::string& path) {
  return fs::path(path).filename().string();
}

// ---- Element cards -------------------------------------------------------------------

// How one class is written: its deck and mesh headers, whether the deck
// starts with an ID line "(i10,a1,i10)", the node counts of the deck's node
// lines (the first holding ID and part when there is no ID line) and their
// local nodes when not 1, 2, 3, ..., and the local nodes of the eight-node
// mesh line (none: the deck line is the mesh line).
struct CardForm {
  int32_t cls;
  int group;  // classes of one group share their header
  const char* deck_header;
  const char* mesh_header;
  bool id_line;
  std::array<int32_t, 8> deck_lines;
  std::array<int32_t, 8> deck_nodes;
  std::array<int32_t, 8> mesh_nodes;
};

constexpr std::array<int32_t, 8> kInOrder{};
constexpr std::array<int32_t, 8> kTetCorners{1, 2, 3, 4, 4, 4, 4, 4};
constexpr std::array<int32_t, 8> kHexCorners{1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<int32_t, 8> kPrismCorners{1, 2, 3, 4, 5, 5, 6, 6};

// In writing order.
constexpr CardForm kCardForms[] = {
    {kShell, 0, "*ELEMENT_SHELL", "*ELEMENT_SHELL", false, {4}, kInOrder, kInOrder},
    {kTetl, 1, "*ELEMENT_SOLID", "*ELEMENT_SOLID", false, {8}, kTetCorners, kInOrder},
    {kHexl, 1, "*ELEMENT_SOLID", "*ELEMENT_SOLID", false, {8}, kInOrder, kInOrder},
    {kPril, 1, "*ELEMENT_SOLID", "*ELEMENT_SOLID", false, {8}, kPrismCorners, kInOrder},
    {kTetq, 2, "*ELEMENT_QTET", "*ELEMENT_LTET", true, {10}, kInOrder, kTetCorners},
    {kHexq, 3, "*ELEMENT_QHEX", "*ELEMENT_SOLID", true, {10, 10, 7}, kInOrder, kHexCorners},
    {kTetc, 4, "*ELEMENT_CTET", "*ELEMENT_LTET", true, {10, 10}, kInOrder, kTetCorners},
    {kHexc,
     5,
     "*ELEMENT_CHEX",
     "*ELEMENT_SOLID",
     true,
     {10, 10, 10, 10, 10, 10, 4},
     kInOrder,
     kHexCorners},
    {kPriq, 6, "*ELEMENT_QPRISM", "*ELEMENT_SOLID", false, {8, 10}, kInOrder, kPrismCorners},
    {kPric,
     7,
     "*ELEMENT_CPRISM",
     "*ELEMENT_SOLID",
     true,
     {10, 10, 10, 10},
     kInOrder,
     kPrismCorners},
};

const CardForm* card_form(int32_t cls) {
  for (const CardForm& f : kCardForms)
    if (f.cls == cls) return &f;
  return nullptr;
}

// "(i10,n(",",i10))" for a line of n + 1 integers.
std::string integer_line(const std::vector<int32_t>& values) {
  std::vector<FortItem> items(values.begin(), values.end());
  return restart_card("(i10," + std::to_string(values.size() - 1) + "(\",\",i10))", items,
                      kRestartLongLine);
}

// The cards of one element as buffers: the ID line (short), the node lines
// and the mesh line (long).
struct ElementBuffers {
  std::string id_line;
  std::vector<std::string> node_lines;
  std::string mesh_line;
};

ElementBuffers element_buffers(const CardForm& form, int32_t id, int32_t part,
                               std::span<const int32_t> nodes) {
  ElementBuffers b;
  if (form.id_line) b.id_line = restart_card("(i10,a1,i10)", {id, ",", part}, kRestartShortLine);
  int32_t next = 1;
  for (int32_t count : form.deck_lines) {
    if (count == 0) break;
    std::vector<int32_t> values;
    if (!form.id_line && b.node_lines.empty()) values = {id, part};
    for (int32_t k = 0; k < count; ++k) {
      const int32_t local = form.deck_nodes[0] != 0 ? form.deck_nodes[k] : next + k;
      values.push_back(nodes[static_cast<size_t>(local - 1)]);
    }
    next += count;
    b.node_lines.push_back(integer_line(values));
  }
  if (form.mesh_nodes[0] == 0) {
    b.mesh_line = b.node_lines.front();
  } else {
    std::vector<int32_t> values{id, part};
    for (int32_t local : form.mesh_nodes) values.push_back(nodes[static_cast<size_t>(local - 1)]);
    b.mesh_line = integer_line(values);
  }
  return b;
}

struct ElementWriter {
  const RestartFileSet& files;
  std::span<const int32_t> part_flags;
  int written_group = -1;

  // User ID of an internal node: through the split-node map while node
  // splitting is active.
  static int32_t user_node(int32_t n) {
    if (ig(kNodeSplitting) != 0) {
      const int32_t from = db_at(slot::ip_split_n2m, n);
      if (from != 0) n = from;
    }
    return node_i2u_(n);
  }

  void element(const CardForm& form, int32_t id, int32_t part, std::span<const int32_t> nodes) {
    const bool mesh = files.is_open(kUnitStateMesh);
    if (written_group != form.group) {
      written_group = form.group;
      write_restart_line_(form.deck_header, kUnitStateDeck);
      if (mesh) write_restart_line_(form.mesh_header, kUnitStateMesh);
    }
    const ElementBuffers b = element_buffers(form, id, part, nodes);
    if (form.id_line) write_restart_line_(b.id_line, kUnitStateDeck);
    for (const std::string& line : b.node_lines) write_restart_line_long_(line, kUnitStateDeck);
    if (mesh) write_restart_line_long_(b.mesh_line, kUnitStateMesh);
  }

  void write_class(const CardForm& form) {
    const bool shell = form.cls == kShell;
    const int32_t count = shell ? ig(kShellCount) : solid_element_count(form.cls);
    if (count <= 0) return;
    const DbView<int32_t> pid = db_view(shell ? slot::ip_shell_pid : class_arrays(form.cls).pid);
    const DbView<int32_t> node = db_view(shell ? slot::ip_shell_node : class_arrays(form.cls).node);
    const int32_t per = class_node_count(form.cls);
    std::vector<int32_t> users(static_cast<size_t>(per));
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t part = pid(e);
      if (part < 1 || static_cast<size_t>(part) > part_flags.size() || part_flags[part - 1] != 1)
        continue;
      if (!shell && element_fail_(e, form.cls) == 1) continue;
      for (int32_t k = 1; k <= per; ++k)
        users[static_cast<size_t>(k - 1)] =
            user_node(node(static_cast<int64_t>(per) * (e - 1) + k));
      element(form, element_i2u_(e, form.cls), part_i2u_(part), users);
    }
  }
};

// ---- Node mask ------------------------------------------------------------------------

void build_node_mask(std::span<const int32_t> restart_list, std::span<int32_t> mask,
                     std::vector<int32_t>& part_flags) {
  std::fill(mask.begin(), mask.end(), 0);
  part_flags.assign(static_cast<size_t>(std::max(ig(kPartCount), 0)), 0);
  for (int32_t p : restart_list) {
    if (p < 1 || p > ig(kPartCount)) continue;
    part_flags[static_cast<size_t>(p - 1)] = 1;
    mark_nodes_in_part_(part_i2u_(p), mask);
  }
  // A rigid body made of nodes comes whole when any of its nodes is in.
  const int32_t bodies = ig(kRigidBodyCount);
  if (bodies > 0) {
    const DbView<int32_t> pid = db_view(slot::ip_rigid_pid);
    const DbView<int32_t> ptr = db_view(slot::ip_rigid_nptr);
    const DbView<int32_t> node = db_view(slot::ip_rigid_node);
    for (int32_t b = 1; b <= bodies; ++b) {
      if (pid(b) >= 1 || ptr(b + 1) <= ptr(b)) continue;
      bool any = false;
      for (int32_t q = ptr(b); q < ptr(b + 1) && !any; ++q) any = mask[node(q) - 1] != 0;
      if (any)
        for (int32_t q = ptr(b); q < ptr(b + 1); ++q) mask[node(q) - 1] = 1;
    }
  }
  // Nodes made by crack splitting are written under the node they came from.
  if (ig(kNodeSplitting) != 0) {
    const DbView<int32_t> from = db_view(slot::ip_split_n2m);
    for (int32_t n = 1; n <= static_cast<int32_t>(mask.size()); ++n)
      if (from(n) != 0 && from(n) != n) mask[n - 1] = 0;
  }
}

// ---- Binary state files -------------------------------------------------------------------

bool element_selected(std::span<const int32_t> part_flags, int32_t cls, int32_t e) {
  const int32_t part = db_at(class_arrays(cls).pid, e);
  return part >= 1 && static_cast<size_t>(part) <= part_flags.size() && part_flags[part - 1] == 1 &&
         element_fail_(e, cls) != 1;
}

int64_t state_entry_count(std::span<const int32_t> part_flags) {
  int64_t n = 0;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    for (int32_t e = 1; e <= solid_element_count(cls); ++e)
      if (element_selected(part_flags, cls, e)) n += kClassPoints[cls];
  return n;
}

// The records of one state file, ended by the end record that carries the
// check value of their data.
class StateFileRecords {
 public:
  explicit StateFileRecords(int unit) : unit_(unit) {}
  void write(const void* data, size_t bytes) {
    check_.add(data, bytes);
    unit_write_record(unit_, data, bytes);
  }
  void end() {
    const int32_t end[2] = {kEndRecordMark, check_.word()};
    unit_write_record(unit_, end, sizeof end);
  }

 private:
  int unit_;
  CheckValue check_;
};

void write_state_file(std::span<const int32_t> part_flags, int64_t n) {
  std::vector<int32_t> ibuf(static_cast<size_t>(kStatePointIntegers * n), 0);
  std::vector<double> rbuf(static_cast<size_t>(kStatePointReals * n), 0.0);
  int64_t count = 0;
  for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
    for (int32_t e = 1; e <= solid_element_count(cls); ++e)
      if (element_selected(part_flags, cls, e))
        collect_restart_bin_(e, element_i2u_(e, cls), cls, kClassPoints[cls],
                             db_at(class_arrays(cls).pid, e), count, ibuf, rbuf);
  const int32_t type = kStateFileType;
  const int32_t block[2] = {kStateBlockPoints, static_cast<int32_t>(count)};
  StateFileRecords file(kUnitStateBinary);
  file.write(&type, sizeof type);
  file.write(block, sizeof block);
  file.write(ibuf.data(), ibuf.size() * sizeof(int32_t));
  file.write(rbuf.data(), rbuf.size() * sizeof(double));
  file.end();
}

// The velocities of the masked nodes, from `node_velocities` (3 per node).
// The velocities of the restart's nodes and of the rebar nodes that the
// rebar file defines, so that a new run that reads the file back starts its
// bars, also those no longer held by a host, at their speeds.
void write_velocity_file(std::span<const int32_t> mask, std::span<const double> node_velocities) {
  std::vector<int32_t> ids;
  std::vector<double> velocities;
  std::vector<char> rebar(mask.size(), 0);
  mark_restart_rebar_nodes(rebar);
  for (int32_t n = 1; n <= static_cast<int32_t>(mask.size()); ++n) {
    if (mask[n - 1] != 1 && rebar[n - 1] == 0) continue;
    ids.push_back(node_i2u_(n));
    const double* v = node_velocities.data() + 3 * static_cast<int64_t>(n - 1);
    velocities.insert(velocities.end(), v, v + 3);
  }
  const int32_t type = kStateFileType;
  StateFileRecords file(kUnitStateVelocity);
  file.write(&type, sizeof type);
  if (!ids.empty()) {
    const int32_t block[2] = {kStateBlockVelocities, static_cast<int32_t>(ids.size())};
    file.write(block, sizeof block);
    file.write(ids.data(), ids.size() * sizeof(int32_t));
    file.write(velocities.data(), velocities.size() * sizeof(double));
  }
  file.end();
}

// The initial sheet thickness of every restarted node that has one, so that
// a continued run measures its thinning against the same T0. Nine digits
// carry a 32-bit value through the text and back unchanged.
void write_initial_thickness(std::span<const int32_t> node_mask) {
  const int64_t nodes = ig(kNodeCount);
  const DbView<float> thick = db_view(slot::ip_forming_thick);
  if (thick.size() < 3 * nodes) return;
  bool first = true;
  for (int32_t n = 1; n <= static_cast<int32_t>(node_mask.size()) && n <= nodes; ++n) {
    const float t0 = thick(nodes + n);
    if (node_mask[n - 1] != 1 || t0 == 0.0f) continue;
    if (first) write_restart_line_("*INITIAL_THICKNESS", kUnitStateDeck);
    first = false;
    write_restart_line_(
        restart_card("(i10,(\",\",e16.9))", {node_i2u_(n), static_cast<double>(t0)},
                     kRestartShortLine),
        kUnitStateDeck);
  }
}

void write_restart_files(RestartFileSet& files, std::span<const int32_t> restart_list,
                         std::span<int32_t> node_mask, std::span<const double> node_velocities);

constexpr int kUnitStateMergeFile = 16;
constexpr int kUnitStateRebar = 15;

// The restart command keeps the merge and refinement data unless it excludes them.
bool merge_data_written() {
  return ig(kRestartOptionFirst + 3) == 0;
}

bool model_has_ties() {
  const int64_t n = ig(kNodeCount);
  if (db_view(slot::ip_node_merge_face).size() < n) return false;
  for (int64_t i = 1; i <= n; ++i)
    if (db_at(slot::ip_node_merge_face, i) != 0) return true;
  return false;
}

}  // namespace

std::string name_with_digit(int slot, size_t from_end) {
  std::string name = file_name_slot(slot);
  if (name.size() >= from_end)
    name[name.size() - from_end] = static_cast<char>('0' + ig(kDumpCounter));
  set_fixed_text(file_names_.slot[slot - 1], name);
  apply_restart_name_rule(slot);
  return file_name_slot(slot);
}

std::string restart_node_card(int32_t id, const double* x) {
  return restart_card("(i10,3(\",\",e16.8e3))", {id, x[0], x[1], x[2]}, kRestartLongLine);
}

RestartElementCards restart_element_cards(int32_t cls, int32_t id, int32_t part,
                                          std::span<const int32_t> user_nodes) {
  RestartElementCards cards;
  const CardForm* form = card_form(cls);
  if (form == nullptr) return cards;
  const ElementBuffers b = element_buffers(*form, id, part, user_nodes);
  cards.deck_header = form->deck_header;
  cards.mesh_header = form->mesh_header;
  if (form->id_line) cards.deck.push_back(restart_line_text(b.id_line));
  for (const std::string& line : b.node_lines) cards.deck.push_back(restart_line_long_text(line));
  cards.mesh = restart_line_long_text(b.mesh_line);
  return cards;
}

// ---- Entry --------------------------------------------------------------------------------

void write_restart_ascii_() {
  write_restart_ascii_({});
}

void write_restart_ascii_(std::span<const double> node_velocities) {
  if (ig(kStressOnGpu) == 1)
    for (int32_t cls = 1; cls <= kSolidClassCount; ++cls)
      if (solid_element_count(cls) > 0)
        gpu_get_memory_float_(cls, kGpuArrayInternalEnergy, db_view(class_arrays(cls).eint).data());
  if (ig(kRestartListLength) > 0) {
    const int64_t nodes = ig(kNodeCount);
    if (db_capacity(kPoolI, slot::ip_scratch_1) < nodes)
      db_expand(slot::ip_scratch_1, nodes - db_capacity(kPoolI, slot::ip_scratch_1));
    write_restart_ascii_1_(
        db_view(slot::ip_restart_list).span().first(static_cast<size_t>(ig(kRestartListLength))),
        db_view(slot::ip_scratch_1).span().first(static_cast<size_t>(nodes)), node_velocities);
  }
  if (ig(kParticleDomainPresent) != 0) write_restart_blast_();
  if (ig(kCfdOn) >= 1) cfd_(3);
}

void write_restart_ascii_1_(std::span<const int32_t> restart_list, std::span<int32_t> node_mask,
                            std::span<const double> node_velocities) {
  if (restart_list.empty()) return;
  if (node_velocities.size() < 3 * node_mask.size())
    node_velocities = db_view(slot::ip_node_velo).span().first(3 * node_mask.size());
  RestartFileSet files;
  files.open(kUnitStateDeck, name_with_digit(kSlotState, 3), false);
  files.open(kUnitStateVelocity, name_with_digit(kSlotStateVelocity, 5), true);
  if (ig(kLargestElementId) >= 1)
    files.open(kUnitStateMesh, name_with_digit(kSlotStateMesh, 3), false);
  if (ig(kContactCount) != 0)
    files.open(kUnitStateContact, name_with_digit(kSlotStateContact, 3), false);
  if (ig(kSpringCount) >= 1)
    files.open(kUnitStateSpring, name_with_digit(kSlotStateSpring, 3), false);
  if (restart_bolt_entries() >= 1)
    files.open(kUnitStateBolt, name_with_digit(kSlotStateBolt, 3), false);
  if (ig(kRebarNodeCount) >= 1)
    files.open(kUnitStateRebar, name_with_digit(kSlotStateRebar, 3), false);
  if (ig(kSensorCount) >= 1)
    files.open(kUnitStateSensor, name_with_digit(kSlotStateSensor, 3), false);
  // The merge file opens whenever the model has ties, also ties re-created
  // from *MERGE_NODE_TO_FACE records without a *MERGE command.
  if (merge_data_written() && model_has_ties())
    files.open(kUnitStateMergeFile, name_with_digit(kSlotStateMerge, 3), false);

  try {
    write_restart_files(files, restart_list, node_mask, node_velocities);
  } catch (const std::bad_alloc&) {
    files.fail("Allocation would exceed memory limit");
  }
  files.commit();
}

namespace {

void write_restart_files(RestartFileSet& files, std::span<const int32_t> restart_list,
                         std::span<int32_t> node_mask, std::span<const double> node_velocities) {
  const bool velocities = ig(kRestartOptionFirst) == 0;
  const bool state = ig(kRestartOptionFirst + 1) == 0;
  const bool contact_state = ig(kRestartOptionFirst + 2) == 0;
  std::vector<int32_t> part_flags;
  build_node_mask(restart_list, node_mask, part_flags);

  const int64_t entries = state ? state_entry_count(part_flags) : 0;
  if (entries >= 1) {
    const std::string path = name_with_digit(kSlotStateBinary, 5);
    write_restart_line_("*INCLUDE_BINARY", kUnitStateDeck);
    write_restart_line_(blank_padded(base_name(path), kRestartShortLine), kUnitStateDeck);
    files.open(kUnitStateBinary, path, true);
  }

  bool first = true;
  for (int32_t n = 1; n <= static_cast<int32_t>(node_mask.size()); ++n) {
    if (node_mask[n - 1] != 1) continue;
    if (first) {
      write_restart_line_("*NODE", kUnitStateDeck);
      if (files.is_open(kUnitStateMesh)) write_restart_line_("*NODE", kUnitStateMesh);
      first = false;
    }
    const std::string line = restart_node_card(node_i2u_(n), node_coord_ptr(n));
    write_restart_line_long_(line, kUnitStateDeck);
    if (files.is_open(kUnitStateMesh)) write_restart_line_long_(line, kUnitStateMesh);
  }

  if (velocities) write_velocity_file(node_mask, node_velocities);

  if (ig(kFormingOutput) == 1) write_initial_thickness(node_mask);

  ElementWriter elements{files, part_flags};
  for (const CardForm& form : kCardForms) elements.write_class(form);
  if (files.is_open(kUnitStateMesh)) write_restart_line_("*END", kUnitStateMesh);
  if (ig(kJointCount) >= 1) write_restart_joints_(part_flags, kUnitStateDeck);
  if (files.is_open(kUnitStateSensor)) write_restart_sensors_(part_flags, kUnitStateSensor);

  if (entries >= 1) write_state_file(part_flags, entries);
  if (files.is_open(kUnitStateContact) && contact_state)
    write_initial_contact_super_(node_mask, kUnitStateContact);
  if (merge_data_written()) {
    if (files.is_open(kUnitStateMergeFile) && !write_restart_merge_(node_mask))
      files.discard(kUnitStateMergeFile);
    const int64_t faces = ig(kFaceCount);
    if (db_view(slot::ip_face_refine).size() >= faces && faces > 0)
      write_restart_refine_interface_(
          db_view(slot::ip_face_refine).span().first(static_cast<size_t>(faces)),
          db_view(slot::ip_face_1).span(), node_mask);
  }
  if (files.is_open(kUnitStateBolt)) write_restart_bolt_(node_mask, kUnitStateBolt);
  if (files.is_open(kUnitStateRebar)) write_restart_rebar_(kUnitStateRebar);
  if (files.is_open(kUnitStateSpring)) write_restart_spring_(node_mask, kUnitStateSpring);
  write_restart_line_("*END", kUnitStateDeck);
}

}  // namespace
