// The result writer of a run: slot count, the derived tables of the rebar
// and SPH records, the initial records of the main file and the preview.
#include "output/resultdb/zek_output.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "sph/sph_records.h"

namespace {

// Writes the start of a result database: the initial records of a fresh main file, the trimmed
// main file of a continued run, or a preview with a single coordinate frame. The constructor keeps
// the counts and derives from them the slot count and the rebar and SPH part tables, which the
// later frames use too. Model arrays are looked up at each use through address, which turns an
// empty view into nullptr. writeInit has to run before writeOutput, because it fills the contour
// lists the frames read; writePreview does without them.
template <class Slot>
auto address(Slot k) -> decltype(db_view(k).data()) {
  const DbView view = db_view(k);
  return view.empty() ? nullptr : view.data();
}

int32_t header_flags(const FlagsObject& flags) {
  return result_header_flags(flags);
}

}  // namespace

// The history flags and names are pointers into sph_variable_, not copies, so that table must stay
// in place while the object is used. A count of 0 returns the defaults without reading
// ip_sph_idata.
SphObject SphObject::current() {
  SphObject o;
  o.count = ig(kSphPresent);
  if (o.count == 0) return o;
  o.formulation = db_at(slot::ip_sph_idata, 7);
  o.historyCount = sph_ig(kSphHistoryCount);
  o.historyFlags = sph_variable_.flags.data();
  o.historyNames = sph_variable_.names.data();
  return o;
}

// writer_ is declared before flags_, so its initializer has to read the parameter flags: the
// member is not set yet at that point. names_ is declared ahead of the writer that receives its
// address, so it is built earlier and destroyed later.
KestromOutput::KestromOutput(MaterialObject materials, NodeObject nodes, NumObject counts,
                             MergeObject merges, FlagsObject flags, MetaObject meta, SphObject sph,
                             std::string resultFile)
    : writer_(kFormatVersion, header_flags(flags), flags.benchmark, &names_),
      materials_(materials),
      nodes_(nodes),
      counts_(counts),
      merges_(merges),
      flags_(flags),
      meta_(meta),
      sph_(sph),
      file_(std::move(resultFile)) {
  // The slot count grows to the largest of the counts below, because writeOutput creates one
  // extremes list per slot. With 2 parts, particles present and 6 rivets it goes from 2 to 4 to 6.
  slots_ = counts_.parts;
  if (counts_.particles > 0 && slots_ < 4) slots_ = 4;
  if (counts_.rivets > 0) slots_ = std::max(slots_, counts_.rivets);
  if (counts_.rebars != 0) {
    rebarPartIds_ = getRebarInternalToUser(counts_.rebars, address(slot::ip_rebar_itruss));
    slots_ = std::max(slots_, static_cast<int32_t>(rebarPartIds_.size()));
  }
  if (counts_.particles > 0 && flags_.particles == 1)
    slots_ = std::max(slots_, counts_.particleParts);
  // cfdRecords indexes the extremes lists by gas group, so every group needs a slot.
  if (counts_.cfdGroups != 0) slots_ = std::max(slots_, counts_.cfdGroups);
  const int32_t n = sph_.count;
  if (n > 0) {
    sphSmoothing_.assign(static_cast<size_t>(n), 0.0f);
    sphMass_.assign(static_cast<size_t>(n), 0.0f);
    sphReference_.assign(4 * static_cast<size_t>(n), 0.0f);
    sphPartCount_ = convertPartIdSPH(address(slot::ip_sph_part), sphSlots_, sphPartIds_, n);
    // Zeros fill the list up to the model's part count, so an index below that count stays inside
    // it even when the particles use fewer parts.
    if (static_cast<int32_t>(sphPartIds_.size()) < counts_.parts)
      sphPartIds_.resize(static_cast<size_t>(counts_.parts), 0);
  }
}

// Lists word 9 of the first record met for each distinct value of word 5, in order of appearance
// rather than sorted. Records whose word 5 is 3, 1, 3 and whose word 9 is 30, 10, 30 give {30,
// 10}. A null array gives an empty list.
std::vector<int32_t> KestromOutput::getRebarInternalToUser(int32_t count, const int32_t* itruss) {
  std::vector<int32_t> met, ids;
  for (int32_t e = 0; e < count && itruss != nullptr; ++e) {
    const int32_t* record = itruss + 100LL * e;
    if (std::find(met.begin(), met.end(), record[5]) != met.end()) continue;
    met.push_back(record[5]);
    ids.push_back(record[9]);
  }
  return ids;
}

// Numbers the distinct parts of the particles in order of appearance: parts {7, 3, 7} give slots
// {0, 1, 0}, a list with the user IDs of parts 7 and 3, and the result 2. With a null array the
// slots are all 0 and the list is empty.
int32_t KestromOutput::convertPartIdSPH(const int32_t* parts, std::vector<int32_t>& slots,
                                        std::vector<int32_t>& list, int32_t n) {
  std::vector<int32_t> collected;
  slots.assign(static_cast<size_t>(std::max(n, 0)), 0);
  for (int32_t i = 0; i < n && parts != nullptr; ++i) {
    auto at = std::find(collected.begin(), collected.end(), parts[i]);
    if (at == collected.end()) {
      collected.push_back(parts[i]);
      // push_back may move the elements and invalidate at, so it is taken again before the
      // subtraction below.
      at = collected.end() - 1;
    }
    slots[static_cast<size_t>(i)] = static_cast<int32_t>(at - collected.begin());
  }
  list.assign(collected.size(), 0);
  // part_i2u_ is asked just for indices from 1 to the part count; any other part value gets the
  // user ID 0.
  for (size_t k = 0; k < collected.size(); ++k)
    list[k] = collected[k] >= 1 && collected[k] <= ig(kPartCount) ? part_i2u_(collected[k]) : 0;
  return static_cast<int32_t>(collected.size());
}

// Collects the storage positions by ascending ID: ids {30, 10, 20} append {1, 2, 0}. Equal IDs
// keep their storage order. The result is appended, so the caller must pass an empty vector to get
// a plain permutation.
void KestromOutput::createSPHReverseID(const int32_t* ids, int32_t n, std::vector<int32_t>& order) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n && ids != nullptr; ++i) pairs.emplace_back(ids[i], i);
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& p : pairs) order.push_back(p.second);
}

std::string KestromOutput::getNumericFilename(int frame) const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "_%04d", frame);
  const size_t dot = file_.rfind('.');
  if (dot == std::string::npos) return file_ + digits;
  return file_.substr(0, dot) + digits + file_.substr(dot);
}

void KestromOutput::setElementInitInfo(int32_t slots, int32_t count, int32_t nodes,
                                       const ElementObject& object, int32_t elementType) {
  FrameInfo info;
  info.frame = 0;
  info.partCount = counts_.parts;
  info.slotCount = slots;
  info.elementCount = count;
  info.nodesPerElement = nodes;
  info.elementType = elementType;
  // The records below need just the part and connectivity arrays, the two that shells have as
  // well, so this method serves all ten classes.
  const ElementArrays a = object.resolve();
  writer_.setElementID(info);
  writer_.setElementPartID(info, a.part);
  writer_.setElementMass(info, a.connectivity);
  // A model that splits nodes has its built structure here too; its frames
  // carry the structure again as the cracks change it.
  writer_.setElementDataStructure(info, nodes_.resolve().splitMap, a.connectivity,
                                  flags_.nodeSplitting);
}

void KestromOutput::writeInit(unsigned int s, bool freshFile) {
  // The lists are built for a continued run too, since writeOutput reads them by the same position
  // k. Shells and classes without elements keep an empty list.
  for (size_t k = 0; k < kWritingOrder.size(); ++k) {
    const int32_t type = kWritingOrder[k];
    const int32_t count = counts_.elementCount(type);
    if (type == kTypeShell || count == 0) continue;
    contours_[k] = ZekContour().getContourInfo(ElementObject{type}, materials_, count);
  }
  if (freshFile) {
    writer_.openFile(file_.c_str(), false);
    writer_.setHeader();
    writer_.queueRecords();
    writer_.setMeta(0, meta_.rows, meta_.labels, meta_.values);
    if (counts_.nodes != 0) writer_.setNodeID(0, counts_.nodes);
    if (counts_.springs != 0)
      writer_.setSpringConnector(0, counts_.springs, address(slot::ip_spring_i2u),
                                 address(slot::ip_spring_sn), address(slot::ip_spring_mn));
    if (counts_.rivets != 0)
      writer_.setSprConnectorID(0, counts_.rivets, address(slot::ip_spr_idata));
    if (counts_.rebars > 0)
      writer_.setRebar(0, counts_.rebars, address(slot::ip_rebar_itruss),
                       address(slot::ip_rebar_rtruss));
    for (int32_t type : kWritingOrder) {
      const int32_t count = counts_.elementCount(type);
      if (count == 0) continue;
      // element_class_info gives nullptr for a code outside its table. Each code in kWritingOrder
      // has an entry there, and a code added to one must be added to the other.
      setElementInitInfo(slots_, count, element_class_info(type)->nodes, ElementObject{type}, type);
    }
    if (counts_.refineInterfaces != 0)
      writer_.setElementRefineInterface(0, counts_.refineInterfaces,
                                        address(slot::ip_refine_interface));
    if (sph_.count != 0) {
      const FrameParticleInfo info{0, sph_.count, sph_.count, counts_.parts, slots_};
      writer_.setSphIDInfo(info, address(slot::ip_sph_id));
      std::vector<int32_t> order;
      createSPHReverseID(address(slot::ip_sph_id), sph_.count, order);
      writer_.setSphPartIDInfo(info, order.data(), address(slot::ip_sph_part));
    }
    if (flags_.vulnerableArea != 0) writeVulnerableArea();
    writer_.closeFile();
  } else {
    // A continued run appends to the main file of the dumped run: a record
    // torn by a kill is cut first, so the file stays readable. The archive
    // of a dump restores the main file and frame 0 only: in a fresh folder
    // the listing drops the earlier frames whose files are not there.
    ZekWriter::cutTornRecord(file_.c_str(), flags_.benchmark != 0);
    ZekWriter::dropFrames(file_.c_str(), flags_.benchmark != 0, [this](int32_t frame) {
      // The error_code overload reports a failed lookup without throwing. A frame whose file
      // cannot be checked is treated like one whose file is absent.
      std::error_code error;
      return !std::filesystem::exists(getNumericFilename(frame), error) || error;
    });
  }
  // The main file has to be closed by now: writeOutput uses the same writer for the frame file and
  // then opens the main file again to append.
  if (s != 0) writeOutput(0.0f, 0.0f, 0);
}

// The views of the vulnerable area assessment: per view its trajectories'
// damage ratios, hit points and the layers of each trajectory that has any.
void KestromOutput::writeVulnerableArea() {
  const int32_t* idata = address(slot::ip_va_idata);
  const float* sdata = address(slot::ip_va_sdata);
  // A check run reports the analysis type without building the assessment.
  if (db_view(slot::ip_va_idata).size() < 100 || db_view(slot::ip_va_sdata).size() < 100) return;
  const int32_t v1 = idata[0], v2 = idata[1];
  // The product is formed in 64 bits, as are the offsets derived from it, so a fine grid with many
  // views does not overflow.
  const int64_t cells = int64_t{idata[2]} * idata[3];
  const float* coord = address(slot::ip_va_coord);
  const float* dir = address(slot::ip_va_dir);
  const float* damage = address(slot::ip_va_damage);
  const float* hits = address(slot::ip_va_hit_coord);
  const int32_t* ptr = address(slot::ip_va_layer_ptr);
  for (int32_t i = 0; i < v1; ++i)
    for (int32_t j = 0; j < v2; ++j) {
      // Views are numbered row by row: with v2 = 3, i = 1 and j = 2 give view 5. The per-cell
      // arrays hold one block of cells entries per view, so that view starts at 5 * cells.
      const int32_t v = v2 * i + j;
      const int64_t u = cells * v;
      writer_.setVulnerableAreaAssessment(0, 1, v, idata + 2, sdata[0] + i * sdata[1],
                                          sdata[2] + j * sdata[3], sdata + 4, coord + 3LL * v,
                                          dir + 6LL * v, damage + u);
      writer_.setVulnerableAreaAssessmentHitPointX(0, 1, v, idata + 2, hits + 3 * u);
      for (int64_t k = 0; k < cells; ++k) {
        const int64_t w = u + k;
        // ptr holds running layer totals over the cells of all views, so a cell's layers start
        // where the previous cell's end, across view borders too. With {2, 2, 5} the cells have 2,
        // 0 and 3 layers, starting at 0, 2 and 2; the second gets no record.
        const int32_t first = w == 0 ? 0 : ptr[w - 1];
        const int32_t n = ptr[w] - first;
        if (n > 0)
          writer_.setVulnerableAreaAssessmentLayer(
              0, 2, v, static_cast<int32_t>(k), n, address(slot::ip_va_layer_mat) + first,
              address(slot::ip_va_layer_thick) + first, address(slot::ip_va_layer_ang) + first,
              address(slot::ip_va_layer_pid) + first, address(slot::ip_va_layer_lof) + first);
      }
    }
}

// Lists frame 0 in the main file and gives its frame file nothing but the coordinates, with no
// contour or min/max records. Without nodes the frame file is still opened and closed.
void KestromOutput::writePreview() {
  writer_.openFile(file_.c_str(), false);
  writer_.setHeader();
  if (counts_.nodes != 0) writer_.setNodeID(0, counts_.nodes);
  if (counts_.springs != 0)
    writer_.setSpringConnector(0, counts_.springs, address(slot::ip_spring_i2u),
                               address(slot::ip_spring_sn), address(slot::ip_spring_mn));
  for (int32_t type : kWritingOrder) {
    const int32_t count = counts_.elementCount(type);
    if (count == 0) continue;
    setElementInitInfo(slots_, count, element_class_info(type)->nodes, ElementObject{type}, type);
  }
  writer_.setFrame(0, 0.0f);
  writer_.closeFile();
  writer_.openFile(getNumericFilename(0).c_str(), false);
  if (counts_.nodes != 0)
    writer_.setNodeDataVector(0, counts_.nodes, nodes_.resolve().coordinate, "Coordinate",
                              kVectorCoordinate);
  writer_.closeFile();
}
