// Keyword-restart blocks of the tied meshes: every node-to-face tie as a
// *MERGE_NODE_TO_FACE record (a later run re-creates the tie from it), and
// the faces on refinement interfaces as *REFINE_INTERFACE records.
#include <array>
#include <cstdint>
#include <span>

#include "connectors/ties/merge_setup.h"
#include "database.h"
#include "fortio.h"
#include "globals.h"
#include "mesh_access.h"
#include "output/restart/restart_ascii.h"
#include "units.h"

namespace {

constexpr int kUnitStateMergeFile = 16;

// Node numbers are 1-based; zero, negative and too large numbers count as unmarked.
bool marked(std::span<const int32_t> mask, int32_t n) {
  return n >= 1 && static_cast<size_t>(n) <= mask.size() && mask[static_cast<size_t>(n - 1)] != 0;
}

// An array shorter than needed is passed on as empty, and the size checks of the writer then treat
// it as absent: without face data no tie is written, without refmerge data every tie goes to the
// merge file.
std::span<const int32_t> array_or_empty(slot::I k, int64_t needed) {
  const std::span<const int32_t> a = db_view(k).span();
  return static_cast<int64_t>(a.size()) >= needed ? a : std::span<const int32_t>();
}

}  // namespace

// Writes one record per marked node whose tied face has all its corners marked: the node, then
// four face nodes, in user numbers. Ties with a nonzero refmerge entry go to the state deck, the
// others to the merge file. The result tells whether the merge file received anything.
bool write_restart_merge_2_(std::span<const int32_t> node_mask, std::span<const int32_t> merge_n2f,
                            std::span<const int32_t> merge_face, std::span<const int32_t> refmerge,
                            std::span<const int32_t> face_1, std::span<const int32_t> split_n2m,
                            bool splitting) {
  bool started[2] = {false, false};
  const size_t n = node_mask.size();
  for (size_t i = 0; i < n && i < merge_face.size(); ++i) {
    if (node_mask[i] == 0) continue;
    if (i < merge_n2f.size() && merge_n2f[i] < 0) continue;
    const int32_t f = merge_face[i];
    // A face takes six words, of which the first four are its nodes. Face 3 starts at index 12 and
    // needs at least 18 words in the array.
    if (f < 1 || 6 * static_cast<size_t>(f) > face_1.size()) continue;
    std::array<int32_t, 4> c{};
    for (size_t k = 0; k < 4; ++k) c[k] = face_1[6 * static_cast<size_t>(f - 1) + k];
    // A face with three nodes repeats its third one; a zero left here would fail the mask test
    // below and drop the tie.
    if (c[3] == 0) c[3] = c[2];
    // Nodes are mapped before the mask test, so the mask is asked about the numbers that are
    // written. A zero map entry keeps the node as it is.
    if (splitting)
      for (int32_t& v : c)
        if (v >= 1 && static_cast<size_t>(v) <= split_n2m.size() &&
            split_n2m[static_cast<size_t>(v - 1)] != 0)
          v = split_n2m[static_cast<size_t>(v - 1)];
    bool all = true;
    for (int32_t v : c) all = all && marked(node_mask, v);
    if (!all) continue;
    const bool deck = i < refmerge.size() && refmerge[i] != 0;
    const int unit = deck ? kUnitStateDeck : kUnitStateMergeFile;
    // The keyword goes out just before the first record of its unit, so a unit without ties gets
    // no empty block. Index 1 stands for the deck, 0 for the merge file.
    if (!started[deck ? 1 : 0]) {
      fwrite_unit(unit, "(a19)", {"*MERGE_NODE_TO_FACE"});
      started[deck ? 1 : 0] = true;
    }
    fwrite_unit(unit, "(5i10)",
                {node_i2u_(static_cast<int32_t>(i + 1)), node_i2u_(c[0]), node_i2u_(c[1]),
                 node_i2u_(c[2]), node_i2u_(c[3])});
  }
  // Only the merge file is closed with *END here; the deck gets none from this function.
  if (started[0]) fwrite_unit(kUnitStateMergeFile, "(a4)", {"*END"});
  return started[0];
}

bool write_restart_merge_(std::span<const int32_t> node_mask) {
  const int64_t n = ig(kNodeCount);
  return write_restart_merge_2_(node_mask, array_or_empty(slot::ip_merge_n2f, n),
                                array_or_empty(slot::ip_node_merge_face, n),
                                array_or_empty(slot::ip_node_refmerge, n),
                                array_or_empty(slot::ip_face_1, 6LL * ig(kFaceCount)),
                                array_or_empty(slot::ip_split_n2m, n), ig(kNodeSplitting) > 0);
}

void write_restart_refine_interface_(std::span<const int32_t> face_refine,
                                     std::span<const int32_t> face_1,
                                     std::span<const int32_t> node_mask) {
  bool started = false;
  // The face index is 0-based here, unlike the tie's face number above, so face index 2 has its
  // nodes at 12 to 15.
  for (size_t f = 0; f < face_refine.size() && 6 * (f + 1) <= face_1.size(); ++f) {
    if (face_refine[f] != 1) continue;
    std::array<int32_t, 4> c{};
    bool all = true;
    for (size_t k = 0; k < 4; ++k) {
      c[k] = face_1[6 * f + k];
      // A zero corner is left out of the mask test and stays zero, where the tie records repeat
      // the third node.
      if (c[k] != 0) all = all && marked(node_mask, c[k]);
    }
    if (!all) continue;
    if (!started) fwrite_unit(kUnitStateDeck, "(a17)", {"*REFINE_INTERFACE"});
    started = true;
    fwrite_unit(kUnitStateDeck, "(4i10)",
                {node_i2u_(c[0]), node_i2u_(c[1]), node_i2u_(c[2]), node_i2u_(c[3])});
  }
}
