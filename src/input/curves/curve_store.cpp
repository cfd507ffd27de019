// The curve and function store: records of the *CURVE and *FUNCTION
// commands, their data pairs, the "[ CURVES ]" report with the curve files,
// and the integral records.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "expressions.h"
#include "globals.h"
#include "input/curves/curve_store_internal.h"
#include "keyword_directory.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "units.h"
#include "units_system.h"
#include "util.h"

using namespace curves;

namespace {

// Room per *FUNCTION in the sizing count (pairs of its table).
constexpr int32_t kFunctionRealRoom = 200000;
constexpr int kQuantityLabelWidth = 20;

// One *CURVE command as the keyword store holds it.
struct CurveCommand {
  // Positions in this record count from 1, like those of the keyword store they point into.
  int32_t id = 0;
  int32_t abscissa_quantity = 0;
  int32_t ordinate_quantity = 0;
  int32_t transform = 0;
  int64_t first_real = 0;  // position of its abscissa scale factor
  int64_t title = 0;       // position of its title
};

// The *CURVE commands: integers up to each end mark, the title and its mark
// (161 characters), the reals up to each terminator.
std::vector<CurveCommand> curve_commands(const KeywordStore& s) {
  std::vector<CurveCommand> list(static_cast<size_t>(s.commands));
  // Two cursors run through the integers and the reals side by side, because the commands have
  // different lengths and can only be found by passing the marks of those before them.
  int64_t ik = 1, rk = 1;
  for (int32_t i = 0; i < s.commands; ++i) {
    CurveCommand& c = list[static_cast<size_t>(i)];
    const int32_t fields[4] = {s.integer(ik), s.integer(ik + 1), s.integer(ik + 2),
                               s.integer(ik + 3)};
    c.id = fields[0];
    c.abscissa_quantity = fields[1] == kEndInteger ? 0 : fields[1];
    c.ordinate_quantity = fields[2] == kEndInteger ? 0 : fields[2];
    c.transform = fields[3] == kEndInteger ? 0 : fields[3];
    while (ik <= s.integers && s.integer(ik) != kEndInteger) ++ik;
    ++ik;
    // Titles have a fixed stride, so no search is needed: with 161 characters each, the second
    // title starts at 162.
    c.title = static_cast<int64_t>(kTitleWidth + 1) * i + 1;
    // Noted before the cursor moves on to the terminator; store_curve_pairs starts reading here.
    c.first_real = rk;
    while (rk <= s.reals && s.value(rk) != kEndReal) ++rk;
    ++rk;
  }
  return list;
}

// Curves take records 1 to kCurveCount and functions the ones after. This holds for a model with
// functions only as well, where kCurveCount is 1 and the first function is record 2.
int32_t command_kind(int32_t record) {
  return record <= ig(kCurveCount) ? kKeywordCurve : kKeywordFunction;
}
int32_t command_ordinal(int32_t record) {
  // With 3 curves, record 5 is the second function.
  return record <= ig(kCurveCount) ? record : record - ig(kCurveCount);
}

// Step 3: the curves and functions named by *OUTPUT_USER get no file and no
// rows of their own. Each command holds its ID, the abscissa ID and quantity,
// then a curve ID and quantity per card, then its end mark.
void suppress_user_outputs() {
  const KeywordStore s(kKeywordOutputUser);
  int64_t k = 1;
  auto flag = [](int32_t id) {
    // IDs of 0 or below and IDs that lead to no record are passed over without a message here.
    const int32_t r = id > 0 ? curve_u2i_(id, 0) : 0;
    if (r != 0) word(r, kCurveNoOutput) = 1;
  };
  for (int32_t c = 0; c < s.commands && k <= s.integers; ++c) {
    // For the integers 7, 12, 5, 30, 6, 31, 6 and the end mark, 7 is the command's ID and 12 the
    // abscissa curve. After the jump of three the loop takes 30 and 31 and skips the quantity
    // behind each.
    flag(s.integer(k + 1));
    k += 3;
    for (; k <= s.integers && s.integer(k) != kEndInteger; k += 2) flag(s.integer(k));
    // Steps over the end mark to the ID of the next command.
    ++k;
  }
}

int32_t transform_of(int32_t record, const std::vector<CurveCommand>& curves,
                     const KeywordStore& functions, const FunctionLayout& layout) {
  // The size test below covers record 1 of a model without curves, which has no command behind it.
  const int32_t i = command_ordinal(record);
  if (command_kind(record) == kKeywordCurve)
    return i <= static_cast<int32_t>(curves.size()) ? curves[static_cast<size_t>(i - 1)].transform
                                                    : 0;
  return function_integer(functions, layout, i, 7);
}

// Step 4: the first pair of records with one ID is reported, the earlier
// without stopping, the later stopping the run.
void check_duplicate_ids(const std::vector<CurveCommand>& curves, const KeywordStore& functions,
                         const FunctionLayout& layout) {
  const int32_t records = ig(kCurveCount) + ig(kFunctionCount);
  std::unordered_map<int32_t, int32_t> first_record;
  int32_t earlier = 0, later = 0;
  for (int32_t r = 1; r <= records; ++r) {
    const int32_t id = word(r, kCurveUserId);
    // The empty record 1 of a model without curves has no valid ID and must not count as a
    // duplicate.
    if (id < 1) continue;
    // emplace leaves an existing entry alone, so the map keeps the first record of each ID.
    auto [it, fresh] = first_record.emplace(id, r);
    if (fresh) continue;
    // The pair whose first member comes earliest wins. With IDs 5, 7, 7, 5 the scan first finds
    // records 2 and 3, then replaces them by 1 and 4.
    if (earlier == 0 || it->second < earlier) {
      earlier = it->second;
      later = r;
    }
  }
  if (earlier == 0) return;
  // Both messages have to come out, so only the second one carries the stop flag.
  for (const auto& [record, stop] : {std::pair{earlier, 0}, std::pair{later, 1}}) {
    error1_(command_kind(record), command_ordinal(record), 0, 0, kMsgMultiplyDefinedCurveFunctionId,
            stop, word(record, kCurveUserId), transform_of(record, curves, functions, layout), 5);
  }
  stop_code_(1);
}

// Step 5: the data pairs of the curves, scaled; abscissae strictly increasing.
void store_curve_pairs(const KeywordStore& s, const std::vector<CurveCommand>& curves, int32_t& p) {
  // Curve i goes to record i + 1 and its pairs follow those of the curve before, with p as the
  // last pair in use throughout.
  for (size_t i = 0; i < curves.size(); ++i) {
    const int32_t record = static_cast<int32_t>(i) + 1;
    int64_t k = curves[i].first_real;
    // The two scale factors (0 counts as 1); a command without data has none.
    double scale[2] = {1.0, 1.0};
    for (double& f : scale) {
      // A terminator in place of a scale factor leaves k on it, so the pair loop below does not
      // start and the count stays 0.
      if (s.value(k) == kEndReal) break;
      if (s.value(k) != 0.0) f = s.value(k);
      ++k;
    }
    const double sx = scale[0], sy = scale[1];
    word(record, kCurveFirstPair) = p + 1;
    int32_t count = 0;
    double previous = 0.0;
    // Both halves of a pair must come before the terminator; a single value left over at the end
    // is ignored.
    while (k + 1 <= s.reals && s.value(k) != kEndReal && s.value(k + 1) != kEndReal) {
      const double x = sx * s.value(k), y = sy * s.value(k + 1);
      ++count;
      // Tested on the scaled abscissa, so a negative scale factor turns ascending input into an
      // error. Writing it as a negation also rejects NaN, along with equal values. The third pair
      // is reported as number 4.
      if (count > 1 && !(x > previous)) {
        error0_(kKeywordCurve, record, count + 1, 1, kMsgCurveIsNotFunction, 1);
        stop_code_(1);
      }
      previous = x;
      // Room has to be there before the two writes below.
      reserve_pairs(p + 1);
      ++p;
      pair_x(p) = x;
      pair_y(p) = y;
      k += 2;
    }
    word(record, kCurveLastPair) = p;
    // Interpolation needs an interval, so a curve with a single point or none stops the run.
    if (count < 2) {
      error0_(kKeywordCurve, record, 0, 0, kMsgTooFewCurvePoints, 1);
      stop_code_(1);
    }
  }
}

std::string quantity_label(int32_t quantity) {
  std::string label(kQuantityLabelWidth, ' ');
  get_units_(label, quantity, kQuantityLabelWidth);
  return label;
}

// Step 6: "[ CURVES ]" and the curve files.
void report_curves(const KeywordStore& s, const std::vector<CurveCommand>& curves) {
  const bool any = std::any_of(curves.begin(), curves.end(),
                               [](const CurveCommand& c) { return !generated_id(c.id); });
  if (any) {
    write_iinfo_("[ CURVES ]", 0, 10, 0);
    write_blank_();
  }
  for (size_t i = 0; i < curves.size(); ++i) {
    const int32_t record = static_cast<int32_t>(i) + 1;
    const bool suppressed = word(record, kCurveNoOutput) == 1;
    const bool concealed = conceal_flag_(kKeywordCurve, record) == 1;
    // Done ahead of the test for generated IDs, so that a concealed generated curve carries the
    // flag too.
    if (concealed) word(record, kCurveNoOutput) = 1;
    const CurveCommand& c = curves[i];
    if (generated_id(c.id)) continue;
    const std::string title = s.text(c.title, kTitleWidth);
    const std::string shown = std::string(trim_blanks(title));
    write_iinfo_(info_label("  CURVE ID"), c.id, kInfoLabelWidth, 1);
    write_cinfo_(info_label("  TITLE"), shown, kInfoLabelWidth, static_cast<int32_t>(shown.size()));
    write_cinfo_(info_label("  Abscissa units"), quantity_label(c.abscissa_quantity),
                 kInfoLabelWidth, kQuantityLabelWidth);
    write_cinfo_(info_label("  Oridinate units"), quantity_label(c.ordinate_quantity),
                 kInfoLabelWidth, kQuantityLabelWidth);
    write_iinfo_(info_label("  Number of data pairs"),
                 word(record, kCurveLastPair) - word(record, kCurveFirstPair) + 1, kInfoLabelWidth,
                 1);
    write_blank_();
    if (!concealed && !suppressed && ig(kLogFilesFlag) == 1)
      write_pairs_file("curve", record, title, "#!Curve value*");
  }
}

// Curve or function ID of record r in the dense map; larger IDs are found
// through the sorted index of the records.
void set_dense_id(int32_t id, int32_t r) {
  // Of two records with one ID the later overwrites the earlier. That does not last, since
  // check_duplicate_ids stops the run in this case.
  if (id >= 1 && id <= db_capacity(kPoolI, slot::ip_lc_u2i)) db_at(slot::ip_lc_u2i, id) = r;
}

}  // namespace

// ---- Shared helpers ------------------------------------------------------------------------

KeywordStore::KeywordStore(int32_t keyword_id)
    : commands(keyword_command_count(keyword_id)),
      ikey(db_sub(slot::ip_ikey, keyword_id)),
      rkey(db_sub(slot::ip_rkey, keyword_id)),
      ckey(db_sub(slot::ip_ckey, keyword_id)) {
  // These are filled lengths, not allocated ones, so loops bounded by them end with the data.
  integers = db_filled_length(kPoolI, ikey);
  reals = db_filled_length(kPoolR, rkey);
  characters = db_filled_length(kPoolC, ckey);
}

// Returns the full width with its trailing blanks; callers that print the text trim it themselves.
std::string KeywordStore::text(int64_t first, int width) const {
  std::string t(static_cast<size_t>(width), ' ');
  for (int k = 0; k < width; ++k) t[static_cast<size_t>(k)] = character(first + k);
  return t;
}

FunctionLayout::FunctionLayout() = default;

// Both i and k count from 1, and every command occupies the same number of integers. A position
// behind the filled part reads as 0, so a field left out at the end looks like one given as 0.
// function_real does the same with 0.0.
int32_t curves::function_integer(const KeywordStore& s, const FunctionLayout& l, int32_t i, int k) {
  const int64_t at = l.integers * (i - 1) + k;
  return at <= s.integers ? db_at(s.ikey, at) : 0;
}
double curves::function_real(const KeywordStore& s, const FunctionLayout& l, int32_t i, int k) {
  const int64_t at = l.reals * (i - 1) + k;
  return at <= s.reals ? db_at(s.rkey, at) : 0.0;
}
std::string curves::function_title(const KeywordStore& s, const FunctionLayout& l, int32_t i) {
  return s.text(l.characters * (i - 1) + 1, kTitleWidth);
}
std::string curves::function_expression(const KeywordStore& s, const FunctionLayout& l, int32_t i) {
  // The expression follows the title directly, without a mark between them.
  return s.text(l.characters * (i - 1) + kTitleWidth + 1, kExpressionWidth);
}

void curves::write_info_record(std::string_view line) {
  // Nothing is written when log files are off or the info echo is suppressed. A line of blanks
  // still comes out, as an empty one.
  if (ig(kLogFilesFlag) == 0 || ig(kInfoEchoSuppression) == 1) return;
  const size_t last = line.find_last_not_of(' ');
  unit_write_line(kUnitInfo,
                  last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1));
}

bool curves::generated_id(int32_t id) {
  // Held in 64 bits so that adding ten million to a large base cannot overflow. Both ends of the
  // range count as generated.
  const int64_t base = ig(kGeneratedIdBase);
  return id >= base && id <= base + 10000000;
}

// Ensures room for the given total number of pairs, not for that many more. The array grows by at
// least half its size, so calling this for every single pair stays cheap. With 4000 reals present
// and 2001 pairs wanted, 2 are lacking but 3000 are added.
void curves::reserve_pairs(int32_t pairs) {
  const int64_t need = 2LL * pairs;
  const int64_t have = db_capacity(kPoolR, slot::ip_lc_val);
  if (need > have) db_expand(slot::ip_lc_val, std::max(need - have, have / 2 + 1000));
}

// ---- Build ------------------------------------------------------------------------------------

void init_load_curve_1_(int32_t& real_count) {
  const KeywordStore curves_kw(kKeywordCurve);
  const KeywordStore functions(kKeywordFunction);
  const FunctionLayout layout;
  int32_t max_id = 0;
  for (const CurveCommand& c : curve_commands(curves_kw)) max_id = std::max(max_id, c.id);
  for (int32_t i = 1; i <= functions.commands; ++i)
    max_id = std::max(max_id, function_integer(functions, layout, i, 1));
  ig(kCurveMaxId) = max_id;
  int64_t count = 0;
  int32_t terminators = 0;
  // Counts everything but the terminators, scale factors included, so the figure is somewhat above
  // what the pairs need.
  for (int64_t k = 1; k <= curves_kw.reals && terminators < curves_kw.commands; ++k) {
    if (curves_kw.value(k) == kEndReal)
      ++terminators;
    else
      ++count;
  }
  count += static_cast<int64_t>(kFunctionRealRoom) * functions.commands;
  // Summed in 64 bits and capped, because the room per function would overflow 32 bits with many
  // functions.
  real_count = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// Fills the records in an order that matters: IDs before the lookups, curve pairs before the
// report, and all functions compiled before the first is tabulated.
void init_load_curve_2_() {
  const KeywordStore curve_kw(kKeywordCurve);
  const KeywordStore functions(kKeywordFunction);
  const FunctionLayout layout;
  const std::vector<CurveCommand> curve_list = curve_commands(curve_kw);
  const int32_t curve_records = ig(kCurveCount);

  // Step 1: curve records; a model with functions and no curve keeps record 1
  // empty.
  for (int32_t r = 1; r <= curve_records; ++r) {
    word(r, kCurveKind) = kCurveTabulated;
    word(r, kCurveFirstPair) = 1;
  }
  for (size_t i = 0; i < curve_list.size(); ++i) {
    const int32_t r = static_cast<int32_t>(i) + 1;
    const CurveCommand& c = curve_list[i];
    // Checked before the ID is stored, so that no record of a command gets an ID below 1.
    if (c.id < 1) {
      error1_(kKeywordCurve, r, 0, 1, kMsgInvalidCurveFunctionId, 1, c.id, 0, 0);
      stop_code_(1);
    }
    word(r, kCurveUserId) = c.id;
    word(r, kCurveAbscissaQuantity) = c.abscissa_quantity;
    word(r, kCurveOrdinateQuantity) = c.ordinate_quantity;
    set_dense_id(c.id, r);
  }
  // Step 2: function records with their expression texts.
  for (int32_t i = 1; i <= functions.commands; ++i) {
    const int32_t r = curve_records + i;
    const int32_t id = function_integer(functions, layout, i, 1);
    if (id < 1) {
      error1_(kKeywordFunction, i, 0, 1, kMsgInvalidFunctionId, 1, id, 0, 0);
      stop_code_(1);
    }
    word(r, kCurveUserId) = id;
    word(r, kCurveAbscissaQuantity) = function_integer(functions, layout, i, 3);
    word(r, kCurveOrdinateQuantity) = function_integer(functions, layout, i, 4);
    set_dense_id(id, r);
    const std::string text = function_expression(functions, layout, i);
    // The text is kept under the record number, not the function number, so the area also has
    // unused room for the curve records.
    const int64_t at = static_cast<int64_t>(kExpressionWidth) * (r - 1);
    for (int k = 0; k < kExpressionWidth; ++k)
      db_at(slot::ip_lc_expression, at + k + 1) = text[static_cast<size_t>(k)];
  }
  // Must follow the last stored ID and come before suppress_user_outputs, which looks up records
  // by ID.
  id_map_changed_(slot::ip_lc_idat);
  suppress_user_outputs();
  check_duplicate_ids(curve_list, functions, layout);
  // The last pair in use. It runs through the curves and on through the function tables, so all
  // pairs lie in one array without gaps.
  int32_t p = 0;
  store_curve_pairs(curve_kw, curve_list, p);
  report_curves(curve_kw, curve_list);
  // Step 7: the evaluation switch.
  for (int32_t i = 1; i <= functions.commands; ++i)
    word(curve_records + i, kCurveSwitch) = function_integer(functions, layout, i, 2);
  // The switch words are set before this point because tabulate_one lets them decide the final
  // kind.
  compile_functions();
  tabulate_functions(p);
}

// Gives every curve a second record with its running integral. Functions get none.
void init_load_curve_integral_() {
  const int32_t curve_records = ig(kCurveCount);
  const int32_t base = curve_records + ig(kFunctionCount);
  int32_t p = 0;
  // The integrals are appended behind the last pair of any curve or function.
  for (int32_t r = 1; r <= base; ++r) p = std::max(p, word(r, kCurveLastPair));
  for (int32_t i = 1; i <= curve_records; ++i) {
    // With 3 curves and 2 functions, record 6 is the integral of curve 1.
    const int32_t r = base + i;
    const int32_t first = word(i, kCurveFirstPair), last = word(i, kCurveLastPair);
    word(r, kCurveKind) = kCurveTabulated;
    word(r, kCurveFirstPair) = p + 1;
    double sum = 0.0;
    for (int32_t k = first; k <= last && last >= 1; ++k) {
      // Trapezoidal rule, starting from 0 at the first point. The pairs (0, 0), (1, 2), (3, 2)
      // give the integrals 0, 1 and 5 at the same abscissae.
      if (k > first) sum += (pair_x(k) - pair_x(k - 1)) * 0.5 * (pair_y(k - 1) + pair_y(k));
      reserve_pairs(p + 1);
      ++p;
      pair_x(p) = pair_x(k);
      pair_y(p) = sum;
    }
    word(r, kCurveLastPair) = p;
  }
  ig(kIntegralCurveCount) = curve_records;
}

// Sizes, fills and trims the whole store. The counts of curves and functions come first, since the
// record numbers in all later steps are derived from them.
void init_load_curve_() {
  const int32_t curves_given = keyword_command_count(kKeywordCurve);
  const int32_t functions = keyword_command_count(kKeywordFunction);
  ig(kFunctionCount) = functions;
  // A model with functions but no curve is given one empty curve record, so function records start
  // at 2.
  ig(kCurveCount) = curves_given == 0 && functions > 0 ? 1 : curves_given;
  // The counters are cleared ahead of the early return, so a model without curves and functions
  // ends with zeros and not with older values.
  ig(kCurveRecordCount) = 0;
  ig(kIntegralCurveCount) = 0;
  ig(kCurveMaxId) = 0;
  if (curves_given + functions == 0) return;
  int32_t real_count = 0;
  init_load_curve_1_(real_count);
  ig(kCurveRealCount) = real_count;
  // The curve count enters twice, once for the curves and once for their integrals.
  const int64_t records = 2LL * ig(kCurveCount) + functions;
  db_expand(slot::ip_lc_idat, kCurveRecordWords * records);
  db_expand(slot::ip_lc_rdat, kCurveRecordWords * records);
  // IDs beyond the dense map are found through the sorted index of the records.
  db_expand(slot::ip_lc_u2i, std::max<int64_t>(dense_id_map_length_(ig(kCurveMaxId), records), 1));
  // The curve data pairs; function tables and integrals grow the array.
  reserve_pairs(real_count - kFunctionRealRoom * functions);
  db_expand(slot::ip_lc_expression,
            static_cast<int64_t>(kExpressionWidth) * (ig(kCurveCount) + functions));
  init_load_curve_2_();
  // Needs the finished pairs of the curves and the last pair of the function tables, so it can
  // only run after the build.
  init_load_curve_integral_();
  ig(kCurveRecordCount) = ig(kCurveCount) + functions + ig(kIntegralCurveCount);
  // The pair array ends with the last pair.
  int32_t p = 0;
  // Taken over all records, integrals included, so that trimming cuts off no pair in use.
  for (int32_t r = 1; r <= ig(kCurveRecordCount); ++r) p = std::max(p, word(r, kCurveLastPair));
  const int64_t spare = db_capacity(kPoolR, slot::ip_lc_val) - 2LL * p;
  // A negative amount shrinks the array. With 7000 reals and 3000 pairs in use, the spare 1000 are
  // given back.
  if (spare > 0) db_expand(slot::ip_lc_val, -spare);
}
