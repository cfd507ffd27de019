// Result database and restart stages called by the start-up.
#include "globals.h"
#include "messages.h"
#include "output_entry.h"

// placeholder: restart dumps are not written yet, so there is no archive to unpack.
void db_extract_output_(std::string_view output_folder, std::string_view dump_name,
                        int32_t debug_word) {}

// placeholder: restart dumps are not built yet; a continuation cannot read one.
void read_dump_file_(std::string_view dump_name) {
  ig(kMessageKeywordId) = 0;
  error0_(0, 0, 0, 0, kMsgFreeCannotReadDatabase, 1);
}

// placeholder: *INCLUDE_BINARY is not built yet (the model build refuses it).
void restart_bin_usage_() {}
