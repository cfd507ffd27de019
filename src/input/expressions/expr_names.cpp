// The built-in names of the expression language and the compile family of
// every operation code: the one place these tables are written.
#include <array>

#include "input/expressions/expr_internal.h"
#include "messages.h"
#include "util.h"

namespace expr {
namespace {

// Describes the built-in names and operation codes in constant tables and answers look-ups on
// them. One table goes from a spelling to its code, level, pending ID offset and side effect; the
// tokenizer reads it through find_builtin_name. The other holds ranges of codes, expanded at
// compile time into an array indexed by code, from which operation_info takes the family, the
// offset of the first argument and the model-query flag. operation_name goes back from a code to a
// spelling. Nothing here changes at run time, so the look-ups need no lock and no order of calls.
constexpr IdOffset N = IdOffset::kNone;
// The enumerators double as indexes: the tokenizer reads id_offsets at the pending value of a
// name. The same aliases serve kNames and kFamilies, but the two tables are read separately, so a
// change in one does not reach the other. For example, xn (203) carries N in kNames, while the
// range 203..209 in kFamilies carries kNid.
constexpr IdOffset kNid = IdOffset::kNode;
// In kNames the offset belongs to the spelling, not to the code. sig_eff and seffp share code 253,
// yet only seffp carries kPid and leaves an offset pending for the number after it.
constexpr IdOffset kPid = IdOffset::kPart;
// One entry of id_offsets serves all names marked with this alias, different as they are: crv, fxj
// and fxsec all take the same offset. Giving one of these groups an offset of its own would need a
// new enumerator and a longer id_offsets.
constexpr IdOffset kGid = IdOffset::kOther;

// name, code, level, ID offset of the next number, level only without
// static curves, side effect.
// clang-format off
constexpr BuiltinName kNames[] = {
    // Functions and object quantities, codes 200..304.
    {"sin", 200, 0, N, false, kEffectNone}, {"cos", 201, 0, N, false, kEffectNone},
    {"exp", 202, 0, N, false, kEffectNone}, {"xn", 203, 2, N, false, kEffectNone},
    {"yn", 204, 2, N, false, kEffectNone}, {"zn", 205, 2, N, false, kEffectNone},
    {"vxn", 206, 2, kNid, false, kEffectNone}, {"vyn", 207, 2, kNid, false, kEffectNone},
    {"vzn", 208, 2, kNid, false, kEffectNone}, {"vn", 209, 2, N, false, kEffectNone},
    {"fxc", 210, 2, kGid, false, kEffectNone}, {"fyc", 211, 2, kGid, false, kEffectNone},
    {"fzc", 212, 2, kGid, false, kEffectNone}, {"fc", 213, 2, N, false, kEffectNone},
    {"min", 214, 0, N, false, kEffectNone}, {"max", 215, 0, N, false, kEffectNone},
    {"sign", 216, 0, N, false, kEffectNone}, {"H", 217, 0, N, false, kEffectNone},
    {"ln", 218, 0, N, false, kEffectNone}, {"log", 218, 0, N, false, kEffectNone},
    {"abs", 219, 0, N, false, kEffectNone}, {"erf", 220, 0, N, false, kEffectNone},
    {"wip", 221, 2, N, false, kEffectNone}, {"Wip", 221, 2, N, false, kEffectNone},
    {"wkp", 222, 2, N, false, kEffectNone}, {"Wkp", 222, 2, N, false, kEffectNone},
    {"vxp", 223, 2, kPid, false, kEffectNone}, {"vyp", 224, 2, kPid, false, kEffectNone},
    {"vzp", 225, 2, kPid, false, kEffectNone}, {"vol_fs", 226, 2, N, false, kEffectNone},
    {"volfs", 226, 2, N, false, kEffectNone}, {"sqrt", 227, 0, N, false, kEffectNone},
    {"smooth_d", 228, 1, N, false, kEffectNone}, {"smooth_v", 229, 1, N, false, kEffectNone},
    {"smooth_a", 230, 1, N, false, kEffectNone}, {"fxr", 231, 2, kGid, false, kEffectNone},
    {"fyr", 232, 2, kGid, false, kEffectNone}, {"fzr", 233, 2, kGid, false, kEffectNone},
    {"fr", 234, 2, N, false, kEffectNone}, {"crv", 235, 2, kGid, true, kEffectNone},
    {"fcn", 235, 2, kGid, true, kEffectNone}, {"tanh", 236, 0, N, false, kEffectNone},
    {"airy_vp", 237, 3, N, false, kEffectNone}, {"airy", 238, 1, N, false, kEffectNone},
    {"airy_vn", 239, 3, N, false, kEffectNone},
    {"mine_dry", 240, 3, N, false, kEffectParticleLoads},
    {"dist_surf", 242, 3, N, false, kEffectNone}, {"fld", 243, 1, N, false, kEffectNone},
    {"dxp", 244, 2, N, false, kEffectNone}, {"dyp", 245, 2, N, false, kEffectNone},
    {"dzp", 246, 2, N, false, kEffectNone}, {"rnd", 247, 2, N, false, kEffectNone},
    {"we", 248, 1, N, false, kEffectNone}, {"wk", 249, 1, N, false, kEffectNone},
    {"wi", 250, 1, N, false, kEffectNone}, {"amax", 251, 3, N, false, kEffectMaxAcceleration},
    {"tan", 252, 0, N, false, kEffectNone}, {"sig_eff", 253, 3, N, false, kEffectNone},
    {"seffp", 253, 2, kPid, false, kEffectNone}, {"vol_geo", 254, 2, N, false, kEffectNone},
    {"vol_geo0", 255, 2, N, false, kEffectNone}, {"T_sensor", 256, 2, N, false, kEffectNone},
    {"Ts", 256, 2, N, false, kEffectNone}, {"sinr", 257, 0, N, false, kEffectNone},
    {"cosr", 258, 0, N, false, kEffectNone}, {"tanr", 259, 0, N, false, kEffectNone},
    {"floor", 260, 0, N, false, kEffectNone}, {"round", 261, 0, N, false, kEffectNone},
    {"dfcn", 262, 2, kGid, false, kEffectNone}, {"dvol_geo", 263, 2, N, false, kEffectNone},
    {"map", 264, 0, N, false, kEffectNone}, {"table", 265, 2, N, false, kEffectNone},
    {"normalize", 266, 0, N, false, kEffectNone}, {"dot", 267, 0, N, false, kEffectNone},
    {"cross", 268, 0, N, false, kEffectNone}, {"matmul", 269, 0, N, false, kEffectNone},
    {"transp", 270, 0, N, false, kEffectNone}, {"rotmat", 271, 0, N, false, kEffectNone},
    {"inv", 272, 0, N, false, kEffectNone}, {"asin", 273, 0, N, false, kEffectNone},
    {"acos", 274, 0, N, false, kEffectNone}, {"atan", 275, 0, N, false, kEffectNone},
    {"asinr", 276, 0, N, false, kEffectNone}, {"acosr", 277, 0, N, false, kEffectNone},
    {"atanr", 278, 0, N, false, kEffectNone}, {"log10", 279, 0, N, false, kEffectNone},
    {"d", 280, 1, N, false, kEffectNone}, {"norminv", 281, 1, N, false, kEffectNone},
    {"lognorminv", 282, 3, N, false, kEffectNone}, {"croot_max", 283, 0, N, false, kEffectNone},
    {"table_fcn", 284, 2, N, false, kEffectNone}, {"mod", 303, 0, N, false, kEffectNone},
    {"ceil", 304, 0, N, false, kEffectNone},
    // Sensor, joint, section, reaction and part quantities, codes 401..494.
    {"axs", 401, 2, kGid, false, kEffectNone}, {"ays", 402, 2, kGid, false, kEffectNone},
    {"azs", 403, 2, kGid, false, kEffectNone}, {"vxs", 404, 2, kGid, false, kEffectNone},
    {"vys", 405, 2, kGid, false, kEffectNone}, {"vzs", 406, 2, kGid, false, kEffectNone},
    {"dxs", 407, 2, kGid, false, kEffectNone}, {"dys", 408, 2, kGid, false, kEffectNone},
    {"dzs", 409, 2, kGid, false, kEffectNone}, {"xs", 410, 2, kGid, false, kEffectNone},
    {"ys", 411, 2, kGid, false, kEffectNone}, {"zs", 412, 2, kGid, false, kEffectNone},
    {"xs_old", 413, 2, kGid, false, kEffectNone}, {"ys_old", 414, 2, kGid, false, kEffectNone},
    {"zs_old", 415, 2, kGid, false, kEffectNone}, {"epsps", 419, 2, N, false, kEffectNone},
    {"depsps", 420, 2, kGid, false, kEffectNone}, {"fxj", 421, 2, kGid, false, kEffectNone},
    {"fyj", 422, 2, kGid, false, kEffectNone}, {"fzj", 423, 2, kGid, false, kEffectNone},
    {"txj", 424, 2, kGid, false, kEffectNone}, {"tyj", 425, 2, kGid, false, kEffectNone},
    {"tzj", 426, 2, kGid, false, kEffectNone}, {"rxj", 427, 2, kGid, false, kEffectNone},
    {"ryj", 428, 2, kGid, false, kEffectNone}, {"rzj", 429, 2, kGid, false, kEffectNone},
    {"rxp", 430, 2, kPid, false, kEffectNone}, {"ryp", 431, 2, kPid, false, kEffectNone},
    {"rzp", 432, 2, kPid, false, kEffectNone}, {"mpp", 433, 2, kPid, false, kEffectNone},
    {"mpa", 434, 2, kPid, false, kEffectNone},
    {"dmg_es", 435, 2, kGid, false, kEffectElementDamage},
    {"sigxxs", 436, 2, kGid, false, kEffectNone}, {"sigyys", 437, 2, kGid, false, kEffectNone},
    {"sigzzs", 438, 2, kGid, false, kEffectNone}, {"specimen", 439, 2, N, false, kEffectNone},
    {"txr", 440, 2, kGid, false, kEffectNone}, {"tyr", 441, 2, kGid, false, kEffectNone},
    {"tzr", 442, 2, kGid, false, kEffectNone}, {"sxj", 443, 2, kGid, false, kEffectNone},
    {"syj", 444, 2, kGid, false, kEffectNone}, {"szj", 445, 2, kGid, false, kEffectNone},
    {"fxsec", 446, 2, kGid, false, kEffectSectionQuery},
    {"fysec", 447, 2, kGid, false, kEffectSectionQuery},
    {"fzsec", 448, 2, kGid, false, kEffectSectionQuery},
    {"fsec", 449, 2, kGid, false, kEffectSectionQuery},
    {"txsec", 450, 2, kGid, false, kEffectSectionQuery},
    {"tysec", 451, 2, kGid, false, kEffectSectionQuery},
    {"tzsec", 452, 2, kGid, false, kEffectSectionQuery},
    {"tsec", 453, 2, kGid, false, kEffectSectionQuery},
    {"fuser", 454, 2, kGid, false, kEffectNone}, {"ps", 455, 2, kGid, false, kEffectNone},
    {"hist", 456, 3, N, false, kEffectNone}, {"sig1s", 461, 2, kGid, false, kEffectNone},
    {"dmgs", 462, 2, kGid, false, kEffectNone}, {"sps", 463, 2, kGid, false, kEffectNone},
    {"slabx", 481, 2, N, false, kEffectNone}, {"slaby", 482, 2, N, false, kEffectNone},
    {"slabz", 483, 2, N, false, kEffectNone}, {"xmax_p", 484, 2, N, false, kEffectNone},
    {"xmaxp", 484, 2, N, false, kEffectNone}, {"thicks", 485, 2, kGid, false, kEffectNone},
    {"epsp_part", 486, 2, N, false, kEffectNone}, {"pres_part", 487, 2, N, false, kEffectNone},
    {"tr", 488, 2, kGid, false, kEffectNone}, {"sgps", 489, 2, N, false, kEffectNone},
    {"vmax_dp", 490, 2, N, false, kEffectNone}, {"hists", 491, 2, N, false, kEffectNone},
    {"epsxxs", 492, 2, kGid, false, kEffectNone}, {"epsyys", 493, 2, kGid, false, kEffectNone},
    {"epszzs", 494, 2, kGid, false, kEffectNone},
    // Part and domain queries, codes 601..610.
    {"dmgp", 601, 2, kPid, false, kEffectElementDamage},
    {"vmax_cfd", 603, 2, N, false, kEffectNone}, {"vmax_p", 604, 2, N, false, kEffectNone},
    {"dmg_part", 605, 2, N, false, kEffectNone}, {"crr_part", 606, 2, N, false, kEffectNone},
    {"path_proj", 607, 2, N, false, kEffectNone}, {"sxp", 608, 2, kPid, false, kEffectNone},
    {"syp", 609, 2, kPid, false, kEffectNone}, {"szp", 610, 2, kPid, false, kEffectNone},
    // Variables, codes 3151..3243.
    {"p", 3151, 3, N, false, kEffectNone}, {"pres", 3151, 3, N, false, kEffectNone},
    {"x", 3152, 3, N, false, kEffectNone}, {"y", 3153, 3, N, false, kEffectNone},
    {"z", 3154, 3, N, false, kEffectNone}, {"vx", 3155, 3, N, false, kEffectNone},
    {"vy", 3156, 3, N, false, kEffectNone}, {"vz", 3157, 3, N, false, kEffectNone},
    {"vnorm", 3158, 3, N, false, kEffectNone}, {"xnorm", 3159, 3, N, false, kEffectNone},
    {"ynorm", 3160, 3, N, false, kEffectNone}, {"znorm", 3161, 3, N, false, kEffectNone},
    {"epsp", 3162, 0, N, false, kEffectStateFlag1}, {"sigy0", 3163, 3, N, false, kEffectNone},
    {"dt", 3164, 2, N, false, kEffectNone}, {"t", 3165, 1, N, false, kEffectNone},
    {"term", 3166, 0, N, false, kEffectNone}, {"dist", 3167, 3, N, false, kEffectNone},
    {"T", 3168, 0, N, false, kEffectStateFlag3}, {"vtang", 3169, 3, N, false, kEffectNone},
    {"rate", 3170, 0, N, false, kEffectStateFlag2}, {"dmg", 3171, 3, N, false, kEffectNone},
    {"egeo", 3172, 3, N, false, kEffectNone}, {"dnorm", 3173, 3, N, false, kEffectNone},
    {"R", 3174, 3, N, false, kEffectNone}, {"theta", 3175, 3, N, false, kEffectNone},
    {"X", 3176, 3, N, false, kEffectNone}, {"Y", 3177, 3, N, false, kEffectNone},
    {"Z", 3178, 3, N, false, kEffectNone}, {"thetax", 3179, 2, N, false, kEffectNone},
    {"vabs", 3179, 3, N, false, kEffectNone}, {"thetay", 3180, 2, N, false, kEffectNone},
    {"thetaz", 3181, 2, N, false, kEffectNone}, {"spinx", 3182, 3, N, false, kEffectNone},
    {"spiny", 3183, 3, N, false, kEffectNone}, {"spinz", 3184, 3, N, false, kEffectNone},
    {"fnorm", 3185, 2, N, false, kEffectNone}, {"ftang", 3186, 2, N, false, kEffectNone},
    {"dispx", 3187, 2, N, false, kEffectNone}, {"dispy", 3188, 2, N, false, kEffectNone},
    {"dispz", 3189, 2, N, false, kEffectNone}, {"eint", 3190, 3, N, false, kEffectNone},
    {"sigxx", 3191, 3, N, false, kEffectNone}, {"sigyy", 3192, 3, N, false, kEffectNone},
    {"sigxy", 3194, 3, N, false, kEffectNone}, {"sigyx", 3194, 3, N, false, kEffectNone},
    {"sigyz", 3195, 3, N, false, kEffectNone}, {"sigzy", 3195, 3, N, false, kEffectNone},
    {"sigzx", 3196, 3, N, false, kEffectNone}, {"sigxz", 3196, 3, N, false, kEffectNone},
    {"Wkin", 3197, 2, N, false, kEffectNone}, {"wkin", 3197, 2, N, false, kEffectNone},
    {"Wms", 3198, 2, N, false, kEffectNone}, {"epsc", 3199, 0, N, false, kEffectStateFlag1},
    {"sph_jet", 3200, 2, N, false, kEffectNone}, {"epsv", 3202, 3, N, false, kEffectNone},
    {"dnorm_min", 3203, 3, N, false, kEffectNone}, {"dnorm_max", 3204, 3, N, false, kEffectNone},
    {"seff", 3211, 3, N, false, kEffectNone}, {"I1", 3232, 3, N, false, kEffectNone},
    {"J2", 3233, 3, N, false, kEffectNone}, {"J3", 3234, 3, N, false, kEffectNone},
    {"sig1", 3235, 3, N, false, kEffectNone}, {"sig2", 3236, 3, N, false, kEffectNone},
    {"sig3", 3237, 3, N, false, kEffectNone}, {"J", 3238, 3, N, false, kEffectNone},
    {"L", 3239, 3, N, false, kEffectNone}, {"lode", 3240, 3, N, false, kEffectNone},
    {"vol", 3240, 3, N, false, kEffectNone}, {"triax", 3241, 3, N, false, kEffectNone},
    {"vol0", 3241, 3, N, false, kEffectNone}, {"R_bubble", 3242, 2, N, false, kEffectNone},
    {"W_bubble", 3243, 2, N, false, kEffectNone},
    // Design values of the optimisation module.
    {"X1", 3901, 3, N, false, kEffectNone}, {"X2", 3902, 3, N, false, kEffectNone},
    {"X3", 3903, 3, N, false, kEffectNone}, {"X4", 3904, 3, N, false, kEffectNone},
    {"X5", 3905, 3, N, false, kEffectNone}, {"X6", 3906, 3, N, false, kEffectNone},
    {"X7", 3907, 3, N, false, kEffectNone}, {"X8", 3908, 3, N, false, kEffectNone},
    {"X9", 3909, 3, N, false, kEffectNone}, {"X10", 3910, 2, N, false, kEffectNone},
    {"X11", 3911, 2, N, false, kEffectNone}, {"X12", 3912, 2, N, false, kEffectNone},
    {"X13", 3913, 2, N, false, kEffectNone}, {"X14", 3914, 2, N, false, kEffectNone},
    {"X15", 3915, 2, N, false, kEffectNone}, {"X16", 3916, 2, N, false, kEffectNone},
    {"X17", 3917, 2, N, false, kEffectNone}, {"X18", 3918, 2, N, false, kEffectNone},
    {"X19", 3919, 2, N, false, kEffectNone},
    {"D1", 3921, 3, N, false, kEffectNone}, {"D2", 3922, 3, N, false, kEffectNone},
    {"D3", 3923, 3, N, false, kEffectNone}, {"D4", 3924, 3, N, false, kEffectNone},
    {"D5", 3925, 3, N, false, kEffectNone}, {"D6", 3926, 3, N, false, kEffectNone},
    {"D7", 3927, 3, N, false, kEffectNone}, {"D8", 3928, 3, N, false, kEffectNone},
    {"D9", 3929, 3, N, false, kEffectNone}, {"D10", 3930, 2, N, false, kEffectNone},
    {"D11", 3931, 2, N, false, kEffectNone}, {"D12", 3932, 2, N, false, kEffectNone},
    {"D13", 3933, 2, N, false, kEffectNone}, {"D14", 3934, 2, N, false, kEffectNone},
    {"D15", 3935, 2, N, false, kEffectNone}, {"D16", 3936, 2, N, false, kEffectNone},
    {"D17", 3937, 2, N, false, kEffectNone}, {"D18", 3938, 2, N, false, kEffectNone},
    {"D19", 3939, 2, N, false, kEffectNone},
    // Constants: pi and the repeat counters (values set by the tokenizer).
    {"pi", kNumber, 0, N, false, kEffectNone}, {"r1", kNumber, 0, N, false, kEffectNone},
    {"r2", kNumber, 0, N, false, kEffectNone}, {"r3", kNumber, 0, N, false, kEffectNone},
    {"r4", kNumber, 0, N, false, kEffectNone}, {"r5", kNumber, 0, N, false, kEffectNone},
    {"r6", kNumber, 0, N, false, kEffectNone},
};
// clang-format on

struct FamilyRange {
  // Both bounds are inclusive, so a single code is written with the same number twice, as in {226,
  // 226}. They are used directly as array indexes and have to stay within 0..699.
  int32_t first;
  // The loops in build_operation_table run up to and including this code: {200, 202} fills the
  // three entries 200, 201 and 202.
  int32_t last;
  // Read only for the rows of kFamilies. The rows of kModelQueries reuse this struct for their
  // bounds alone, and the kNone written there never reaches the table.
  Family family;
  // Holds for the whole range, so neighbouring codes of one family need separate rows when their
  // offsets differ: 203..209 and 210..213 are both kOneArgument, but the first takes kNid and the
  // second kGid. In kModelQueries the N is a filler that is not read.
  IdOffset offset;
};

// Compile family and include ID offset of the first argument, by code.
// clang-format off
constexpr FamilyRange kFamilies[] = {
    {200, 202, Family::kOneArgument, N}, {203, 209, Family::kOneArgument, kNid},
    {210, 213, Family::kOneArgument, kGid}, {214, 215, Family::kArgumentList, N},
    {216, 220, Family::kOneArgument, N}, {221, 225, Family::kOneArgument, kPid},
    {226, 226, Family::kOneArgument, N}, {227, 227, Family::kOneArgument, N},
    {228, 230, Family::kSmoothing, N}, {231, 234, Family::kOneArgument, kGid},
    {235, 235, Family::kArgumentList, kGid}, {236, 236, Family::kOneArgument, N},
    {237, 240, Family::kArgumentList, N}, {242, 242, Family::kArgumentList, N},
    {243, 243, Family::kNotCompiled, N}, {244, 246, Family::kOneArgument, kPid},
    {247, 251, Family::kNoArgument, N}, {252, 253, Family::kOneArgument, N},
    {254, 255, Family::kArgumentList, kGid}, {256, 256, Family::kOneArgument, kGid},
    {257, 261, Family::kOneArgument, N}, {262, 262, Family::kArgumentList, kGid},
    {263, 263, Family::kOneArgument, kGid}, {264, 264, Family::kArgumentList, N},
    {265, 265, Family::kArgumentList, kGid}, {266, 268, Family::kVectorCall, N},
    {269, 269, Family::kMatmul, N}, {270, 272, Family::kMatrix, N},
    {273, 279, Family::kOneArgument, N}, {280, 283, Family::kArgumentList, N},
    {284, 284, Family::kArgumentList, kGid}, {303, 303, Family::kArgumentList, N},
    {304, 304, Family::kOneArgument, N}, {401, 415, Family::kOneArgument, kGid},
    {419, 429, Family::kOneArgument, kGid}, {430, 435, Family::kOneArgument, kPid},
    {436, 438, Family::kOneArgument, kGid}, {439, 439, Family::kArgumentList, N},
    {440, 453, Family::kOneArgument, kGid}, {454, 454, Family::kVectorCall, N},
    {455, 455, Family::kOneArgument, kGid}, {456, 456, Family::kVectorCall, N},
    {461, 463, Family::kOneArgument, kGid}, {481, 484, Family::kArgumentList, kPid},
    {485, 485, Family::kOneArgument, kGid}, {486, 487, Family::kArgumentList, kPid},
    {488, 489, Family::kOneArgument, kGid}, {490, 490, Family::kArgumentList, N},
    {491, 494, Family::kVectorCall, N}, {601, 601, Family::kOneArgument, kPid},
    {603, 603, Family::kNoArgument, N}, {604, 607, Family::kArgumentList, kPid},
    {608, 610, Family::kOneArgument, kPid},
};
// clang-format on

// Codes that read the model (nodes, parts, sensors, contacts, geometries).
constexpr FamilyRange kModelQueries[] = {
    {203, 213, Family::kNone, N}, {221, 226, Family::kNone, N}, {231, 234, Family::kNone, N},
    {237, 240, Family::kNone, N}, {242, 242, Family::kNone, N}, {244, 246, Family::kNone, N},
    {248, 251, Family::kNone, N}, {253, 256, Family::kNone, N}, {263, 263, Family::kNone, N},
    {401, 438, Family::kNone, N}, {440, 453, Family::kNone, N}, {455, 455, Family::kNone, N},
    {461, 463, Family::kNone, N}, {481, 494, Family::kNone, N}, {601, 610, Family::kNone, N},
};

// Spreads the ranges over one entry per code, so that a look-up at run time is a single index
// instead of a search through the ranges. Two passes build an entry: code 206 first gets
// kOneArgument with kNid from the row 203..209, then its model_query flag from the row 203..213 of
// the second table. A new code below 700 needs a row in kFamilies, and one in kModelQueries as
// well if it reads the model.
constexpr std::array<OperationInfo, 700> build_operation_table() {
  // The braces initialise every entry, so a code that no range covers, such as 241 or 285..302,
  // keeps a default OperationInfo. That is the same answer operation_info gives for a code outside
  // the table, and callers need not tell the two cases apart.
  std::array<OperationInfo, 700> table{};
  for (const FamilyRange& r : kFamilies)
    for (int32_t c = r.first; c <= r.last; ++c)
      table[static_cast<size_t>(c)] = {r.family, r.offset};
  // This pass has to come second. The first one assigns whole entries and would put model_query
  // back to its default, whereas this one touches the flag alone and leaves family and offset as
  // they are. A code may get the flag without having a family: 602 lies in 601..610 here but has
  // no row in kFamilies.
  for (const FamilyRange& r : kModelQueries)
    for (int32_t c = r.first; c <= r.last; ++c) table[static_cast<size_t>(c)].model_query = true;
  // The rows of kFamilies do not overlap. If two of them named the same code, the later row would
  // replace the earlier one without any message, so check the neighbouring ranges when adding or
  // widening a row.
  return table;
}
// Being constexpr, the table is computed by the compiler. A range that reached 700 or more would
// index past the array during constant evaluation and break the build, not memory at run time. It
// also exists before any dynamic initialisation, so start-up code may already use it.
constexpr std::array<OperationInfo, 700> kOperations = build_operation_table();

}  // namespace

// The view refers to static storage and stays valid for the whole run. It lists spellings, not
// operations: wip and Wip are two entries with code 221, and pi and r1 to r6 all carry kNumber. A
// caller that wants each code once has to drop the repeats itself.
std::span<const BuiltinName> builtin_names() {
  // The span takes its length from the array type, so adding a row to kNames needs no count to be
  // kept in step.
  return kNames;
}

// Compares the whole text, including case: t is 3165 and T is 3168, x is 3152 and X is 3176.
// Blanks are not trimmed and a prefix does not match, so the caller has to cut out the exact name
// first; builtin_name in the tokenizer does this by trying lengths from 10 down to 1. An empty
// text matches nothing.
const BuiltinName* find_builtin_name(std::string_view text) {
  // The loop variable has to be a reference, because its address is returned. The address of a
  // copy would dangle as soon as the function ends, while this one points into the static table
  // and is never to be freed.
  for (const BuiltinName& n : kNames)
    if (n.name == text) return &n;
  // No match is an ordinary outcome, not a fault. The tokenizer meets it for candidate lengths
  // that are no name and goes on with the next shorter one, so no message belongs here.
  return nullptr;
}

// The inverse of find_builtin_name, but not an exact one, since several spellings may share a
// code. The result can therefore differ from what the deck says: an expression written with vol
// has code 3240 and comes back as lode.
std::string_view operation_name(int32_t code) {
  // The first row with the code wins, which makes the order of kNames matter for aliases. 218
  // gives ln and not log, 253 gives sig_eff and not seffp; swapping such rows changes the name
  // returned.
  for (const BuiltinName& n : kNames)
    if (n.code == code) return n.name;
  // An empty view stands for a code without a name, such as 241. Its data pointer is null, so use
  // it through its length and not as a C string.
  return {};
}

// Accepts any integer and returns its answer by value. The three cases are tested in order: Python
// codes, codes outside the table, then the table itself. For example, 254 passes the first two
// tests and yields kArgumentList with kGid and the model_query flag set.
OperationInfo operation_info(int32_t code) {
  // Python codes are formed at run time as kPythonBase plus the id from the script engine, so no
  // row can be written for them in advance. All of them compile like a vector call, take no ID
  // offset and do not count as model queries.
  if (is_python(code)) return {Family::kVectorCall, IdOffset::kNone, false};
  // Variables such as x (3152) lie beyond the 700 entries and get the default information here.
  // The size is cast to a signed type so that the comparison stays signed, and a negative code is
  // caught before the cast to size_t below would turn it into a huge index.
  if (code < 0 || code >= static_cast<int32_t>(kOperations.size())) return {};
  // The index is within 0..699 at this point. The entry may still be a default one, for a code in
  // a gap between the ranges.
  return kOperations[static_cast<size_t>(code)];
}

}  // namespace expr
