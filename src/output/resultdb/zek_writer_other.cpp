// Fragment, vulnerable-area and CFD records of the result database. Their
// subsystems are not built yet: each member stops the run naming its record
// kind if ever reached.
#include "output/resultdb/zek_writer.h"

[[noreturn]] void zek_unbuilt_record(int32_t kind, const char* what);

// placeholder: fragments are not searched yet; no run has one.
void ZekWriter::setFragment(int32_t, int32_t, int32_t, int32_t, float, const float*, const float*,
                            const float*, const float*, const int32_t*) {
  zek_unbuilt_record(1053, "fragments");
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
