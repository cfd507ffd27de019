#include "globals.h"

#include <algorithm>
#include <cstring>

#include "element_classes.h"

int32_t iglobal_[kIglobalWords];
double rglobal_[kRglobalWords];
int32_t dump_flag_ = 0;
char customer_info_[kCustomerInfoRows][kCustomerInfoWidth];

void set_fixed_text(std::span<char> field, std::string_view text) {
  const size_t n = std::min(field.size(), text.size());
  if (n > 0) std::memcpy(field.data(), text.data(), n);
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

std::string_view trimmed_fixed_text(std::span<const char> field) {
  size_t n = field.size();
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  return {field.data(), n};
}

void set_global_defaults_() {
  std::fill(std::begin(iglobal_), std::end(iglobal_), 0);
  std::fill(std::begin(rglobal_), std::end(rglobal_), 0.0);

  ig(kStressOnGpu) = 1;
  ig(kInputPhase) = -1;
  ig(kExpressionContext) = -1;
  ig(kTableLookupContext) = -1;
  for (int32_t c = 1; c <= kSolidClassCount; ++c)
    ig(kIntegrationPointsFirst + c - 1) = kClassPoints[c];
  ig(kLogFilesFlag) = 1;
  ig(kContactRebuild) = 1;
  ig(kErosionPending) = 1;
  ig(kMessageValue) = kNoMessageValue;
  ig(kGeneratedIdBase) = 10000000;
  ig(kPluginStatus) = 9;  // no material-library plug-in until the start-up loads one
  ig(kRestartDumpWordA) = 4;
  ig(kRestartDumpWordB) = 1;
  ig(kExecutedLineCounter) = -1;

  for (int k = 0; k < kSmallestTimeStepCount; ++k) rg(kSmallestTimeStepFirst + k) = 1e20;

  dump_flag_ = 0;
  for (auto& row : customer_info_) set_fixed_text(row, "");
  set_fixed_text(customer_info_[kInfoRowVersionLabel], "Solver Version");
  set_fixed_text(customer_info_[kInfoRowDateLabel], "Simulation Date");
}
