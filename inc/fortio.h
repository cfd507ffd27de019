// Formatted text output with Fortran edit descriptors, used by every writer of
// the solver core (logs, clocks, messages, result files).
//
// A format text such as "(a2,a80,i10)", "(1p,3e12.4)" or "(a,2x,i8/)" is
// applied to a list of values (integers, reals, texts). The result is one
// string; records (lines) are separated by '\n', so "(i5/)" gives two lines,
// the second one empty. Supported descriptors (case-insensitive, blanks
// ignored): Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, ESw.d, ESw.dEe, Dw.d, Aw, A, nX,
// Tn, TLn, TRn, kP, S, SP, SS, '/', ':', quoted literals ('..' and ".."),
// repeat counts (3e12.4, 2/) and groups (3(i5,f8.2)). When the values outlast
// the descriptors, a new record starts and the format reverts to its last
// top-level group (or to its beginning when it has none), with the repeat
// count of that group and the scale factor in force.
//
// Numeric rules: values are rounded from their exact binary value to the
// nearest representable text, ties away from zero; a value that does not fit
// its field gives w asterisks; a negative value (also negative zero and a
// negative value that rounds to zero) keeps its minus sign. The E form without
// scale factor is 0.dddE+xx; kP moves k digits before the point (and scales
// later F fields by 10^k). Ew.d writes exponents above 99 as +ddd without the
// letter; Ew.dEe always writes e digits or gives asterisks. An integer value
// under a real descriptor is written as a real; a real under I, or a number
// under A, gives w asterisks. A malformed format is a defect of the calling
// code: it is reported on standard output and the run stops with exit code 1.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// One value of an output list.
class FortItem {
 public:
  enum class Kind { kInteger, kReal, kText };

  template <std::integral T>
  FortItem(T value) : kind_(Kind::kInteger), integer_(static_cast<int64_t>(value)) {}
  template <std::floating_point T>
  FortItem(T value) : kind_(Kind::kReal), real_(static_cast<double>(value)) {}
  FortItem(const char* text) : kind_(Kind::kText), text_(text) {}
  FortItem(std::string_view text) : kind_(Kind::kText), text_(text) {}
  // The text is referenced, not copied: the string must outlive the call.
  FortItem(const std::string& text) : kind_(Kind::kText), text_(text) {}

  Kind kind() const { return kind_; }
  int64_t integer() const { return integer_; }
  double real() const { return kind_ == Kind::kInteger ? static_cast<double>(integer_) : real_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  int64_t integer_ = 0;
  double real_ = 0.0;
  std::string_view text_;
};

// The records produced by the format for the values, joined by '\n'.
std::string fortran_format(std::string_view format, std::span<const FortItem> items);
std::string fortran_format(std::string_view format, std::initializer_list<FortItem> items);

// Writes the records of fortran_format to a unit (inc/units.h), one line each.
void fwrite_unit(int unit, std::string_view format, std::initializer_list<FortItem> items);
void fwrite_unit(int unit, std::string_view format, std::span<const FortItem> items);

// A list-directed line: one leading blank, then the items separated by
// blanks; texts as they are, integers in decimal, reals as the shortest text
// that reads back to the same double (std::to_chars), e.g. 0.1, 2.5e-07, 100.
std::string list_directed(std::span<const FortItem> items);
std::string list_directed(std::initializer_list<FortItem> items);
void list_write_items(int unit, std::initializer_list<FortItem> items);
template <typename... Ts>
void list_write(int unit, const Ts&... items) {
  list_write_items(unit, {FortItem(items)...});
}

// Single edit descriptors, as fortran_format applies them. w = 0 asks for the
// smallest width that holds the value (I0, F0.d).
std::string fort_i(int64_t value, int w, int m = -1);
std::string fort_f(double value, int w, int d, int scale = 0);
std::string fort_e(double value, int w, int d, int e = 0, int scale = 0);
std::string fort_es(double value, int w, int d, int e = 0);
std::string fort_a(std::string_view text, int w);

// The text without leading blanks (Fortran's ADJUSTL followed by a trim of
// the right end when trim_right is set).
std::string_view left_adjusted(std::string_view text, bool trim_right = true);
