// Start-up of the solver: defaults, command line, output folder, logs, the
// three start-up sequences and the memory report, then the time loop.
#include "startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analyses_entry.h"
#include "clocks.h"
#include "database.h"
#include "deck_reader_entry.h"
#include "file_names.h"
#include "fortbin.h"
#include "fortio.h"
#include "functions_entry.h"
#include "globals.h"
#include "gpu_entry.h"
#include "keyword_directory.h"
#include "keyword_reference.h"
#include "logs.h"
#include "main_loop.h"
#include "messages.h"
#include "model_entry.h"
#include "output_entry.h"
#include "python_engine.h"
#include "scripting_entry.h"
#include "sph_entry.h"
#include "text.h"
#include "time_integration.h"
#include "units.h"
#include "units_system.h"
#include "util.h"

namespace {

// The three widths fit together: an argument is cut to 200 characters, which leaves 198 after a
// two-character prefix such as "i=" and 196 after "dll=". Change one and the others have to
// follow.
constexpr size_t kArgumentWidth = 200;
constexpr size_t kOptionTextWidth = 198;
constexpr size_t kLibraryPathWidth = 196;
constexpr size_t kDumpNameWidth = 1000;
constexpr size_t kBenchmarkNameWidth = 30;
constexpr size_t kBenchmarkInputWidth = 20;
// Number of flag words that follow kCheckRunOptionBitFirst. set_defaults clears this many and
// check_run_option sets among them.
constexpr int kCheckRunBits = 9;
constexpr int kUnitListOutFirst = 100;
constexpr int kUnitListOutLast = 199;

// Command-line state of the start-up.
struct CommandLine {
  std::string program;
  std::vector<std::string> arguments;  // each cut to 200 characters
  // One flat block of fixed-width slots: slot k starts at k * kInputFileWidth, and the first
  // file_count slots are in use. The directories array is laid out the same way, so index k means
  // the same file in both.
  std::array<char, kMaxInputFiles * kInputFileWidth> files{};
  std::array<char, kMaxInputFiles * kInputFileWidth> directories{};
  // Length of each folder text with its closing separator, 0 for a file named without a folder.
  std::array<int32_t, kMaxInputFiles> directory_lengths{};
  int32_t file_count = 0;
  std::string dump_name;
  std::string output_folder;
  bool list_out = false;
};

// The single instance, made on first use. set_command_line fills it, and main_ passes the same
// object through the start-up steps.
CommandLine& command_line() {
  static CommandLine state;
  return state;
}

void screen(std::string_view text) {
  list_write(kUnitScreen, text);
}

// The prefix must already have been matched: substr throws when it starts past the end of the
// argument. Text beyond width is dropped without a message.
std::string_view after_prefix(std::string_view argument, size_t prefix, size_t width) {
  return argument.substr(prefix, width);
}

// Gives a writable window on slot k, not a copy. k is not checked here, so callers keep it below
// kMaxInputFiles.
std::span<char> input_file(CommandLine& cl, int32_t k) {
  return {cl.files.data() + static_cast<size_t>(k) * kInputFileWidth, kInputFileWidth};
}

// stat follows symbolic links, so a link that leads to a folder counts as one.
bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- Options -------------------------------------------------------------------------

void add_input_file(CommandLine& cl, std::string_view name) {
  // The test stands before the write because, with all slots used, slot file_count would lie past
  // the end of the array.
  if (cl.file_count >= kMaxInputFiles) {
    screen("Error: too many input files");
    stop_code_(1);
  }
  set_fixed_text(input_file(cl, cl.file_count), name);
  ++cl.file_count;
}

void set_output_folder_option(CommandLine& cl, std::string_view text) {
  cl.output_folder = std::string(trim_blanks(text));
  // Every output file is written into this folder, so it must be a folder;
  // one that is not there is not made, the message names it and says why.
  if (!is_directory(cl.output_folder)) {
    // Asked a second time only to tell the two reasons in the message apart: the path is there but
    // is something else, or it cannot be found.
    struct stat info {};
    const bool exists = ::stat(cl.output_folder.c_str(), &info) == 0;
    screen("invalid output folder " + cl.output_folder +
           (exists ? " (not a folder)" : " (no such folder)"));
    stop_code_(1);
  }
}

// Turns the number of "m=" into separate flag words. With m=5 bits 0 and 2 are set, so the first
// and third words become 1 and the log files stay as they were; with m=3 bit 2 is clear and the
// log files are switched off.
void check_run_option(std::string_view text) {
  const std::string value = std::string(trim_blanks(text));
  char* end = nullptr;
  const long n = std::strtol(value.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "3x" leaves end on the x and is refused.
  // Empty text needs its own test, as end would then point at the terminator and look like a full
  // match.
  if (value.empty() || *end != '\0') {
    screen("Error: invalid input");
    stop_code_(1);
  }
  // Set for positive n only, whereas kCheckRunFlag below is set for every accepted number, so m=0
  // is a check run too, with no option bits.
  if (n > 0) ig(kCheckRunOptionFlag) = 1;
  // Above 254 every flag is set, whatever the bits say: 255 has only bits 0 to 7, yet the ninth
  // flag goes on as well. Flags are only set here, so those of an earlier "m=" stay on.
  for (int k = 0; k < kCheckRunBits; ++k)
    if (n > 254 || (n > 0 && ((n >> k) & 1) != 0)) ig(kCheckRunOptionBitFirst + k) = 1;
  ig(kCheckRunFlag) = 1;
  if (ig(kCheckRunOptionBitFirst + 2) == 0) ig(kLogFilesFlag) = 0;
  toggle_progress_(0);
}

// The benchmark takes slot 0, replacing a file that an earlier "i=" put there. Only the first 20
// of the 30 characters returned are used as the input name.
void benchmark_option(CommandLine& cl, std::string_view text) {
  std::array<char, kBenchmarkNameWidth> name{};
  set_fixed_text(name, "");
  benchmark_test_(std::string(trim_blanks(text)), name);
  set_fixed_text(input_file(cl, 0), std::string_view(name.data(), kBenchmarkInputWidth));
  // Counts slot 0 as used even when no "i=" came before; otherwise a later "i=" would write over
  // the benchmark's name.
  cl.file_count = std::max(cl.file_count, 1);
  ig(kBenchmarkRun) = 1;
}

// Tests one argument against the option table in its order; true when an
// option matched.
bool read_option(CommandLine& cl, std::string_view arg) {
  // An argument shorter than p yields a shorter substr and compares unequal, so no length test is
  // needed.
  auto prefix = [&](std::string_view p) { return arg.substr(0, p.size()) == p; };
  if (arg == "--version" || arg == "-v") {
    print_version_(version_text(), build_date_text());
    stop_code_(0);
  }
  if (arg == "--help" || arg == "-h") {
    print_options_();
    stop_code_(0);
  }
  // Writes the keyword reference of docs/keywords.md.
  if (arg == "--keyword-reference") {
    const std::string text = keyword_reference_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    stop_code_(0);
  }
  if (prefix("i=")) {
    add_input_file(cl, after_prefix(arg, 2, kOptionTextWidth));
  } else if (prefix("d=")) {
    // This flag is what makes main_ take the restart sequence. With several "d=" options the last
    // name is kept.
    dump_flag_ = 1;
    cl.dump_name = std::string(trim_blanks(after_prefix(arg, 2, kOptionTextWidth)));
  } else if (prefix("o=")) {
    set_output_folder_option(cl, after_prefix(arg, 2, kOptionTextWidth));
  } else if (prefix("m=")) {
    check_run_option(arg.substr(2));
  } else if (prefix("bm=")) {
    benchmark_option(cl, arg.substr(3));
  } else if (prefix("dll=")) {
    mat_user_create_(std::string(trim_blanks(after_prefix(arg, 4, kLibraryPathWidth))));
    ig(kUserMaterialLibrary) = 1;
  } else if (prefix("x=1") || prefix("--list-attr")) {
  } else if (prefix("--list-out")) {
    // Only remembered here. The list is written just before the time loop, when the start-up has
    // opened its files.
    cl.list_out = true;
  } else if (prefix("--list-bm")) {
    benchmark_list_();
  } else if (prefix("--list-gpu")) {
    gpu_list_available_gpus_();
  } else if (prefix("--compress")) {
    ig(kCompressFlag) = 1;
  } else {
    // Not an error by itself: read_command_line refuses the line only when none of its arguments
    // matched.
    return false;
  }
  return true;
}

void read_command_line(CommandLine& cl) {
  if (cl.arguments.empty()) {
    print_version_(version_text(), build_date_text());
    stop_code_(0);
  }
  bool valid = false;
  // read_option has to stay on the left of ||. On the right it would be skipped after the first
  // match, and the remaining options would not be read.
  for (const std::string& arg : cl.arguments) valid = read_option(cl, arg) || valid;
  if (!valid) {
    screen("Error: invalid input");
    stop_code_(1);
  }
  // Applied after the whole line is read, so the order of options does not matter: a benchmark
  // runs on slot 0 alone, starts through the normal sequence even if "d=" was given, and opens no
  // logs.
  if (ig(kBenchmarkRun) == 1) {
    cl.file_count = 1;
    dump_flag_ = 0;
    ig(kLogFilesFlag) = 0;
  }
  for (int32_t k = 0; k < cl.file_count; ++k) {
    const std::string name(trimmed_fixed_text(input_file(cl, k)));
    // Both kinds of separator are accepted, and the last one found stays in the folder text. For
    // "decks/car/main.k" it is at index 9, so the folder is "decks/car/" with length 10; a bare
    // "main.k" gives an empty folder and length 0.
    const size_t slash = name.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    set_fixed_text(
        {cl.directories.data() + static_cast<size_t>(k) * kInputFileWidth, kInputFileWidth},
        folder);
    cl.directory_lengths[static_cast<size_t>(k)] = static_cast<int32_t>(folder.size());
  }
}

// ---- Start-up steps ------------------------------------------------------------------

void set_defaults() {
  // All of this must run before the command line is read, because the options overwrite these
  // defaults.
  set_global_defaults_();
  unit_system_scale_factors_();
  db_reset_();
  timer_create_(timer_);
  // Runs until final_report_and_loop stops it just before the time loop, so this clock covers the
  // whole start-up.
  timer_start_(kClockInitialization);
  clear_keyword_counts_();
  dump_flag_ = 0;
  // check_run_option sets these words but does not clear them, so they must start at 0.
  for (int k = 0; k < kCheckRunBits; ++k) ig(kCheckRunOptionBitFirst + k) = 0;
  ig(kCheckRunFlag) = 0;
  set_output_folder("");
}

void remove_stale_file(const std::string& path) {
  // The result of remove is ignored, as a file that is not there needs no action.
  if (!path.empty()) std::remove(path.c_str());
}

// Output names, stale files, logs, locale and plug-in.
void prepare_run(CommandLine& cl) {
  // The folder comes first, then the names, and only then the removals, which look their files up
  // by name slot.
  set_output_folder(cl.output_folder);
  output_file_names_();
  // This path is relative to the working directory and does not take the output folder in front.
  remove_stale_file(".kestrom.command");
  for (int slot : {kSlotError, kSlotErodedElements, kSlotIndex})
    remove_stale_file(file_name_slot(slot));
  remove_stale_temporaries_();
  if (dump_flag_ == 1) db_extract_output_(cl.output_folder, cl.dump_name, ig(kDebugWord));
  if (ig(kLogFilesFlag) == 1) {
    // A run whose logs cannot be written would leave no record at all.
    std::string failed;
    if (!open_log_files_(dump_flag_ == 1, &failed)) {
      screen("Error: can not write log file " + failed);
      stop_code_(1);
    }
    write_date_();
  }
  set_locale_();
  if (ig(kBenchmarkRun) == 0) {
    // text must stay a named variable: number is a view into it. Dropping the eight characters of
    // "version " and trimming the padding leaves the bare number, so "version 4.2" padded to 25
    // characters is stored as "4.2".
    const std::string text = version_text();
    const std::string_view number =
        std::string_view(text).substr(std::string_view("version ").size());
    set_fixed_text(customer_info_[kInfoRowVersion], std::string(trim_blanks(number)));
  }
  ig(kPluginStatus) = 1;
  matlib_initialize_(ig(kPluginStatus));
}

void merge_and_read(CommandLine& cl) {
  // Merging comes first: read_keyword_ works on the rows that the merge has gathered from the
  // input files.
  merge_keyword_(cl.files, cl.directories, cl.directory_lengths, cl.file_count);
  // Tables are looked up in the merged rows until here, then in the commands.
  ig(kTableLookupContext) = 0;
  read_keyword_();
}

void restart_sequence(CommandLine& cl, int32_t& gpu_mb) {
  python_engine_create_(cl.program, cl.output_folder);
  ig(kInputPhase) = 0;
  print_kestrom_contact_(version_text());
  // The plug-in status describes this run's loader, not the run that wrote
  // the dump.
  const int32_t plugin_status = ig(kPluginStatus);
  read_dump_file_(cl.dump_name);
  ig(kPluginStatus) = plugin_status;
  if (python_engine_keep_main_thread_())
    list_write(kUnitScreen, "Threads: 1 (Python functions in expressions run on the main thread)");
  // Input files are optional on a restart. They are read after the dump, so their commands are
  // applied to the state it restored.
  if (cl.file_count > 0) {
    // The normal sequence gets this array from create_parameter_store, which a restart does not
    // call, so it is grown here to the same size before merging.
    db_expand(slot::ip_file_tree, 300000);
    merge_and_read(cl);
  }
  // A restart needs the result database already present in the output folder, so the "o=" option
  // must name the folder that holds it.
  if (file_exists((output_folder_prefix() + "kestrom.zek").c_str()) == 0) {
    ig(kMessageKeywordId) = 0;
    error_(0, kMsgFreeCannotFindResultDatabase, 0, 0);
  }
  process_input_data_dump_();
  write_ascii_file_headers_(1);
  create_gpu_modules_();
  gpu_sph_fluid_allocated_(gpu_mb);
  gpu_sph_2d_allocated_(gpu_mb);
  gpu_get_allocated_gpu_memory_(gpu_mb);
}

// Must run before merge_and_read in the normal sequence. The arrays are parallel, with room for
// 100000 parameters: the names take 4000000 / 100000 = 40 characters each, the width of the name
// buffer below, and the units and scopes take two entries each.
void create_parameter_store() {
  db_expand(slot::ip_parm_size, 100000);
  db_expand(slot::ip_parm_nrow, 100000);
  db_expand(slot::ip_parm_unit, 200000);
  db_expand(slot::ip_parm_scope, 200000);
  db_expand(slot::ip_parm_file, 100000);
  db_expand(slot::ip_parm_line, 100000);
  db_expand(slot::ip_parm_used, 100000);
  db_expand(slot::ip_parm_name, 4000000);
  db_expand(slot::ip_parm_value, 2000000);
  db_expand(slot::ip_parm_unit_sf, 100000);
  db_expand(slot::ip_parm_cname, 2000000);
  db_expand(slot::ip_parm_type, 100000);
  db_expand(slot::ip_file_tree, 300000);
  ig(kRandomSeedWord) = 0;
  std::array<char, 40> name{};
  set_fixed_text(name, "seed");
  define_variable2_(std::string_view(name.data(), name.size()), 1.0);
  // Indices start at 1 here. normal_sequence has just set kParameterCount to 0, so "seed" is the
  // first parameter, and it is recorded as a single value in one row.
  db_at(slot::ip_parm_size, 1) = 1;
  db_at(slot::ip_parm_nrow, 1) = 1;
}

void collect_script_code() {
  // Works in two passes: the first call reports the number of blocks and the total size, the
  // buffers are grown to fit, and the second call fills them. It has to follow merge_and_read,
  // which brings in the code.
  int32_t blocks = 0;
  int64_t size = 0;
  python_code_get_size_(blocks, size);
  ig(kScriptCodeBlockCount) = blocks;
  // The count is stored before this return, so a model without script code leaves 0 there and the
  // buffers untouched.
  if (blocks < 1) return;
  db_expand(slot::ip_python_buffer, size);
  db_expand(slot::ip_python_position, blocks);
  python_code_collect_(db_view(slot::ip_python_buffer).span(),
                       db_view(slot::ip_python_position).span());
}

bool any_gpu_switch() {
  // The switches are eight consecutive words; one of them at 1 or more is enough.
  for (int word = kGpuSwitchFirst; word < kGpuSwitchFirst + 8; ++word)
    if (ig(word) >= 1) return true;
  return false;
}

// Builds a model from input files. The parameter store and the Python engine exist before the deck
// is read, script code is collected once it has been read, and the model is processed last. A
// check run passes through the same steps but skips the GPU modules.
void normal_sequence(CommandLine& cl, int32_t& gpu_mb) {
  // Reached when the options were valid but named neither an input file nor a dump, for example
  // "--compress" alone. The usage text is shown and the exit code is 0.
  if (cl.file_count == 0) {
    print_options_();
    stop_code_(0);
  }
  ig(kParameterCount) = 0;
  if (ig(kCheckRunFlag) == 0) print_kestrom_contact_(version_text());
  allocate_initial_memory_();
  create_parameter_store();
  python_engine_create_(cl.program, cl.output_folder);
  merge_and_read(cl);
  ig(kInputPhase) = 1;
  collect_script_code();
  // A benchmark's input file is deleted here, so this line must stay after merge_and_read, which
  // still needs it.
  if (ig(kBenchmarkRun) == 1) remove_stale_file(std::string(trimmed_fixed_text(input_file(cl, 0))));
  delete_old_out_files_();
  int32_t work_size = 0;
  // work_size is filled here and handed on to the SPH step below, so the two calls keep this
  // order.
  process_input_data_(work_size);
  if (any_gpu_switch()) print_progress_(100 - ig(kModelBuildProgressStep), "Allocating GPU memory");
  if (ig(kCheckRunFlag) == 0) create_gpu_modules_();
  rg(kSphTimeStepLimit) = 1e20;
  process_input_data_sph_(work_size);
  if (ig(kCheckRunFlag) == 0) restart_bin_usage_();
  fortbin_close_all_();
  if (ig(kLogFilesFlag) == 1) write_ascii_file_headers_(0);
  print_progress_(100, "Finished");
  clear_progress_();
  gpu_get_allocated_gpu_memory_(gpu_mb);
}

int32_t solid_element_count() {
  int32_t n = 0;
  // The counts are nine consecutive words; their sum decides whether the element and stress rows
  // can be on.
  for (int c = 0; c < 9; ++c) n += ig(kSolidCountFirst + c);
  return n;
}

// "[ GPU ACCELERATION ]": one row per GPU module.
void write_gpu_report() {
  const int32_t solids = solid_element_count();
  // This changes the global switch itself, not only the report, so the stress row below reads
  // "off" for a model without solid elements.
  if (solids == 0) ig(kStressOnGpu) = 0;
  // Most rows need both the switch and something in the model for it to act on: contact switched
  // on in a model with no contacts is shown as "off".
  const std::pair<std::string_view, bool> rows[] = {
      // On when the nodal stages run on the device, not merely asked for: a
      // model with a host-only nodal option keeps the host path.
      {"  Time integration", gpu_time_integration_active()},
      {"  Element processing", solids > 0 && ig(kGpuElementProcessing) >= 1},
      {"  Stress update", ig(kStressOnGpu) == 1},
      {"  Contact", ig(kGpuContact) >= 1 && ig(kContactCount) >= 1},
      {"  Particle blast", ig(kGpuParticleDomain) >= 1 && ig(kParticleDomainPresent) > 0},
      {"  SPH", ig(kSphPresent) > 0},
  };
  write_iinfo_("[ GPU ACCELERATION ]", 0, 20, 0);
  for (const auto& [label, on] : rows) {
    const std::string_view value = on ? "on" : "off";
    write_cinfo_(info_label(label), value, kInfoLabelWidth, static_cast<int32_t>(value.size()));
  }
  write_blank_();
}

// The screen part is written on every run, while the log part and the GPU table need the log
// files.
void memory_report(int32_t gpu_mb) {
  for (const std::string& line :
       memory_report_lines(db_used_size(kPoolI), db_used_size(kPoolR), db_used_size(kPoolS),
                           db_used_size(kPoolC), gpu_mb))
    unit_write_line(kUnitScreen, line);
  unit_write_line(kUnitScreen, "");
  unit_flush(kUnitScreen);
  if (ig(kLogFilesFlag) != 1) return;
  const auto megabytes = [](double bytes) { return static_cast<int64_t>(bytes / 1048576.0); };
  // The byte weights must match those in memory_report_lines. The log gives whole megabytes only,
  // so a run using 500 kB shows 0 MB here and 500 kB on the screen.
  const double cpu_bytes = 4.0 * static_cast<double>(db_used_size(kPoolI)) +
                           8.0 * static_cast<double>(db_used_size(kPoolR)) +
                           4.0 * static_cast<double>(db_used_size(kPoolS)) +
                           static_cast<double>(db_used_size(kPoolC));
  // 16 is the length of the title, as 20 is for the GPU title above. Changing the text means
  // changing the number.
  write_iinfo_("[ MEMORY USAGE ]", 0, 16, 0);
  write_iinfo_("", 0, 0, 0);
  const std::string cpu = fortran_format("(i6,a3)", {megabytes(cpu_bytes), " MB"});
  write_cinfo_(info_label("  CPU:"), cpu, kInfoLabelWidth, static_cast<int32_t>(cpu.size()));
  if (gpu_mb > 0) {
    const std::string gpu = fortran_format("(i6,a3)", {gpu_mb, " MB"});
    write_cinfo_(info_label("  GPU:"), gpu, kInfoLabelWidth, static_cast<int32_t>(gpu.size()));
  }
  write_blank_();
  write_gpu_report();
}

void final_report_and_loop(CommandLine& cl, int32_t gpu_mb) {
  // A check run never builds the assessment's arrays.
  if (ig(kVulnerableAreaMode) == 1 && ig(kCheckRunFlag) == 0) {
    if (vaa_variant_() != 0)
      init_vaa_(4);
    else
      init_vulnerability_(4);
  }
  if (ig(kLogFilesFlag) == 1) write_variable_();
  // Input data is released and the pools are shrunk before memory_report, so the figures show what
  // the time loop carries rather than the peak of the start-up.
  db_remove_keyword_data_();
  release_parameter_room_();
  if (ig(kBenchmarkRun) == 1) write_file_memory_usage_();
  for (const char* pool : {"c", "s", "i", "r"}) db_shrink(pool);
  write_attention_summary_();
  memory_report(gpu_mb);
  write_laucher_info_(gpu_mb);
  if (cl.list_out) check_opened_files_();
  // Stopped right before the loop, so that the time steps are not counted as initialization.
  timer_stop_(kClockInitialization);
  main_loop_();
  if (ig(kLogFilesFlag) == 1) write_date_();
  // Done after the loop has returned, so that text still held in the buffers reaches its files.
  ig(kFlushRequest) = 1;
  flush_ascii_buffers_(ig(kFlushRequest));
}

// A list-directed line on the screen; an empty text gives an empty line.
void write_line(std::string_view text) {
  if (text.empty())
    unit_write_line(kUnitScreen, "");
  else
    list_write(kUnitScreen, text);
}

}  // namespace

// Must be called before main_: without arguments main_ prints the version and stops with code 0. A
// second call replaces the earlier arguments because the list is cleared first.
void set_command_line(int argc, char** argv) {
  CommandLine& cl = command_line();
  cl.program = argc > 0 ? argv[0] : "";
  cl.arguments.clear();
  for (int k = 1; k < argc; ++k)
    cl.arguments.emplace_back(std::string_view(argv[k]).substr(0, kArgumentWidth));
}
// Refers to the shared state, not a copy, so a later set_command_line changes what the caller
// sees.
const std::vector<std::string>& command_line_arguments() {
  return command_line().arguments;
}

// The load must exceed the core count to select the busy value: 9.5 on 8 cores does, 8.0 on 8
// cores does not. A core count of 0 or less gives the ordinary value.
const char* openmp_spin_count_for(double load, int32_t cores) {
  return cores > 0 && load > static_cast<double>(cores) ? kOpenmpBusySpinCount : kOpenmpSpinCount;
}

// Writes count, load and cores separated by blanks. openmp_wait_policy_text reads this layout
// back, so the two must change together.
std::string openmp_wait_marker(double load, int32_t cores) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %.1f %d", openmp_spin_count_for(load, cores), load, cores);
  return text;
}

// Tells settings chosen by the executable from those of the user. The marker counts only when
// OMP_WAIT_POLICY is unset and GOMP_SPINCOUNT still equals the count recorded in it; otherwise the
// variables are reported as coming from the environment.
std::string openmp_wait_policy_text() {
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  const char* spins = std::getenv("GOMP_SPINCOUNT");
  const char* marker = std::getenv(kOpenmpWaitMarker);
  if (policy == nullptr && spins != nullptr && marker != nullptr) {
    // The executable's own choice: the marker starts with the count it set.
    const std::string_view m(marker), s(spins);
    // The blank after the count matters: without that test a spin count of "30" would match a
    // marker that starts with "300".
    if (m.substr(0, s.size()) == s && (m.size() == s.size() || m[s.size()] == ' ')) {
      if (s != kOpenmpBusySpinCount)
        return std::string("spin ") + spins + " rounds, then sleep (the default)";
      double load = 0.0;
      int cores = 0;
      // Parsing starts behind the count. If load and cores cannot both be read, the shorter
      // sentence below is used.
      if (std::sscanf(marker + s.size(), "%lf %d", &load, &cores) == 2) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "sleep at once (the default on a busy machine: load %.1f on %d cores)", load,
                      cores);
        return text;
      }
      return "sleep at once (the default on a busy machine)";
    }
  }
  std::string text;
  if (policy != nullptr) text = std::string("OMP_WAIT_POLICY=") + policy;
  // With both variables set they are joined by a comma, as in "OMP_WAIT_POLICY=active,
  // GOMP_SPINCOUNT=1000 (environment)".
  if (spins != nullptr) text += (text.empty() ? "" : ", ") + std::string("GOMP_SPINCOUNT=") + spins;
  return text.empty() ? "the OpenMP library's own" : text + " (environment)";
}

// The result is exactly 25 characters, padded with blanks or cut, so callers that want the bare
// text trim it.
std::string version_text() {
  std::string text = "version " KESTROM_VERSION_TEXT;
  text.resize(25, ' ');
  return text;
}

std::string build_date_text() {
  // The compiler fills these in when this source is compiled, so rebuilding other sources alone
  // leaves the date as it was. The 20 characters are padded to 30.
  std::string text = __DATE__ " " __TIME__;
  text.resize(30, ' ');
  return text;
}

// Written by hand, separately from the tests in read_option, so a new option has to be added in
// both places.
void print_options_() {
  write_line("Usage: kestrom [options]");
  write_line("");
  write_line("Options:");
  write_line("  i=<input file>       Start an analysis with input file      ");
  write_line("  d=<database file>    Include data from database file        ");
  write_line("  o=<folder>           Write every output file into this existing folder");
  write_line("  m=<n>                Check run: read the deck, build the model and run its");
  write_line("                       first cycle, then stop (exit code 0 when no input error");
  write_line("                       was found, 2 otherwise). The bits of n add up:");
  write_line("                         1  messages on the screen");
  write_line("                         2  the initial state as a result frame (without 4:");
  write_line("                            written as soon as the model is built)");
  write_line("                         4  log files (kestrom.info, kestrom.att, kestrom.bnfo)");
  write_line("                         8  keep the particle domain's commands");
  write_line("                       m=0 reads and builds with no message on the screen");
  write_line("  bm=<test>            Run a built-in benchmark test (see --list-bm)");
  write_line("  dll=<library>        Load a user-material library");
  write_line("  --compress           Compress the records of the result database");
  write_line("  --list-out           Write the open output files to list_out.txt");
  write_line("  --list-bm            Print a list of the benchmark tests and exit");
  write_line("  --list-gpu           Print a list of available GPUs and exit");
  write_line("  --keyword-reference  Print the keyword reference (docs/keywords.md) and exit");
  write_line("  --help, -h           Print this text and exit");
  write_line("  --version, -v        Print version number and exit          ");
}

void print_version_(const std::string& version, const std::string& build_date) {
  write_line("KESTROM Ovda Solver, " + version);
  write_line("");
  write_line("Built on " + build_date);
}

void print_kestrom_contact_(const std::string& version) {
  // With the log files off the whole banner is skipped, including the part meant for the screen.
  if (ig(kLogFilesFlag) != 1) return;
  const std::string product = "KESTROM Ovda Solver (" + std::string(trim_blanks(version)) + ")";
  constexpr int32_t kWidth = 70;
  for (const std::string& line : {std::string(), product, std::string(),
                                  std::string(" This is a log file that reports suspicious input "
                                              "parameters"),
                                  std::string(70, '-')})
    write_iattention_(line, 0, kWidth, 0);
  for (int unit : {kUnitScreen, kUnitInfo}) {
    unit_write_line(unit, "");
    list_write(unit, product);
    unit_write_line(unit, "");
  }
  unit_flush(kUnitScreen);
}

void check_opened_files_() {
  if (!unit_open(kUnitListing, "list_out.txt", UnitMode::kWrite)) return;
  for (int unit = kUnitListOutFirst; unit <= kUnitListOutLast; ++unit) {
    std::FILE* file = unit_file(unit);
    if (file == nullptr) continue;
    std::array<char, 4096> path{};
    // On Linux each entry in this folder is a link to the open file, which gives the path from the
    // descriptor alone.
    const std::string link = "/proc/self/fd/" + std::to_string(::fileno(file));
    // readlink adds no terminator and returns the length, so the name is built from n. On failure
    // n is -1 and the row is written with an empty name.
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size() - 1);
    const std::string name = n > 0 ? std::string(path.data(), static_cast<size_t>(n)) : "";
    unit_write_line(kUnitListing, fortran_format("(a40)", {name}));
  }
  unit_close(kUnitListing);
}

// Sets flags but does not clear them, so the caller supplies an array that starts at zero. Value 5
// sets flags[0] and flags[2]. At most ten bits are looked at, fewer when the span is shorter; the
// unsigned cast makes the shift work on the plain bit pattern of a negative value.
void int_2_bit_(int32_t value, std::span<int32_t> flags) {
  for (size_t k = 0; k < 10 && k < flags.size(); ++k)
    if (((static_cast<uint32_t>(value) >> k) & 1u) != 0) flags[k] = 1;
}

std::vector<std::string> memory_report_lines(int64_t ints, int64_t reals, int64_t singles,
                                             int64_t chars, int32_t gpu_mb) {
  // Characters take one byte each.
  float mb = static_cast<float>(4.0 * static_cast<double>(ints) + 8.0 * static_cast<double>(reals) +
                                4.0 * static_cast<double>(singles) + static_cast<double>(chars)) /
             1048576.0f;
  std::string unit = " MB";
  // Below one megabyte the figure changes to kilobytes. 100000 ints and 20000 reals make 560000
  // bytes, or 0.53 MB, shown as 546 kB because the cast below drops the fraction.
  if (mb < 1.0f) {
    mb *= 1024.0f;
    unit = " kB";
  }
  std::vector<std::string> lines;
  lines.push_back(
      fortran_format("(a17,i6,a3)", {"Used CPU memory:", static_cast<int64_t>(mb), unit}));
  // Without GPU memory the result has one line instead of two.
  if (gpu_mb > 0)
    lines.push_back(fortran_format("(a17,i6,a3)", {"Used GPU memory:", gpu_mb, " MB"}));
  return lines;
}

// The order is fixed: defaults first, because options overwrite them, then the command line, then
// the output names and logs that both sequences rely on. dump_flag_ can be tested only after
// reading, as "d=" sets it and a benchmark clears it.
void main_() {
  CommandLine& cl = command_line();
  set_defaults();
  read_command_line(cl);
  prepare_run(cl);
  int32_t gpu_mb = 0;
  if (dump_flag_ == 1)
    restart_sequence(cl, gpu_mb);
  else
    normal_sequence(cl, gpu_mb);
  final_report_and_loop(cl, gpu_mb);
}
