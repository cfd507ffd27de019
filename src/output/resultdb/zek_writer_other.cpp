// Fragment, vulnerable-area and CFD records of the result database. The
// fragment record is written; the vulnerable-area and CFD subsystems are not
// built yet, so their members stop the run naming their record kind if ever
// reached.
#include "output/resultdb/zek_writer.h"

[[noreturn]] void zek_unbuilt_record(int32_t kind, const char* what);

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
// placeholder: the gas solver is not built yet (refused by the build).
void ZekWriter::setCFDDataScalar(int32_t, std::vector<MinMax>&, int32_t, const float*, const float*,
                                 const int32_t*, const char*, const float*, int32_t, int32_t,
                                 int32_t) {
  zek_unbuilt_record(1062, "CFD data");
}
// placeholder: the vulnerable-area assessment is not built yet.
void ZekWriter::setVulnerableAreaAssessment(int32_t, int32_t, int32_t, const int32_t*, float, float,
                                            const float*, const float*, const float*,
                                            const float*) {
  zek_unbuilt_record(1058, "vulnerable area views");
}
// placeholder: the vulnerable-area assessment is not built yet.
void ZekWriter::setVulnerableAreaAssessmentHitPointX(int32_t, int32_t, int32_t, const int32_t*,
                                                     const float*) {
  zek_unbuilt_record(1061, "vulnerable area hit points");
}
// placeholder: the vulnerable-area assessment is not built yet.
void ZekWriter::setVulnerableAreaAssessmentLayer(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                 const int32_t*, const float*, const float*,
                                                 const int32_t*, const float*) {
  zek_unbuilt_record(1060, "vulnerable area layers");
}
