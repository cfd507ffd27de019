// Linked into every test and benchmark executable: the process works in a
// folder of its own under the system's temporary folder, removed when the
// process ends, so that whatever the solver writes into the current folder
// (logs, the error file, result files) never lands in the source or build tree.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ScratchWorkingFolder {
 public:
  ScratchWorkingFolder() : owner_(::getpid()) {
    std::error_code e;
    path_ = std::filesystem::temp_directory_path(e) /
            ("kestrom_cwd_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_, e);
    if (!e) std::filesystem::current_path(path_, e);
  }
  // A forked child (a death test) that exits leaves the folder to its parent.
  ~ScratchWorkingFolder() {
    if (::getpid() != owner_) return;
    std::error_code e;
    std::filesystem::current_path(std::filesystem::temp_directory_path(e), e);
    std::filesystem::remove_all(path_, e);
  }

 private:
  pid_t owner_;
  std::filesystem::path path_;
};

const ScratchWorkingFolder scratch_working_folder;

}  // namespace
