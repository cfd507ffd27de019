// Fragment, vulnerable-area and gas-grid records of the result database.
#include <algorithm>
#include <cmath>

#include "output/resultdb/zek_writer.h"

// One fragment: its number, mass, kind, velocity, centre of gravity, spin and
// box, then its members; a reader takes their count from the record length.
void ZekWriter::setFragment(int32_t frame, int32_t type, int32_t id, int32_t members, float mass,
                            const float* velocity, const float* cog, const float* spin,
                            const float* shape, const int32_t* list) {
  constexpr int32_t kRecordFragment = 1053, kFragmentTag = 100;
  ZekRecord r = newRecord();
  pushBack(r, kRecordFragment);
  pushBack(r, frame);
  pushBack(r, kFragmentTag);
  pushBack(r, id);
  pushBack(r, mass);
  pushBack(r, type);
  pushBack(r, velocity, 3);
  pushBack(r, cog, 3);
  pushBack(r, spin, 3);
  pushBack(r, shape, 9);
  pushBack(r, list, members);
  writeFile(std::move(r));
}
// One gas quantity over the whole grid: its kind, the box, the cell counts,
// the name and one value per cell; a vector quantity (four floats per cell)
// is written as the magnitude of its first three.
void ZekWriter::setCFDDataScalar(int32_t frame, std::vector<MinMax>& list, int32_t grid,
                                 const float* first, const float* second, const int32_t* cells,
                                 const char* name, const float* values, int32_t vector,
                                 int32_t word, int32_t attribute) {
  constexpr int32_t kRecordCfd = 1062, kCfdEntityKind = 64, kCfdAttribute = 53,
                    kCfdGroupKind = 8;
  ZekRecord r = newRecord();
  pushBack(r, kRecordCfd);
  pushBack(r, frame);
  pushBack(r, attribute);
  pushBack(r, version());
  pushBack(r, word);
  pushBack(r, first, 3);
  pushBack(r, second, 3);
  pushBack(r, cells, 3);
  pushName(r, name);
  const int64_t n = int64_t{cells[0]} * cells[1] * cells[2];
  float lo = 1e20f, hi = -1e20f;
  for (int64_t k = 0; k < n; ++k) {
    float v = values[k];
    if (vector == 1) {
      const double x = values[4 * k], y = values[4 * k + 1], z = values[4 * k + 2];
      v = static_cast<float>(std::sqrt(x * x + y * y + z * z));
    }
    pushBack(r, v);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  writeFile(std::move(r));
  addResultData(list, {name, lo, hi, kCfdEntityKind, kCfdAttribute, kCfdGroupKind, grid});
}
// One view of the vulnerable area assessment (numbered from 1 in the record):
// its grid of trajectories, its two angles, the plane size, the view point,
// the two plane directions and the damage ratio of every trajectory.
void ZekWriter::setVulnerableAreaAssessment(int32_t frame, int32_t word, int32_t view,
                                            const int32_t* cells, float angle1, float angle2,
                                            const float* block, const float* coord,
                                            const float* dir, const float* damage) {
  constexpr int32_t kRecordViews = 1058;
  ZekRecord r = newRecord();
  pushBack(r, kRecordViews);
  pushBack(r, frame);
  pushBack(r, word);
  pushBack(r, view + 1);
  pushBack(r, cells, 2);
  pushBack(r, angle1);
  pushBack(r, angle2);
  pushBack(r, block, 2);
  pushBack(r, coord, 3);
  pushBack(r, dir, 6);
  pushBack(r, damage, int64_t{cells[0]} * cells[1]);
  writeFile(std::move(r));
}
// The hit points of one view's trajectories, three per trajectory.
void ZekWriter::setVulnerableAreaAssessmentHitPointX(int32_t frame, int32_t word, int32_t view,
                                                     const int32_t* cells, const float* hits) {
  constexpr int32_t kRecordHitPoints = 1061;
  ZekRecord r = newRecord();
  pushBack(r, kRecordHitPoints);
  pushBack(r, frame);
  pushBack(r, word);
  pushBack(r, view + 1);
  pushBack(r, cells, 2);
  pushBack(r, hits, 3 * int64_t{cells[0]} * cells[1]);
  writeFile(std::move(r));
}
// The armour layers one trajectory crossed; a reader takes their count from
// the record length (five values per layer).
void ZekWriter::setVulnerableAreaAssessmentLayer(int32_t frame, int32_t word, int32_t view,
                                                 int32_t cell, int32_t layers,
                                                 const int32_t* material, const float* thickness,
                                                 const float* angle, const int32_t* part,
                                                 const float* lof) {
  constexpr int32_t kRecordLayers = 1060;
  ZekRecord r = newRecord();
  pushBack(r, kRecordLayers);
  pushBack(r, frame);
  pushBack(r, word);
  pushBack(r, view + 1);
  pushBack(r, cell);
  pushBack(r, material, layers);
  pushBack(r, thickness, layers);
  pushBack(r, angle, layers);
  pushBack(r, part, layers);
  pushBack(r, lof, layers);
  writeFile(std::move(r));
}
