/*
 * Ends a run in a fixed order and supplies small helpers for text fields, file tests and threads.
 * Modules register stop hooks, and stop_code_ runs them before it finishes the open units and
 * exits the process. The field routines work on fixed-width, blank-padded character spans, which
 * carry no terminator. The utilThread functions forward to one shared wrapper over pthreads.
 */
#include "util.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "units.h"

namespace {
std::vector<StopHook>& stop_hooks() {
  static std::vector<StopHook> hooks;
  return hooks;
}
MultiThreadLinux& thread_wrapper() {
  static MultiThreadLinux wrapper;
  return wrapper;
}
}  // namespace

void register_stop_hook(StopHook hook) {
  auto& hooks = stop_hooks();
  // A hook registered twice keeps its first position, which matters because hooks run in reverse
  // order of registration.
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void stop_code_(int32_t code) {
  // Hooks run once each, most recent first. A hook that stops again ends the
  // run with its own code once the hooks not yet run have run (a worker is
  // still joined after a result file reports its failed write).
  static bool stopping = false;
  // The list is copied at the first stop and outlives the call, so a nested stop resumes it and a
  // hook registered during the stop is not run.
  static std::vector<StopHook> hooks;
  static size_t ran = 0;
  const bool first = !stopping;
  if (first) {
    stopping = true;
    hooks = stop_hooks();
  }
  while (ran < hooks.size()) {
    const StopHook hook = hooks[hooks.size() - 1 - ran];
    // Counted before the call, so a hook that stops again is not re-entered. With A, B, C
    // registered, C runs first; if it stops, the nested call runs B and A, then exits with C's
    // code.
    ++ran;
    hook();
  }
  // A run that ends as successful has every file whole on disk; a fault
  // found here is reported and ends the run with code 1 instead.
  if (first && code == 0) unit_finish_all();
  std::fflush(nullptr);
  std::exit(code);
}

void set_locale_() { std::setlocale(LC_ALL, "C.UTF-8"); }

int32_t file_exists(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

std::string remove_white_spaces(std::string_view text) {
  // Only the end is trimmed. strchr also matches the terminator of its set, so the separate null
  // test keeps trailing null characters in the text.
  size_t n = text.size();
  while (n > 0 && std::strchr(" \t\f\v\n\r", text[n - 1]) != nullptr && text[n - 1] != '\0') --n;
  return std::string(text.substr(0, n));
}

void nvtx_range_push_(std::string_view name) { (void)remove_white_spaces(name); }
void nvtx_range_pop_() {}

// Blanks before a field are skipped, quotes protect commas, and an empty field becomes "0". The
// line a, "b,c" ,,d gives a / b,c / 0 / d, while a comma at the very end adds no field.
void zekutil_split_line_(const char* line, std::span<char> fields, int32_t& count,
                         int32_t max_count) {
  std::istringstream in(line ? line : "");
  std::vector<std::string> kept;
  while (true) {
    in >> std::ws;
    if (in.peek() == std::char_traits<char>::eof()) break;
    std::string field;
    if (in.peek() == '"') {
      in.get();
      std::getline(in, field, '"');
      std::string rest;
      std::getline(in, rest, ',');
    } else {
      std::getline(in, field, ',');
    }
    if (field.empty()) field.push_back('0');
    if (static_cast<int32_t>(kept.size()) < max_count) kept.push_back(std::move(field));
  }
  // Only whole slots count; fields beyond max_count or the slots are dropped silently, and slots
  // past count keep their old contents.
  const size_t slots = fields.size() / kSplitFieldWidth;
  count = static_cast<int32_t>(std::min(kept.size(), slots));
  for (int32_t i = 0; i < count; ++i) {
    auto slot = fields.subspan(static_cast<size_t>(i) * kSplitFieldWidth, kSplitFieldWidth);
    const size_t n = std::min(kept[i].size(), slot.size());
    std::memcpy(slot.data(), kept[i].data(), n);
    std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), ' ');
  }
}

void str_replace_(const char* token, const char* replacement, std::span<char> text) {
  const std::string_view tok(token);
  // An empty token would match at every position without advancing, and the loop below would not
  // end.
  if (tok.empty()) return;
  // Searching a copy keeps a replacement that contains the token from being replaced again.
  const std::string original(text.data(), text.size());
  size_t pos = original.find(tok);
  if (pos == std::string::npos) return;
  std::string result;
  size_t from = 0;
  while (pos != std::string::npos) {
    result.append(original, from, pos - from);
    result.append(replacement);
    from = pos + tok.size();
    pos = original.find(tok, from);
  }
  result.append(original, from, std::string::npos);
  // Cut to the field, blank-fill what a shorter result leaves behind.
  const size_t n = std::min(result.size(), text.size());
  std::memcpy(text.data(), result.data(), n);
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), ' ');
}

void str_replace_int_(const char* token, int32_t value, std::span<char> text) {
  const std::string digits = std::to_string(value);
  str_replace_(token, digits.c_str(), text);
}

void print_pointer_address_(const void* address) {
  std::printf("%p\n", address);
  std::fflush(stdout);
}

// Sorts descending by second, then by first: (1,20), (7,10), (3,10).
bool pairSort(const std::pair<int, size_t>& a, const std::pair<int, size_t>& b) {
  if (a.second != b.second) return a.second > b.second;
  return a.first > b.first;
}

bool MultiThreadLinux::startThread(ThreadFunction function, void* argument, pthread_t& handle) {
  return pthread_create(&handle, nullptr, function, argument) == 0;
}
void MultiThreadLinux::endThread(pthread_t handle) { pthread_join(handle, nullptr); }
// Only requests cancellation; the thread still has to be joined.
void MultiThreadLinux::destroyThread(pthread_t handle) { pthread_cancel(handle); }
void MultiThreadLinux::waitForThreads(const pthread_t* handles, int n) {
  for (int i = 0; i < n; ++i) pthread_join(handles[i], nullptr);
}

bool utilStartThread(ThreadFunction function, void* argument, pthread_t& handle) {
  return thread_wrapper().startThread(function, argument, handle);
}
void utilEndThread(pthread_t handle) { thread_wrapper().endThread(handle); }
void utilDestroyThread(pthread_t handle) { thread_wrapper().destroyThread(handle); }
void utilWaitForThreads(const pthread_t* handles, int n) {
  thread_wrapper().waitForThreads(handles, n);
}
