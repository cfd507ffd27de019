// De-duplication of repeated "*MAT" and "*PART" commands in the keyword store.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database.h"
#include "keyword_directory.h"

namespace {

// Per-command sizes of one keyword's store. A "PART" integer record is
// variable: its first integer L gives the record length L + 4.
struct CommandLayout {
  bool variable_integers;
  int64_t integers, reals, chars, function_integers, function_reals;
};
constexpr CommandLayout kMatLayout{false, 2, 62, 160, 2, 62};
constexpr CommandLayout kPartLayout{true, 0, 8, 160, 0, 0};
constexpr int64_t kPositionRecord = 3;  // file index, line, conceal flag

// The commands of one keyword with the start of each integer record.
class CommandStore {
 public:
  CommandStore(const CommandLayout& layout, std::span<int32_t> ikey, std::span<double> rkey,
               std::span<char> ckey, std::span<int32_t> ifcn, std::span<double> rfcn,
               std::span<int32_t> ipos)
      : layout_(layout),
        ikey_(ikey),
        rkey_(rkey),
        ckey_(ckey),
        ifcn_(ifcn),
        rfcn_(rfcn),
        ipos_(ipos) {}

  // Locates the records of n commands; false when the stored data do not hold
  // n whole commands (the store is then left alone).
  bool locate(int64_t n) {
    count_ = n;
    // Position records are moved along only when every command has one.
    shift_positions_ = static_cast<int64_t>(ipos_.size()) >= kPositionRecord * n;
    start_.assign(static_cast<size_t>(n) + 1, 0);
    for (int64_t c = 0; c < n; ++c) {
      const int64_t at = start_[c];
      int64_t length = layout_.integers;
      if (layout_.variable_integers) {
        if (at >= static_cast<int64_t>(ikey_.size()) || ikey_[at] < 0) return false;
        length = int64_t{ikey_[at]} + 4;
      }
      start_[c + 1] = at + length;
    }
    return start_[n] <= static_cast<int64_t>(ikey_.size()) && fits(rkey_, layout_.reals) &&
           fits(ckey_, layout_.chars) && fits(ifcn_, layout_.function_integers) &&
           fits(rfcn_, layout_.function_reals);
  }

  // Every stored value of both commands is equal: integers, reals (a NaN
  // equals nothing), texts and function data.
  bool same(int64_t a, int64_t b) const {
    const int64_t la = start_[a + 1] - start_[a], lb = start_[b + 1] - start_[b];
    if (la != lb) return false;
    int32_t equal = 1;
    compare_i_vectors_(ikey_.subspan(start_[a], la), ikey_.subspan(start_[b], lb),
                       static_cast<int32_t>(la), equal);
    compare_r_vectors_(record(rkey_, a, layout_.reals), record(rkey_, b, layout_.reals),
                       static_cast<int32_t>(layout_.reals), equal);
    compare_i_vectors_(record(ifcn_, a, layout_.function_integers),
                       record(ifcn_, b, layout_.function_integers),
                       static_cast<int32_t>(layout_.function_integers), equal);
    compare_r_vectors_(record(rfcn_, a, layout_.function_reals),
                       record(rfcn_, b, layout_.function_reals),
                       static_cast<int32_t>(layout_.function_reals), equal);
    const auto ta = record(ckey_, a, layout_.chars), tb = record(ckey_, b, layout_.chars);
    return equal == 1 && std::memcmp(ta.data(), tb.data(), ta.size()) == 0;
  }

  // Removes command j, moving every later command down by one; the position
  // records follow, so that messages keep naming each command's own line.
  void remove(int64_t j) {
    const int64_t length = start_[j + 1] - start_[j];
    close_gap(ikey_, start_[j], length, start_[count_]);
    close_fixed(rkey_, j, layout_.reals);
    close_fixed(ckey_, j, layout_.chars);
    close_fixed(ifcn_, j, layout_.function_integers);
    close_fixed(rfcn_, j, layout_.function_reals);
    if (shift_positions_) close_fixed(ipos_, j, kPositionRecord);
    for (int64_t c = j + 1; c <= count_; ++c) start_[c] -= length;
    start_.erase(start_.begin() + j);
    --count_;
  }

  int64_t count() const { return count_; }

 private:
  template <class T>
  bool fits(std::span<T> data, int64_t per_command) const {
    return per_command * count_ <= static_cast<int64_t>(data.size());
  }
  template <class T>
  static std::span<T> record(std::span<T> data, int64_t c, int64_t per_command) {
    return data.subspan(static_cast<size_t>(c * per_command), static_cast<size_t>(per_command));
  }
  template <class T>
  static void close_gap(std::span<T> data, int64_t at, int64_t length, int64_t end) {
    std::memmove(data.data() + at, data.data() + at + length,
                 static_cast<size_t>(end - at - length) * sizeof(T));
  }
  template <class T>
  void close_fixed(std::span<T> data, int64_t j, int64_t per_command) {
    if (per_command > 0) close_gap(data, j * per_command, per_command, count_ * per_command);
  }

  CommandLayout layout_;
  std::span<int32_t> ikey_;
  std::span<double> rkey_;
  std::span<char> ckey_;
  std::span<int32_t> ifcn_;
  std::span<double> rfcn_;
  std::span<int32_t> ipos_;
  int64_t count_ = 0;
  bool shift_positions_ = false;
  std::vector<int64_t> start_;
};

template <class T>
std::span<T> filled(DbView<T> view, int64_t filled_length) {
  return view.span().first(static_cast<size_t>(std::max<int64_t>(0, filled_length)));
}

}  // namespace

void compare_i_vectors_(std::span<const int32_t> a, std::span<const int32_t> b, int32_t n,
                        int32_t& same) {
  for (int32_t k = 0; k < n; ++k)
    if (a[k] != b[k]) same = 0;
}

void compare_r_vectors_(std::span<const double> a, std::span<const double> b, int32_t n,
                        int32_t& same) {
  for (int32_t k = 0; k < n; ++k)
    if (!(a[k] == b[k])) same = 0;  // also for a NaN on either side
}

void remove_duplicated_command_1_(std::span<int32_t> ikey, std::span<double> rkey,
                                  std::span<char> ckey, std::span<int32_t> ifcn,
                                  std::span<double> rfcn, std::span<int32_t> ipos, int32_t kw) {
  const CommandLayout& layout = kw == kKeywordMat ? kMatLayout : kPartLayout;
  const int32_t n = keyword_command_count(kw);
  if (n <= 1) return;
  CommandStore store(layout, ikey, rkey, ckey, ifcn, rfcn, ipos);
  if (!store.locate(n)) return;
  for (int64_t i = 0; i < store.count(); ++i) {
    int64_t j = i + 1;
    while (j < store.count()) {
      if (store.same(i, j)) {
        store.remove(j);  // the next command is now at j: compare it too
      } else {
        ++j;
      }
    }
  }
  keyword_command_count(kw) = static_cast<int32_t>(store.count());
}

void remove_duplicated_command_(int32_t kw) {
  if (kw != kKeywordMat && kw != kKeywordPart) return;
  const slot::I ikey = db_sub(slot::ip_ikey, kw), ifcn = db_sub(slot::ip_ifcn, kw);
  const slot::I ipos = db_sub(slot::ip_ipos, kw);
  const slot::R rkey = db_sub(slot::ip_rkey, kw), rfcn = db_sub(slot::ip_rfcn, kw);
  const slot::C ckey = db_sub(slot::ip_ckey, kw);
  remove_duplicated_command_1_(db_view(ikey).span(), db_view(rkey).span(), db_view(ckey).span(),
                               db_view(ifcn).span(), db_view(rfcn).span(),
                               filled(db_view(ipos), db_filled_length(kPoolI, ipos)), kw);
}
