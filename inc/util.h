// Platform services of the solver core: orderly stop, locale, file tests,
// text helpers and the thread wrapper.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Ends the process with the given exit code. Exit handlers run, so every open
// log and result file is flushed and closed first.
[[noreturn]] void stop_code_(int32_t code);

// Hook run by stop_code_ before the process ends (registered by the owner of
// a resource that must be released, e.g. a running worker thread).
using StopHook = void (*)();
void register_stop_hook(StopHook hook);

// Sets the whole process locale to "C.UTF-8"; a failure is ignored.
void set_locale_();

// 1 when the file can be opened for reading, else 0.
int32_t file_exists(const char* path);

// The text without trailing white space (blank, tab, FF, VT, NL, CR).
std::string remove_white_spaces(std::string_view text);

// Profiling range markers; no observable effect.
void nvtx_range_push_(std::string_view name);
void nvtx_range_pop_();

// Splits a line at commas; double-quoted fields may hold commas. Every kept
// field is written blank-padded into a 160-character slot of `fields`
// (fields.size() / 160 slots are available); at most max_count fields are kept.
inline constexpr int kSplitFieldWidth = 160;
void zekutil_split_line_(const char* line, std::span<char> fields, int32_t& count,
                         int32_t max_count);

// Replaces every occurrence of token in the fixed-length text by the decimal
// text of value (str_replace_int_) or by replacement (str_replace_). The
// result is cut to the text's length; when it is shorter the rest of the text
// is blank-filled.
void str_replace_int_(const char* token, int32_t value, std::span<char> text);
void str_replace_(const char* token, const char* replacement, std::span<char> text);

// Prints an address and a new line on standard output.
void print_pointer_address_(const void* address);

// Order of (integer, size) pairs: larger second member first, then larger first.
bool pairSort(const std::pair<int, size_t>& a, const std::pair<int, size_t>& b);

// Thin wrapper over POSIX threads.
using ThreadFunction = void* (*)(void*);
class MultiThreadLinux {
 public:
  // Returns false when the thread could not be created.
  bool startThread(ThreadFunction function, void* argument, pthread_t& handle);
  void endThread(pthread_t handle);
  void destroyThread(pthread_t handle);
  void waitForThreads(const pthread_t* handles, int n);
};

// Flat forms over the single wrapper instance. utilStartThread returns false
// when the thread could not be created.
bool utilStartThread(ThreadFunction function, void* argument, pthread_t& handle);
void utilEndThread(pthread_t handle);
void utilDestroyThread(pthread_t handle);
void utilWaitForThreads(const pthread_t* handles, int n);
