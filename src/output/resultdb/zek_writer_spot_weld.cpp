// The spot-weld record of the result database: per weld its ID, point count,
// radius and search distance, and per point its number, centre, direction
// and damage.
#include <algorithm>
#include <cstdint>

#include "output/resultdb/zek_writer.h"

namespace {
constexpr int32_t kRecordSpotWeld = 1055;
constexpr int64_t kPointWords = 20;
}  // namespace

void ZekWriter::setSpotWeldConnector(int32_t frame, int32_t id, int32_t points, float radius,
                                     float search, const int32_t* ipoint, const double* rpoint) {
  ZekRecord r = newRecord();
  pushBack(r, kRecordSpotWeld);
  pushBack(r, frame);
  pushBack(r, id);
  const int32_t n = ipoint == nullptr || rpoint == nullptr ? 0 : std::max(points, 0);
  pushBack(r, n);
  pushBack(r, radius);
  pushBack(r, search);
  for (int32_t p = 0; p < n; ++p) {
    pushBack(r, ipoint[kPointWords * p]);
    const double* w = rpoint + kPointWords * p;
    for (const int word : {14, 15, 16, 17, 18, 19, 13})
      pushBack(r, static_cast<float>(w[word - 1]));
  }
  writeFile(std::move(r));
}
