// Small in-memory meshes for the mass, part data, initial velocity and output
// selection tests: nodes, solid elements with hand-set point volumes, shells,
// parts and materials written straight into the named arrays, the
// node-to-element incidence, and commands written into the keyword store.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "keyword_positions.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model_masses.h"
#include "model_tables.h"
#include "support/scratch_run.h"
#include "units.h"

namespace masses_test {

using Vec3 = std::array<double, 3>;

// Collects nodes, elements, parts and materials in plain vectors and writes them in one go into
// the named arrays that the mass and table routines read. A test first describes its mesh with
// block(), solid() or shell(), adjusts parts_, materials_ or point volumes if it needs to, and
// then calls build(); changes to the vectors after that do not reach the arrays. Commands take a
// separate path, straight into the keyword store. Results are read back from the arrays or from
// the log files, which are closed for reading.
struct Element {
  int32_t cls, id, part;
  // Internal node indices counted from 1, as node() and fresh_node() return them. The part above
  // is a user ID and becomes an index only in write_elements().
  std::vector<int32_t> nodes;
  std::vector<double> volumes;  // one per integration point
};

class MassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("masses");
    start_scratch_run(folder_, 1 << 14);
    clear_keyword_store();
    // Every command written by store() gets a position record that refers to this file, so the
    // name has to be registered before the first command.
    file_ = add_input_file_name_("deck.k");
    unit_open(kUnitInfo, (folder_ / "kestrom.info").string(), UnitMode::kWrite);
    unit_open(kUnitAttention, (folder_ / "kestrom.att").string(), UnitMode::kWrite);
    ig(kLogFilesFlag) = 1;
  }
  void TearDown() override {
    unit_close(kUnitAttention);
    clear_keyword_store();
    end_scratch_run(folder_);
  }

 public:
  // ---- Mesh ------------------------------------------------------------------------------
  // A node at x (the same node for the same position, 1e-9 apart).
  int32_t node(const Vec3& x) {
    // Coordinates become whole multiples of 1e-9, so that rounding noise does not split a node:
    // 0.1 + 0.2 and 0.3 both give the key 300000000.
    const auto key = std::make_tuple(std::llround(x[0] * 1e9), std::llround(x[1] * 1e9),
                                     std::llround(x[2] * 1e9));
    const auto found = node_index_.find(key);
    if (found != node_index_.end()) return found->second;
    coords_.push_back(x);
    return node_index_[key] = static_cast<int32_t>(coords_.size());
  }
  // A node of its own (a higher-order node no other element shares).
  int32_t fresh_node(const Vec3& x) {
    // Not entered in node_index_, so neither another call here nor a later node() at the same
    // position returns this node.
    coords_.push_back(x);
    return static_cast<int32_t>(coords_.size());
  }
  // Solid element of class cls over its node list with the element volume
  // spread evenly over its points; returns its user ID.
  int32_t solid(int32_t cls, std::vector<int32_t> nodes, double volume, int32_t part = 1) {
    // Solids and shells draw from the same counter, so user IDs are unique over all classes and
    // run from 1 in the order of creation.
    const int32_t id = next_id_++;
    // The point volumes add up to the given volume. Tests overwrite single entries before build()
    // to make an element bad.
    std::vector<double> v(static_cast<size_t>(kClassPoints[cls]), volume / kClassPoints[cls]);
    elements_.push_back({cls, id, part, std::move(nodes), std::move(v)});
    return id;
  }
  int32_t shell(int32_t n1, int32_t n2, int32_t n3, int32_t n4, int32_t part = 1) {
    const int32_t id = next_id_++;
    // A triangle is passed by repeating its last corner as n4. The volume list stays empty, since
    // shell volumes are written as zeros by write_elements().
    elements_.push_back({kShell, id, part, {n1, n2, n3, n4}, {}});
    return id;
  }
  // The reference points into elements_, so adding another element may invalidate it.
  Element& element_with_id(int32_t id) {
    for (Element& e : elements_)
      if (e.id == id) return e;
    throw std::runtime_error("no element");
  }

  // The corner node of the block at lattice point (i, j, k), unit cells.
  int32_t lattice(int i, int j, int k) { return node({double(i), double(j), double(k)}); }
  // Corners of unit cell (i, j, k) in hexahedron order.
  std::array<int32_t, 8> cell(int i, int j, int k) {
    // Lower layer first, then the upper one in the same turn, so c[6] lies diagonally opposite
    // c[0]. The corners come from node(), which makes neighbouring cells share them.
    return {lattice(i, j, k),
            lattice(i + 1, j, k),
            lattice(i + 1, j + 1, k),
            lattice(i, j + 1, k),
            lattice(i, j, k + 1),
            lattice(i + 1, j, k + 1),
            lattice(i + 1, j + 1, k + 1),
            lattice(i, j + 1, k + 1)};
  }
  // The block of nx x ny x nz unit cells meshed with class cls: a hexahedron
  // per cell, six tetrahedra or two prisms; nodes beyond the corners are of
  // their own element (placed at the cell centre).
  void block(int32_t cls, int nx = 3, int ny = 2, int nz = 2, int32_t part = 1) {
    // x runs fastest, so in a first block of 3 x 2 x 2 hexahedra cell (i, j, k) gets the ID 1 + i
    // + 3 (j + 2 k); the last cell (2, 1, 1) is 12.
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const auto c = cell(i, j, k);
          const Vec3 centre{i + 0.5, j + 0.5, k + 0.5};
          auto pieces = [&]() -> std::vector<std::vector<int32_t>> {
            if (is_hexahedron(cls)) return {{c.begin(), c.end()}};
            // All six share the diagonal from c[0] to c[6], and the other two corners walk the
            // ring 1, 2, 3, 7, 4, 5 around it. Each has the volume 1/6, which the even split below
            // relies on.
            if (is_tetrahedron(cls))
              return {{c[0], c[1], c[2], c[6]}, {c[0], c[2], c[3], c[6]}, {c[0], c[3], c[7], c[6]},
                      {c[0], c[7], c[4], c[6]}, {c[0], c[4], c[5], c[6]}, {c[0], c[5], c[1], c[6]}};
            // The cut runs through c[0], c[2], c[6] and c[4] and leaves two halves of volume 1/2.
            return {{c[0], c[1], c[2], c[4], c[5], c[6]}, {c[0], c[2], c[3], c[4], c[6], c[7]}};
          }();
          for (auto& nodes : pieces) {
            // The volume is set by hand and not computed from coordinates, so extra nodes piled up
            // at the cell centre do not disturb it.
            const double volume = 1.0 / static_cast<double>(pieces.size());
            // Linear classes already have their full node list here and get no extra nodes.
            while (static_cast<int32_t>(nodes.size()) < kClassNodes[cls])
              nodes.push_back(fresh_node(centre));
            solid(cls, nodes, volume, part);
          }
        }
  }

  // ---- Parts and materials ---------------------------------------------------------------
  struct Part {
    // The index counts from 1 and may lie beyond materials_; write_parts() then adds empty
    // material records up to it.
    int32_t id, material;  // material: internal index
    double thickness = 0.0;
    std::string title;
  };
  struct Material {
    int32_t id, type;
    double density;
  };
  std::vector<Part> parts_ = {{1, 1, 0.0, "block"}};
  // With this density a unit cell weighs 7850.
  std::vector<Material> materials_ = {{1, 1, 7850.0}};

  // ---- Writing the arrays ----------------------------------------------------------------
  template <class S, class T>
  static void put(S s, const std::vector<T>& values) {
    // Grows the array only by what is missing: with room for 4 and 6 values, 2 entries are added.
    // It never shrinks, so entries behind the new values keep their old contents. An empty list
    // still leaves room for one entry.
    const int64_t have = db_capacity(DbView<T>::kPool, s);
    const int64_t n = std::max<int64_t>(static_cast<int64_t>(values.size()), 1);
    if (have < n) db_expand(s, n - have);
    for (size_t j = 0; j < values.size(); ++j) db_at(s, static_cast<int64_t>(j) + 1) = values[j];
  }

  void build() {
    const int32_t n = static_cast<int32_t>(coords_.size());
    // Has to be set before write_incidence(), which takes its node count from here.
    ig(kNodeCount) = n;
    std::vector<double> coord;
    for (const Vec3& x : coords_) coord.insert(coord.end(), x.begin(), x.end());
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_ini_coord, coord);
    put(slot::ip_node_velo, std::vector<double>(3 * n, 0.0));
    put(slot::ip_node_rad, std::vector<double>(3 * n, 0.0));
    // Nodal masses start at zero. A test that wants another starting value must write it after
    // build(), or it is overwritten here.
    put(slot::ip_node_mass, std::vector<double>(n, 0.0));
    put(slot::ip_node_vabs, std::vector<double>(n, 0.0));
    put(slot::ip_scratch_1, std::vector<int32_t>(n, 0));
    std::vector<int32_t> i2u(n);
    // User IDs equal internal indices, so the same list serves as the map in both directions.
    for (int32_t k = 0; k < n; ++k) i2u[k] = k + 1;
    put(slot::ip_node_i2u, i2u);
    put(slot::ip_node_u2i, i2u);
    ig(kLargestNodeId) = n;
    write_parts();
    write_elements();
    write_incidence();
  }

  void write_parts() {
    const int32_t np = static_cast<int32_t>(parts_.size()),
                  nm = static_cast<int32_t>(materials_.size());
    ig(kPartCount) = np;
    ig(kMaterialCount) = nm;
    std::vector<int32_t> part_i2u, matid;
    std::vector<double> rdata(1000 * static_cast<size_t>(np), 0.0);
    std::vector<char> titles(160 * static_cast<size_t>(np), ' ');
    for (int32_t p = 0; p < np; ++p) {
      part_i2u.push_back(parts_[p].id);
      matid.push_back(parts_[p].material);
      // Each part owns 1000 reals and the thickness is the second of them; for the second part
      // that is offset 1001.
      rdata[1000 * p + 1] = parts_[p].thickness;
      // Titles are blank padded in fields of 160 characters. A title must fit its field, because
      // its whole length is copied.
      std::copy(parts_[p].title.begin(), parts_[p].title.end(), titles.begin() + 160 * p);
    }
    put(slot::ip_part_i2u, part_i2u);
    put(slot::ip_part_matid, matid);
    put(slot::ip_part_eosid, std::vector<int32_t>(np, 0));
    put(slot::ip_part_rdata, rdata);
    put(slot::ip_part_title, titles);
    // Material records also for indices beyond the defined ones (dummy
    // materials), all zero.
    int32_t records = nm;
    // With one material and a part that refers to index 2, two records are written while the
    // material count stays 1; the second has ID, type and density zero.
    for (const Part& p : parts_) records = std::max(records, p.material);
    std::vector<int32_t> mat_i2u, mat_type;
    std::vector<double> parm(200 * static_cast<size_t>(records), 0.0);
    for (int32_t m = 0; m < nm; ++m) {
      mat_i2u.push_back(materials_[m].id);
      mat_type.push_back(materials_[m].type);
      // The density is the first of the 200 reals of a material.
      parm[200 * m] = materials_[m].density;
    }
    mat_i2u.resize(static_cast<size_t>(records), 0);
    mat_type.resize(static_cast<size_t>(records), 0);
    put(slot::ip_mat_i2u, mat_i2u);
    put(slot::ip_mat_type, mat_type);
    put(slot::ip_mat_parm, parm);
  }

  // Returns the position counted from 1, or 0 for an ID that no part has.
  int32_t part_index(int32_t part_id) const {
    for (size_t p = 0; p < parts_.size(); ++p)
      if (parts_[p].id == part_id) return static_cast<int32_t>(p + 1);
    return 0;
  }

  void write_elements() {
    int32_t largest = 0;
    for (const Element& e : elements_) largest = std::max(largest, e.id);
    ig(kLargestElementId) = largest;
    // Indexed by user ID, with three integers per ID in the first table and two in the second. IDs
    // that belong to no element keep zeros.
    std::vector<int32_t> u2i(3 * static_cast<size_t>(largest), 0),
        u2k(2 * static_cast<size_t>(largest), 0);
    // Elements are numbered anew within each class. With a kHexq element of ID 1 followed by six
    // kTetl elements, ID 2 becomes index 1 of its class.
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      std::vector<int32_t> nodes, pid, ids;
      std::vector<double> volume;
      for (const Element& e : elements_) {
        if (e.cls != c) continue;
        nodes.insert(nodes.end(), e.nodes.begin(), e.nodes.end());
        volume.insert(volume.end(), e.volumes.begin(), e.volumes.end());
        pid.push_back(part_index(e.part));
        ids.push_back(e.id);
        // Taken after the ID was appended, so it counts from 1.
        const size_t index = ids.size();
        u2i[3 * (e.id - 1)] = static_cast<int32_t>(index);
        u2i[3 * (e.id - 1) + 2] = c;
        u2k[2 * (e.id - 1)] = static_cast<int32_t>(index);
        u2k[2 * (e.id - 1) + 1] = c;
      }
      const int32_t count = static_cast<int32_t>(ids.size());
      ig(kSolidCountFirst + c - 1) = count;
      // The zero count is already written at this point, but the class gets no arrays; a test
      // relies on their capacity staying 0.
      if (count == 0) continue;
      const ClassArrays& a = class_arrays(c);
      put(a.node, nodes);
      put(a.pid, pid);
      put(a.i2u, ids);
      put(a.fail, std::vector<int32_t>(count, 0));
      put(a.volume, volume);
      put(a.mass, std::vector<double>(count, 0.0));
      put(a.mscale, std::vector<double>(2 * static_cast<size_t>(count), 0.0));
      // The tensor arrays hold 6 or 9 values per integration point, not per element. They start at
      // zero, so an identity found later must come from the init routines.
      const int64_t points = static_cast<int64_t>(count) * kClassPoints[c];
      put(a.umat, std::vector<double>(6 * points, 0.0));
      put(a.ini_fmat, std::vector<double>(9 * points, 0.0));
      put(a.rmat, std::vector<double>(9 * points, 0.0));
    }
    std::vector<int32_t> snodes, spid, sids;
    for (const Element& e : elements_) {
      if (e.cls != kShell) continue;
      snodes.insert(snodes.end(), e.nodes.begin(), e.nodes.end());
      spid.push_back(part_index(e.part));
      sids.push_back(e.id);
      // Shells are entered in the first table only; in the second their IDs stay zero.
      u2i[3 * (e.id - 1)] = static_cast<int32_t>(sids.size());
      u2i[3 * (e.id - 1) + 2] = kShell;
    }
    ig(kShellCount) = static_cast<int32_t>(sids.size());
    if (!sids.empty()) {
      put(slot::ip_shell_node, snodes);
      put(slot::ip_shell_pid, spid);
      put(slot::ip_shell_i2u, sids);
      put(slot::ip_shell_volume, std::vector<double>(sids.size(), 0.0));
      put(slot::ip_shell_mass, std::vector<double>(sids.size(), 0.0));
    }
    put(slot::ip_element_u2i, u2i);
    put(slot::ip_element_u2k, u2k);
  }

  // Node-to-element pairs of every node of every element.
  void write_incidence() {
    const int32_t n = ig(kNodeCount);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> at(static_cast<size_t>(n) + 1);
    std::vector<int32_t> index_in_class(kShell + 1, 0);
    for (const Element& e : elements_) {
      // Gives the same index as write_elements(), because both walk elements_ in the same order
      // and count per class.
      const int32_t index = ++index_in_class[static_cast<size_t>(e.cls)];
      for (int32_t v : e.nodes) {
        auto& list = at[static_cast<size_t>(v)];
        // A triangle names its last corner twice but must appear once at that node. Comparing with
        // the last pair is enough, because all nodes of an element are handled before the next
        // element starts.
        if (list.empty() || list.back() != std::make_pair(index, e.cls))
          list.emplace_back(index, e.cls);
      }
    }
    std::vector<int32_t> ccon1(static_cast<size_t>(n) + 1, 1), ccon2;
    for (int32_t v = 1; v <= n; ++v) {
      // Running start positions counted in pairs from 1: the pairs of node v are ccon1[v - 1] up
      // to ccon1[v] - 1. If node 1 has one pair and node 2 has two, the entries are 1, 2, 4, and
      // node 2 owns pairs 2 and 3, which are integers 3 to 6 of the second list.
      ccon1[v] = ccon1[v - 1] + static_cast<int32_t>(at[v].size());
      for (auto [e, c] : at[v]) ccon2.push_back(e), ccon2.push_back(c);
    }
    put(slot::ip_node_ccon1, ccon1);
    put(slot::ip_node_ccon2, ccon2);
  }

  // ---- Keyword store ----------------------------------------------------------------------
  void store(int32_t kw, const std::vector<int32_t>& ints, const std::vector<double>& reals = {},
             const std::vector<double>& functions = {}, const std::string& chars = "") {
    if (!ints.empty()) db_append(db_sub(slot::ip_ikey, kw), ints);
    if (!reals.empty()) {
      db_append(db_sub(slot::ip_rkey, kw), reals);
      std::vector<double> f = functions;
      // The function list is brought to the length of the reals, with 0 for values that were given
      // no function number.
      f.resize(reals.size(), 0.0);
      db_append(db_sub(slot::ip_rfcn, kw), f);
    }
    if (!chars.empty()) db_append(db_sub(slot::ip_ckey, kw), chars);
    // The record length is kept per keyword and not per command, so all commands stored under one
    // keyword must have the same sizes.
    keyword_record_length(kPoolI, kw) = static_cast<int64_t>(ints.size());
    keyword_record_length(kPoolR, kw) = static_cast<int64_t>(reals.size());
    keyword_record_length(kPoolC, kw) = static_cast<int64_t>(chars.size());
    ++keyword_command_count(kw);
    // Uses the count after the increment, so the first command of a keyword gets 10 and the second
    // 20.
    add_keyword_position_record_(kw, file_, 10 * keyword_command_count(kw), 0);
  }

  // A SET_NODE or SET_ELEMENT command as the card reader leaves it (members
  // by user ID).
  void set_command(int32_t keyword, int32_t id, std::vector<int32_t> members) {
    members.insert(members.begin(), id);
    // Set 5 with members 1 and 2 is stored as 5, 1, 2, -14378. The end mark takes the place of a
    // record length, which is not written here because sets vary in size.
    members.push_back(-14378);
    db_append(db_sub(slot::ip_ikey, keyword), members);
    std::string text(80, ' ');
    text += '*';
    db_append(db_sub(slot::ip_ckey, keyword), text);
    ++keyword_command_count(keyword);
  }
  void node_set(int32_t id, std::vector<int32_t> members) {
    set_command(kKeywordSetNode, id, std::move(members));
  }

  // One INITIAL_VELOCITY command.
  struct Velocity {
    int32_t type = 6, entity = 1, csys = 0, transform = 0, replace = 0;
    Vec3 v0{}, spin{}, x0{}, gradient{};
    std::array<int32_t, 3> functions{};
    std::string title;
  };
  void initial_velocity(const Velocity& c) {
    std::vector<double> reals;
    // Twelve reals in a fixed order: v0, spin, x0, gradient.
    for (const Vec3* part : {&c.v0, &c.spin, &c.x0, &c.gradient})
      reals.insert(reals.end(), part->begin(), part->end());
    // Belongs to the three components of v0; store() fills the other nine with 0.
    std::vector<double> f = {double(c.functions[0]), double(c.functions[1]),
                             double(c.functions[2])};
    std::string title = c.title;
    // Pads or cuts the title to 160 characters, which keeps the record length equal for all
    // commands.
    title.resize(160, ' ');
    store(kKeywordInitialVelocity, {c.type, c.entity, c.csys, c.transform, c.replace}, reals, f,
          title);
  }

  // ---- Reading back -----------------------------------------------------------------------
  std::string read_file(const std::string& name) const {
    // Closing brings buffered text to disk. The units stay closed afterwards, so read only after
    // the last step that is expected to log.
    unit_close(kUnitInfo);
    unit_close(kUnitAttention);
    std::ifstream in(folder_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    // A line end closes a line and does not open a new one: "a\n\n" gives "a" and one empty line.
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }
  // The lines from the one equal to `heading` to the next heading or the end.
  std::vector<std::string> info_block(const std::string& heading) const {
    const auto all = lines_of(read_file("kestrom.info"));
    std::vector<std::string> block;
    bool in = false;
    for (const std::string& line : all) {
      // Compared before the check for '[', so the heading does not end its own block. Without a
      // match the result is empty.
      if (line == heading)
        in = true;
      else if (in && !line.empty() && line[0] == '[')
        break;
      if (in) block.push_back(line);
    }
    return block;
  }
  static std::string info_line(std::string_view label, std::string_view value) {
    std::string l(label);
    // Also cuts a label that is longer than the column.
    l.resize(kInfoLabelWidth, ' ');
    return l + std::string(value);
  }

  double node_mass(int32_t n) const { return db_at(slot::ip_node_mass, n); }
  // The first of three values per node; node 2 starts at entry 4.
  double node_radius(int32_t n) const { return db_at(slot::ip_node_rad, 3LL * n - 2); }
  Vec3 velocity(int32_t n) const {
    const double* v = node_velo_ptr(n);
    return {v[0], v[1], v[2]};
  }

  std::filesystem::path folder_;
  int32_t file_ = 0;
  std::vector<Vec3> coords_;
  std::map<std::tuple<long long, long long, long long>, int32_t> node_index_;
  std::vector<Element> elements_;
  int32_t next_id_ = 1;
};

}  // namespace masses_test
