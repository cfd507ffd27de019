// Files of the deck merge: the stack of open files, include files (text and
// unformatted), their transformation commands, the local path, the end of a
// file, the file list, and the Python code written in the deck.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "database.h"
#include "deck_merge_internal.h"
#include "deck_reader.h"
#include "deck_text.h"
#include "expressions.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_line_buffer.h"
#include "keyword_positions.h"
#include "messages.h"
#include "python_engine.h"
#include "scripting_entry.h"
#include "util.h"

namespace dt = deck_text;
namespace fs = std::filesystem;

namespace {

constexpr int kLine = 160;
constexpr int kPathWidth = 1000;
constexpr int kModuleNameWidth = 320;

[[noreturn]] void include_error(int32_t file_index, int32_t line_number, int32_t message) {
  error0_(kMessageKeywordIncludeFile, 1, file_index, line_number, message, 1);
  stop_code_(1);
}

// Message 138 at the include card, the file and the reason it cannot be read
// shown as the echoed line (a long path keeps its end).
[[noreturn]] void include_file_error(int32_t file_index, int32_t line_number, std::string_view path,
                                     std::string_view reason) {
  const std::string tail = " (" + std::string(reason) + ")";
  std::string name = dt::printable(path);
  const size_t room = static_cast<size_t>(kErrorLineTextWidth) - tail.size();
  if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
  const std::string shown = name + tail;
  error2_(kMessageKeywordIncludeFile, 1, file_index, line_number, kMsgCannotFindFile, 1, shown, 1,
          static_cast<int32_t>(shown.size()));
  stop_code_(1);
}

// The bytes of a deck file looked at for text.
constexpr size_t kTextProbeBytes = 4096;

bool is_absolute(std::string_view name) {
  return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

// Position of the last "/" or "\" of the name, npos when none.
size_t last_separator(std::string_view name) {
  return name.find_last_of("/\\");
}

// Device and inode of a file; false when it cannot be examined.
bool identity_of(const std::string& path, uint64_t& device, uint64_t& inode) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  device = static_cast<uint64_t>(info.st_dev);
  inode = static_cast<uint64_t>(info.st_ino);
  return true;
}

// Reads a 4-byte record marker.
bool read_marker(std::FILE* f, int32_t& marker) {
  return std::fread(&marker, sizeof marker, 1, f) == 1;
}

}  // namespace

std::string_view file_fault_(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == EACCES ? kFileNotReadable : kFileMissing;
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return {};
}

std::string_view deck_file_fault_(const std::string& path) {
  if (const std::string_view fault = file_fault_(path); !fault.empty()) return fault;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return kFileNotReadable;
  std::array<char, kTextProbeBytes> head;
  const size_t got = std::fread(head.data(), 1, head.size(), file);
  const bool read_error = std::ferror(file) != 0;
  std::fclose(file);
  if (read_error) return kFileNotReadable;
  if (!dt::looks_like_text(std::string_view(head.data(), got))) return kFileNotText;
  return {};
}

// ---- Local path ------------------------------------------------------------------------

void update_local_path_add_(std::string_view name, LocalPath& local) {
  local.saved.push_back(local.path);
  name = trim_blanks(name);
  const size_t slash = last_separator(name);
  if (slash == std::string_view::npos) return;
  const std::string folder(name.substr(0, slash + 1));
  local.path = is_absolute(name) ? folder : local.path + folder;
}

void update_local_path_remove_(LocalPath& local) {
  if (local.saved.empty()) return;
  local.path = local.saved.back();
  local.saved.pop_back();
}

// ---- Files ------------------------------------------------------------------------------

std::string DeckMerge::full_path(std::string_view name) const {
  name = trim_blanks(name);
  std::string path;
  if (is_absolute(name))
    path = std::string(name);
  else if (is_absolute(local_.path))
    path = local_.path + std::string(name);
  else
    path = directory_ + local_.path + std::string(name);
  if (path.size() > kPathWidth) path.resize(kPathWidth);
  return path;
}

int32_t DeckMerge::add_file(const std::string& path, int32_t parent, int32_t include_line) {
  const int32_t index = add_input_file_name_(path);
  std::string entry = path.substr(0, std::min<size_t>(path.size(), kInputFileEntryWidth));
  entry.resize(kInputFileEntryWidth, ' ');
  db_append(slot::ip_file_list2, entry);
  const int64_t first = 2 * (static_cast<int64_t>(index) - 1) + 1;
  const int64_t filled = db_filled_length(kPoolI, slot::ip_file_tree);
  const int32_t tree[2] = {parent, include_line};
  if (first > filled) {
    std::vector<int32_t> gap(static_cast<size_t>(first - 1 - filled), 0);
    db_append(slot::ip_file_tree, gap);
    db_append(slot::ip_file_tree, tree);
  } else {
    db_at(slot::ip_file_tree, first) = parent;
    if (first + 1 <= filled) db_at(slot::ip_file_tree, first + 1) = include_line;
  }
  line_count(index) = 0;
  return index;
}

// Opens a text file at a new nesting level; false when it cannot be opened.
bool DeckMerge::open_level(const std::string& path, int32_t file_index) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  auto level = std::make_unique<OpenDeckFile>();
  if (!level->file.open(path)) return false;
  // The including file gives back its descriptor until this one ends, so the
  // depth of includes is not bounded by the descriptors a process may hold.
  if (!levels_.empty()) top().file.suspend();
  level->path = path;
  identity_of(path, level->device, level->inode);
  level->file_index = file_index;
  level->if_depth = conditionals_.depth();
  level->repeat_depth = repeat_depth_;
  level->brace_depth = braces_.size();
  open_identities_.insert({level->device, level->inode});
  levels_.push_back(std::move(level));
  return true;
}

void DeckMerge::end_of_file() {
  OpenDeckFile& file = top();
  const int32_t index = file.file_index;
  const int32_t number = line_count(index);
  store("*TRANSFORM_END", index, number, 0);
  store("1", index, number, 0);
  // A comment block this file opened and left open would swallow the rest of
  // the deck: the first one is named.
  if (braces_.size() > file.brace_depth) unclosed_brace(braces_[file.brace_depth]);
  // The first ~if or ~repeat this file opened and left open is named.
  if (conditionals_.depth() > file.if_depth) {
    const auto level = static_cast<size_t>(std::max(file.if_depth, 0));
    error0_(kMessageKeywordInputFile, 1, conditionals_.if_files[level],
            conditionals_.if_lines[level], kMsgUnclosedIfClause, 1);
    stop_code_(1);
  }
  if (repeat_depth_ != file.repeat_depth) {
    int32_t opened = number;
    for (const RepeatRecord& r : repeats_)
      if (r.open && r.depth == file.repeat_depth + 1) opened = r.line_number;
    error0_(kMessageKeywordInputFile, 1, index, opened, kMsgUnclosedRepeatLoop, 1);
    stop_code_(1);
  }
  if (file.line_buffer_aside) --buffer_aside_levels_;
  open_identities_.erase(open_identities_.find({file.device, file.inode}));
  levels_.pop_back();
  if (levels_.empty()) return;
  update_local_path_remove_(local_);
  if (top().buffer_mode == 0 && !top().file.resume())
    include_file_error(top().file_index, line_count(top().file_index), top().path,
                       kFileNotReadable);
}

void DeckMerge::unclosed_brace(const OpenBrace& brace) const {
  error2_(kMessageKeywordInputFile, 1, brace.file_index, brace.line_number, kMsgUnexpectedEndOfFile,
          1, dt::printable(brace.text), 1, static_cast<int32_t>(brace.text.size()));
  stop_code_(1);
}

// ---- Reading ahead ---------------------------------------------------------------------

// The next line of the current source without consuming it; false at its end.
bool DeckMerge::peek_next(MergeLine& line) {
  OpenDeckFile& file = top();
  int32_t waiting = 0;
  zeklib_object_get_buffer_size_(waiting);
  line.text.fill(' ');
  if (waiting > 0 && buffer_aside_levels_ == 0) {
    int32_t long_line = 0;
    zeklib_object_peek_line_(line.text, long_line);
    adjust_left_(line.text);
    return true;
  }
  if (file.buffer_mode != 0) {
    if (file.buffer_index >= file.buffer_end) return false;
    const int64_t start = static_cast<int64_t>(file.buffer_index) * kShortLineWidth;
    const slot::C buffer = db_sub(slot::ip_ckey, kUnformattedIncludeStore);
    for (int i = 0; i < kShortLineWidth; ++i)
      line.text[static_cast<size_t>(i)] = db_at(buffer, start + i + 1);
    adjust_left_(line.text);
    return true;
  }
  std::string_view record;
  if (!file.file.peek_record(record)) return false;
  peek_line_(line.text, file.file);
  return true;
}

// A raw record of the current file (no width limit, no comment removal);
// consume = false leaves it to be read again. False at the end of the file.
bool DeckMerge::next_raw_record(std::string& record, bool consume) {
  OpenDeckFile& file = top();
  if (file.buffer_mode != 0) {
    if (file.buffer_index >= file.buffer_end) return false;
    const int64_t start = static_cast<int64_t>(file.buffer_index) * kShortLineWidth;
    const slot::C buffer = db_sub(slot::ip_ckey, kUnformattedIncludeStore);
    record.assign(&db_at(buffer, start + 1), kShortLineWidth);
    if (consume) ++file.buffer_index, ++line_count(file.file_index);
    return true;
  }
  std::string_view view;
  if (!file.file.peek_record(view)) return false;
  // A raw record has no width limit, but it is bounded like every line.
  if (file.file.record_too_long())
    peek_line_safe_(file.file, kLine, file.file_index, line_count(file.file_index) + 1);
  record.assign(view);
  if (consume) {
    file.file.consume();
    ++line_count(file.file_index);
  }
  return true;
}

// ---- Include commands ----------------------------------------------------------------------

// Reads the file-name card of an include (titles kept, comments and comment
// blocks skipped); false at the end of the file.
bool DeckMerge::read_include_name(MergeLine& name, std::string& title, const MergeLine& keyword) {
  std::vector<OpenBrace> braces;
  while (next_line(name)) {
    const std::string_view text = trim_blanks(name.view());
    if (text.empty() && braces.empty()) continue;
    if (!text.empty() && text[0] == '{') {
      braces.push_back({name.file_index, name.line_number, std::string(text.substr(0, 80))});
      continue;
    }
    if (!text.empty() && text[0] == '}') {
      if (!braces.empty()) braces.pop_back();
      continue;
    }
    const bool in_comment = !braces.empty();
    if (in_comment || text[0] == '#' || text[0] == '$') continue;
    dt::put(name.text, text);
    int32_t found = 0;
    std::array<char, kLine> quoted;
    std::array<int32_t, kLine> mask;
    check_keyword_title_(name.text, found, quoted, mask);
    if (found == 1) {
      title = std::string(trim_right_blanks(std::string_view(quoted.data(), quoted.size())));
      continue;
    }
    return true;
  }
  if (!braces.empty()) unclosed_brace(braces.front());
  return false;
}

// "*TRANSFORM", the include's title and its transformation cards (every card
// up to the next line starting with "*" or "~", which stays unread).
void DeckMerge::store_transform_cards(const MergeLine& keyword, const std::string& title) {
  store("*TRANSFORM", keyword.file_index, keyword.line_number, 0);
  store(title, keyword.file_index, keyword.line_number, 0);
  std::vector<OpenBrace> braces;
  MergeLine card;
  while (peek_next(card)) {
    const char first = trim_blanks(card.view()).empty() ? ' ' : trim_blanks(card.view())[0];
    if (braces.empty() && (first == '*' || first == '~')) return;
    if (!next_line(card)) break;
    if (first == '{') {
      braces.push_back(
          {card.file_index, card.line_number, std::string(trim_blanks(card.view()).substr(0, 80))});
      continue;
    }
    if (first == '}') {
      if (!braces.empty()) braces.pop_back();
      continue;
    }
    if (!braces.empty() || first == '#' || first == '$') continue;
    store(card.view(), card.file_index, card.line_number, 1);
  }
  if (!braces.empty()) unclosed_brace(braces.front());
}

void DeckMerge::include(const MergeLine& keyword) {
  const bool binary = dt::columns(keyword.view(), 10, 15) == "BINARY";
  MergeLine name;
  std::string title;
  if (!read_include_name(name, title, keyword))
    include_error(keyword.file_index, keyword.line_number, kMsgUnexpectedEndOfFile);
  std::string card(trim_blanks(name.view()));
  card = card.substr(0, card.find('#'));
  card = std::string(trim_right_blanks(card));
  const std::string path = full_path(card);

  if (binary) {
    store(keyword);
    store(path.substr(0, std::min<size_t>(path.size(), kLine)), name.file_index, name.line_number,
          1);
    return;
  }
  store_transform_cards(keyword, title);

  uint64_t device = 0, inode = 0;
  if (identity_of(path, device, inode) && open_identities_.count({device, inode}) > 0)
    include_error(keyword.file_index, keyword.line_number, kMsgRecursiveFileOpen);
  const int32_t parent = keyword.file_index;
  const int32_t include_line = name.from_line_buffer ? 0 : keyword.line_number;

  // A file of length-marked records is an unformatted include: its first
  // record holds the number of lines n, the second the n lines of 80 columns.
  if (const std::string_view fault = file_fault_(path); !fault.empty())
    include_file_error(keyword.file_index, keyword.line_number, path, fault);
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr)
    include_file_error(keyword.file_index, keyword.line_number, path, kFileNotReadable);
  std::array<char, kTextProbeBytes> head{};
  const size_t got = std::fread(head.data(), 1, head.size(), probe);
  if (std::ferror(probe) != 0) {
    std::fclose(probe);
    include_file_error(keyword.file_index, keyword.line_number, path, kFileNotReadable);
  }
  constexpr size_t kMarkedHead = 12;
  int32_t first_marker = 0, second_marker = 0;
  std::memcpy(&first_marker, head.data(), 4);
  std::memcpy(&second_marker, head.data() + 8, 4);
  const bool unformatted =
      got == 0 || (got >= kMarkedHead && first_marker == 4 && second_marker == 4);
  // Any other file is read as lines of text: a file of other bytes is
  // refused before its bytes reach a message.
  if (!unformatted && !dt::looks_like_text(std::string_view(head.data(), got))) {
    std::fclose(probe);
    include_file_error(keyword.file_index, keyword.line_number, path, kFileNotText);
  }

  update_local_path_add_(card, local_);
  const int32_t index = add_file(path, parent, include_line);
  if (!unformatted) {
    std::fclose(probe);
    if (!open_level(path, index))
      include_file_error(parent, keyword.line_number, path, kFileNotReadable);
  } else {
    int32_t n = 0;
    std::rewind(probe);
    int32_t m1 = 0, m2 = 0;
    const bool header = read_marker(probe, m1) && m1 == 4 && std::fread(&n, 4, 1, probe) == 1 &&
                        read_marker(probe, m2) && m2 == 4 && n >= 0;
    const bool body = header && read_binary_restart_file_(probe, n);
    std::fclose(probe);
    if (!body) include_error(parent, keyword.line_number, kMsgUnexpectedEndOfFile);
    auto level = std::make_unique<OpenDeckFile>();
    level->path = path;
    level->device = device, level->inode = inode;
    level->file_index = index;
    level->if_depth = conditionals_.depth();
    level->repeat_depth = repeat_depth_;
    level->brace_depth = braces_.size();
    level->buffer_mode = 1;
    level->buffer_index = unformatted_lines_;
    level->buffer_end = unformatted_lines_ + n;
    unformatted_lines_ += n;
    top().file.suspend();
    open_identities_.insert({level->device, level->inode});
    levels_.push_back(std::move(level));
  }
  top().line_buffer_aside = name.from_line_buffer;
  if (name.from_line_buffer) ++buffer_aside_levels_;
}

bool read_binary_restart_file_(std::FILE* file, int32_t line_count) {
  int32_t marker = 0;
  if (!read_marker(file, marker)) return line_count == 0;
  const int64_t bytes = static_cast<int64_t>(line_count) * kShortLineWidth;
  if (marker != bytes) return false;
  // The record must be in the file before room is made for it.
  const long here = std::ftell(file);
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (here < 0 || size < 0 || size - here < bytes + 4) return false;
  std::fseek(file, here, SEEK_SET);
  std::string text(static_cast<size_t>(bytes), ' ');
  if (bytes > 0 &&
      std::fread(text.data(), 1, static_cast<size_t>(bytes), file) != static_cast<size_t>(bytes))
    return false;
  int32_t end_marker = 0;
  if (!read_marker(file, end_marker) || end_marker != marker) return false;
  std::replace(text.begin(), text.end(), '\0', ' ');
  db_append(db_sub(slot::ip_ckey, kUnformattedIncludeStore), text);
  return true;
}

// ---- Python
// --------------------------------------------------------------------------------------

std::string python_code_line_(std::string_view record) {
  char quote = 0;
  size_t end = record.size();
  for (size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quote != 0) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '#') {
      end = i;
      break;
    }
  }
  std::string line(record.substr(0, end));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.pop_back();
  return line;
}

void DeckMerge::script_python_code_(const std::string& module) {
  std::string code;
  std::string record;
  while (next_raw_record(record, false)) {
    const std::string_view text = trim_blanks(record);
    if (!text.empty() && text[0] == '*') break;
    next_raw_record(record, true);
    if (!text.empty() && text[0] == '#') continue;
    code += python_code_line_(record);
    code += '\n';
  }
  while (!code.empty() && (code.back() == '\n' || code.back() == ' ')) code.pop_back();
  python_code_add_(module, code);
}

void DeckMerge::python_module(const MergeLine& line) {
  // The key is the module file's path as the deck names it: below the folder
  // of the deck file that holds the command, unless absolute.
  std::string name = full_path(line.view());
  // The restart dump keeps a key in 256 bytes with its NUL: a longer one
  // would come back under another key.
  if (name.size() >= static_cast<size_t>(kCodeKeyWidth)) {
    error_note_(std::string(modes_.module == 2 ? "*SCRIPT_PYTHON_CODE" : "*SCRIPT_PYTHON") +
                ": the module's folder and name are " + std::to_string(name.size()) +
                " characters long, at most " + std::to_string(kCodeKeyWidth - 1) + " are taken");
    error0_(kMessageKeywordInputFile, 1, line.file_index, line.line_number, kMsgInvalidValue, 1);
    stop_code_(1);
  }
  if (modes_.module == 2) script_python_code_(name);
  python_engine_add_module_(name);
  ++ig(kPythonReferenceCount);
  ++ig(kScriptModuleCount);
  std::string field = name;
  field.push_back('\0');
  field.resize(kModuleNameWidth, ' ');
  db_append(slot::ip_script_python, field);
}
