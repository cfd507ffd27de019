// Services of the table and map stores that the expression evaluator calls.
#include "database.h"
#include "expressions.h"
#include "messages.h"
#include "util.h"

// placeholder: the table store is not built yet; every table ID is unknown (message 216).
void get_table_value_(std::span<const double> arguments, std::span<double> result) {
  error0_(-1, -1, -1, -1, kMsgInvalidTableId, 1);
  stop_code_(1);
}

// placeholder: the table store is not built yet; every table ID is unknown (message 216).
void get_table_fcn_value_(std::span<const double> arguments, std::span<double> result) {
  error0_(-1, -1, -1, -1, kMsgInvalidTableId, 1);
  stop_code_(1);
}

// placeholder: the map store is not built yet; a map lookup stops with message 186.
void get_map_value_(std::span<const double> arguments, std::span<double> result, int32_t mode) {
  error2_(-1, -1, -1, -1, kMsgInvalidOperation, 1, "map", 1, 3);
  stop_code_(1);
}
