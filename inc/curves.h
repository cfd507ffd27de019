// Curves and functions: the store of *CURVE data pairs and *FUNCTION
// expressions, built once during the model build, and the lookups every
// other part of the solver makes into it.
//
// A curve or function is addressed by its internal index, the record number
// in "ip_lc_idat" (ten integers per record) and "ip_lc_rdat" (ten reals);
// the data pairs of all records are in "ip_lc_val" (pair k in words 2k-1,
// 2k). Records 1..curve_count are the curves (one reserved empty record when
// a model has functions but no curve, so that no function shares the
// expression scratch slot 1), then the functions (the compiled-expression
// slot of a function is its record number), then one integral record per
// curve. The GPU element module receives the three arrays whole: the record
// layout below is fixed.
//
// Lookups are made concurrently from the main thread, its parallel loops and
// the contact worker. A lookup of a tabulated record writes nothing; a
// function record is evaluated under the evaluator's lock. The value and
// slope words of the real records are written by the per-cycle pass at the
// current time (main thread, before the worker starts) and by the evaluator.
#pragma once

#include <cstdint>
#include <span>

// ---- Record layout -------------------------------------------------------------------
inline constexpr int kCurveRecordWords = 10;
// Words of the integer record.
inline constexpr int kCurveUserId = 1;
inline constexpr int kCurveFirstPair = 2;
inline constexpr int kCurveLastPair = 3;   // below the first pair: no pairs
inline constexpr int kCurveKind = 4;       // 1 tabulated, else the function's dependency level
inline constexpr int kCurveArgument = 5;   // 1 epsp, 2 rate, 3 T, 0 none or several
inline constexpr int kCurveCacheSlot = 6;  // value from expression variable 200 + slot
inline constexpr int kCurveSwitch = 7;     // 0 value, 1 rate, 2 acceleration given
inline constexpr int kCurveAbscissaQuantity = 8;
inline constexpr int kCurveOrdinateQuantity = 9;
inline constexpr int kCurveNoOutput = 10;  // 1: no ASCII file and no rows
// Words of the real record.
inline constexpr int kCurveLastValue = 2;
inline constexpr int kCurveLastSlope = 4;  // slope of the segment, or the rate of a function
inline constexpr int kCurveLastTime = 6;

// Kinds.
inline constexpr int32_t kCurveTabulated = 1;
inline constexpr int32_t kCurveExpression = 2;  // evaluated; gets rows in its ASCII file
inline constexpr int32_t kCurveField = 3;

// Value of a lookup that has no value.
inline constexpr double kCurveNoValue = 1e20;

// ---- Lookups ---------------------------------------------------------------------------

// Record number of a curve or function ID; 0 when missing, or message 10 in
// the context of keyword id `keyword` (which then stops the run) when that is
// not 0. Declared with the expression services too.
int32_t curve_u2i_(int32_t id, int32_t keyword);

// Value of record `index` at abscissa x: interpolation in the pairs of a
// tabulated record (the end segments extended), or evaluation of the
// function's expression at the expression variables in force (x is not
// used). A record with a value-cache slot answers from that variable once the
// model is built.
void load_curve_(int32_t index, double x, double& value);
// As load_curve_; the per-time cache of a function record may not answer.
void load_curve_force_(int32_t index, double x, double& value);
// As load_curve_ for a tabulated record, with the slope of the segment used
// (0 for a record evaluated from its expression, which keeps its own rate).
void load_curve_slope_(int32_t index, double x, double& value, double& slope);
// Interpolated value at x of any record with pairs; kind and cache ignored.
double curve_value_(int32_t index, double x);
// Once per cycle: every tabulated curve and every function evaluated in time
// (kind 2) at the current time, value and slope into the real record.
void load_curve_f_of_t_();
// Entry of compiled user-material libraries and of the scripting module:
// sets the variables p, epsp, sigy0, T and dmg, then returns the value of
// record *index at *x.
extern "C" void load_function_(const int32_t* index, const double* x, double* value,
                               const double* p, const double* epsp, const double* sigy0,
                               const double* temperature, const double* damage);

// Last abscissa of a tabulated curve ID; 1e20 when missing or not tabulated.
double curve_end_(int32_t id);
// Abscissa at ordinate f of a tabulated record (increasing ordinates, end
// segments extended); x is left as it is for other records.
void load_curve_x_f_(int32_t index, double f, double& x);
// Abscissa x at ordinate f and the slope there. A tabulated record is
// searched in its ordinates. A function record is stepped from the given x
// by `step` in its variable 3000 + `variable` (162: epsp) until its value is
// within 0.1 % of f; a curve that does not reach f (not increasing) stops the
// run with message 79.
void load_curve_df_f_(int32_t index, double f, double& slope, double& x, double step,
                      int32_t variable);
// The same search without stopping: false when a function record does not
// reach f (for callers on worker threads, which report it after their pass).
bool load_curve_df_f_reached_(int32_t index, double f, double& slope, double& x, double step,
                              int32_t variable);

// Extrema of the pairs.
double curve_max_f_(int32_t index);                  // max(0, y)
void curve_max_f_over_x_(int32_t index, double& r);  // max(0, y/x) over x != 0
double curve_max_slope_(int32_t index);              // max(0, segment slopes)
// Smallest and largest ordinate of the pairs after the first whose abscissa
// lies in [x_lo, x_hi]; 1e20 and -1e20 when none or not tabulated.
void load_curve_min_max_(int32_t index, double x_lo, double x_hi, double& min, double& max);
double curve_xmin_fmax_(int32_t index);  // abscissa of the first largest ordinate
double curve_xmin_f0_(int32_t index);    // abscissa of the first ordinate 0

// Integral of a tabulated record from a to b, the end segments extended
// linearly; 0 for other records.
double integrate_curve_(int32_t index, double a, double b);
// Strain at which the hardening curve sigma(eps) first satisfies
// d sigma / d eps < sigma after its last crossing from above, searched in
// steps of 0.001 up to 2; 1e20 when none.
double necking_strain_(int32_t index);
// User function of the expression language: n = 1 gives v[0]; n = 2 gives
// v[1] * v[2] * (x-velocity of node v[0]); other n give 0.
double fuser_(int32_t n, std::span<const double> v);

// Record words.
int32_t function_type_(int32_t index);        // word 4
int32_t lc_arg_type_(int32_t index);          // word 5
int32_t function_diff_level_(int32_t index);  // word 7

// Sets the evaluator's position variables: x, y, z (current) and X, Y, Z
// (initial position) of the point at which functions of position are
// evaluated.
void set_evaluation_position_(const double* current, const double* initial);

// ---- Store -----------------------------------------------------------------------------

// Builds the store from the *CURVE, *FUNCTION and *OUTPUT_USER commands of
// the keyword store (model build): sizing, records, compiled functions,
// tables of the functions of one argument, integral records, the "[ CURVES ]"
// and "[ ANALYTICALLY DEFINED FUNCTIONS ]" sections and the curve and
// function files. Nothing is created without curves and functions.
void init_load_curve_();
// Its stages: the sizing pass (largest ID, reals of the curve data plus room
// per function), the build, and the integral records.
void init_load_curve_1_(int32_t& real_count);
void init_load_curve_2_();
void init_load_curve_integral_();

// Whether and how a function is tabulated: mode 0 not, 1 over its argument
// variable, 2 over time; n points over [a, b], spaced for a logarithmic
// tolerance when log_flag is 1.
void check_discretize_(int32_t kind, int32_t argument, int32_t abscissa_quantity, int32_t& mode,
                       int32_t& n, double& a, double& b, int32_t& log_flag);

// ---- Per-cycle and output passes -----------------------------------------------------------

// End of cycle: clears the argument word of every kind-2 record.
void load_curve_output_mark_();
// Start of cycle: the per-part values that the part queries cache.
void function_reset_();
// At every ASCII output time: one row (t, value) appended to the file of
// every reported function evaluated in time.
void load_curve_ascii_out_();
