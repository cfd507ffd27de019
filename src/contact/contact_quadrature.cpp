// Quadrature points of contact faces: the triangle rules, the tensor
// Gauss-Legendre rules of the quadrilaterals, the sharp-edge points and the
// per-code constants, all as tables here, and the point list of one face.
#include <algorithm>
#include <array>
#include <cstdint>

#include "contact/contact_surfaces.h"

namespace {

// A point of a triangle rule: (xi, eta) in area coordinates, weight, edge
// codes (0 = none). Values are stored in single precision.
struct TrianglePoint {
  // The third area coordinate is not stored; it is 1 - xi - eta. A point close to a side carries
  // that side's code: 2 where xi is small, 3 where eta is small, 1 where the third coordinate is
  // small.
  float xi, eta, weight;
  int8_t edge[2];
};

// Rule A: the degree-6 rule of 12 points (Dunavant), rounded to single
// precision. In (xi, eta, zeta): points 1-3 the permutations of (0.8738220,
// 0.0630890, 0.0630890), 4-6 of (0.5014265, 0.2492868, 0.2492868), 7-12 of
// (0.0531450, 0.6365025, 0.3103524).
constexpr float kA1 = 0.8738220f, kA2 = 0.0630890f;
// Each set of coordinates must add up to 1 within single precision, here kA3 + 2 * kA4, or the
// permutations would not be points of the triangle.
constexpr float kA3 = 0.5014265f, kA4 = 0.2492868f;
constexpr float kA5 = 0.0531450f, kA6 = 0.6365025f, kA7 = 0.3103524f;
// Weights are fractions of the face area: 3 * kWa1 + 3 * kWa2 + 6 * kWa3 is 1 up to rounding.
constexpr float kWa1 = 0.0508449f, kWa2 = 0.1167863f, kWa3 = 0.0828511f;
// The edge codes follow from the coordinates and must move with them. The first point has eta and
// the third coordinate both at 0.063, hence codes 3 and 1; points 4 to 6 lie away from the sides
// and have none.
constexpr TrianglePoint kRuleA[12] = {
    {kA1, kA2, kWa1, {1, 3}}, {kA2, kA1, kWa1, {2, 1}}, {kA2, kA2, kWa1, {3, 2}},
    {kA3, kA4, kWa2, {0, 0}}, {kA4, kA3, kWa2, {0, 0}}, {kA4, kA4, kWa2, {0, 0}},
    {kA5, kA6, kWa3, {2, 0}}, {kA5, kA7, kWa3, {2, 0}}, {kA7, kA5, kWa3, {3, 0}},
    {kA6, kA5, kWa3, {3, 0}}, {kA6, kA7, kWa3, {1, 0}}, {kA7, kA6, kWa3, {1, 0}},
};

// Rule B: 19 points of degree 8. The weights are those that integrate every
// polynomial up to degree 8 exactly on these points (the weights of the
// degree-9 rule with 19 other points miss the second moments by 3 %).
constexpr float kWb1 = 0.03786118f, kWb2 = 0.03762042f, kWb3 = 0.07835740f;
// The six weights serve 1, 3, 3, 3, 3 and 6 points in that order, and their total over the 19
// points is 1 up to rounding.
constexpr float kWb4 = 0.11627139f, kWb5 = 0.01344426f, kWb6 = 0.03750973f;
constexpr TrianglePoint kRuleB[19] = {
    {0.3333333f, 0.3333333f, kWb1, {0, 0}}, {0.7974270f, 0.1012865f, kWb2, {0, 0}},
    {0.1012865f, 0.7974270f, kWb2, {0, 0}}, {0.1012865f, 0.1012865f, kWb2, {0, 0}},
    {0.0597159f, 0.4701421f, kWb3, {2, 0}}, {0.4701421f, 0.0597159f, kWb3, {3, 0}},
    {0.4701421f, 0.4701421f, kWb3, {1, 0}}, {0.5357953f, 0.2321023f, kWb4, {0, 0}},
    {0.2321023f, 0.5357953f, kWb4, {0, 0}}, {0.2321023f, 0.2321023f, kWb4, {0, 0}},
    {0.9410383f, 0.0294809f, kWb5, {3, 1}}, {0.0294809f, 0.9410383f, kWb5, {1, 2}},
    {0.0294809f, 0.0294809f, kWb5, {2, 3}}, {0.7384168f, 0.2321023f, kWb6, {1, 0}},
    {0.7384168f, 0.0294809f, kWb6, {3, 0}}, {0.2321023f, 0.7384168f, kWb6, {1, 0}},
    {0.0294809f, 0.7384168f, kWb6, {2, 0}}, {0.2321023f, 0.0294809f, kWb6, {3, 0}},
    {0.0294809f, 0.2321023f, kWb6, {2, 0}},
};

// Weight of every sharp-edge point.
constexpr float kSharpWeight = 0.01f;

// Sharp-edge points of a triangular face: the mid-points of edges 2, 3, 1.
constexpr TrianglePoint kTriangleSharp[3] = {
    {0.0f, 0.5f, kSharpWeight, {2, 0}},
    {0.5f, 0.0f, kSharpWeight, {3, 0}},
    {0.5f, 0.5f, kSharpWeight, {1, 0}},
};

// Edge codes of a quadrilateral point by its position in the tensor rule:
// xi-edges (4 at the first xi point, 2 at the last), then eta-edges (1 at the
// first eta point, 3 at the last); a point with two codes lists its xi-edge
// first.
constexpr int32_t kXiFirstEdge = 4, kXiLastEdge = 2;
// With d = 3 and c = 3, the point at the first xi and last eta position gets the codes 4 and 3,
// while the middle point gets none.
constexpr int32_t kEtaFirstEdge = 1, kEtaLastEdge = 3;

// Per face code 1..6: base points per direction (quadrilaterals) and the
// scale S of the point-in-triangle test.
constexpr int32_t kBasePoints[7] = {0, 0, 3, 0, 3, 0, 4};
// Indexed directly by face code, so entry 0 is a filler that is not read: codes outside 1 to 6 get
// scale 0 without a look-up.
constexpr double kTestScale[7] = {0.0, 4.0, 2.0, 1.0, 0.5, 0.44444444, 0.22222222};

// One-dimensional Gauss-Legendre rules of the available orders, points
// ascending, weights summing to 2, one after the other.
constexpr int32_t kGaussOrders[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 24, 48};
// The blocks must stand in the order of kGaussOrders, each with as many rows as its order, because
// the start of a rule is found by adding up the orders before it. A new rule needs its order in
// that list and its rows at the same place here.
constexpr GaussPoint kGaussTable[] = {
    // 1 point
    {0.0, 2.0000000000000000},
    // 2 points
    {-0.57735026918962576, 1.0000000000000000},
    {0.57735026918962576, 1.0000000000000000},
    // 3 points
    {-0.77459666924148338, 0.55555555555555556},
    {0.0, 0.88888888888888889},
    {0.77459666924148338, 0.55555555555555556},
    // 4 points
    {-0.86113631159405258, 0.34785484513745386},
    {-0.33998104358485626, 0.65214515486254614},
    {0.33998104358485626, 0.65214515486254614},
    {0.86113631159405258, 0.34785484513745386},
    // 5 points
    {-0.90617984593866399, 0.23692688505618909},
    {-0.53846931010568309, 0.47862867049936647},
    {0.0, 0.56888888888888889},
    {0.53846931010568309, 0.47862867049936647},
    {0.90617984593866399, 0.23692688505618909},
    // 6 points
    {-0.93246951420315203, 0.17132449237917035},
    {-0.66120938646626451, 0.36076157304813861},
    {-0.23861918608319691, 0.46791393457269105},
    {0.23861918608319691, 0.46791393457269105},
    {0.66120938646626451, 0.36076157304813861},
    {0.93246951420315203, 0.17132449237917035},
    // 7 points
    {-0.94910791234275852, 0.12948496616886969},
    {-0.74153118559939444, 0.27970539148927667},
    {-0.40584515137739717, 0.38183005050511894},
    {0.0, 0.41795918367346939},
    {0.40584515137739717, 0.38183005050511894},
    {0.74153118559939444, 0.27970539148927667},
    {0.94910791234275852, 0.12948496616886969},
    // 8 points
    {-0.96028985649753623, 0.10122853629037626},
    {-0.79666647741362674, 0.22238103445337447},
    {-0.52553240991632899, 0.31370664587788729},
    {-0.18343464249564980, 0.36268378337836198},
    {0.18343464249564980, 0.36268378337836198},
    {0.52553240991632899, 0.31370664587788729},
    {0.79666647741362674, 0.22238103445337447},
    {0.96028985649753623, 0.10122853629037626},
    // 9 points
    {-0.96816023950762609, 0.081274388361574412},
    {-0.83603110732663579, 0.18064816069485740},
    {-0.61337143270059040, 0.26061069640293546},
    {-0.32425342340380893, 0.31234707704000284},
    {0.0, 0.33023935500125976},
    {0.32425342340380893, 0.31234707704000284},
    {0.61337143270059040, 0.26061069640293546},
    {0.83603110732663579, 0.18064816069485740},
    {0.96816023950762609, 0.081274388361574412},
    // 10 points
    {-0.97390652851717172, 0.066671344308688138},
    {-0.86506336668898451, 0.14945134915058059},
    {-0.67940956829902441, 0.21908636251598204},
    {-0.43339539412924719, 0.26926671930999636},
    {-0.14887433898163121, 0.29552422471475287},
    {0.14887433898163121, 0.29552422471475287},
    {0.43339539412924719, 0.26926671930999636},
    {0.67940956829902441, 0.21908636251598204},
    {0.86506336668898451, 0.14945134915058059},
    {0.97390652851717172, 0.066671344308688138},
    // 11 points
    {-0.97822865814605699, 0.055668567116173666},
    {-0.88706259976809530, 0.12558036946490462},
    {-0.73015200557404932, 0.18629021092773425},
    {-0.51909612920681182, 0.23319376459199048},
    {-0.26954315595234497, 0.26280454451024666},
    {0.0, 0.27292508677790063},
    {0.26954315595234497, 0.26280454451024666},
    {0.51909612920681182, 0.23319376459199048},
    {0.73015200557404932, 0.18629021092773425},
    {0.88706259976809530, 0.12558036946490462},
    {0.97822865814605699, 0.055668567116173666},
    // 12 points
    {-0.98156063424671925, 0.047175336386511827},
    {-0.90411725637047486, 0.10693932599531843},
    {-0.76990267419430469, 0.16007832854334623},
    {-0.58731795428661745, 0.20316742672306592},
    {-0.36783149899818019, 0.23349253653835481},
    {-0.12523340851146892, 0.24914704581340279},
    {0.12523340851146892, 0.24914704581340279},
    {0.36783149899818019, 0.23349253653835481},
    {0.58731795428661745, 0.20316742672306592},
    {0.76990267419430469, 0.16007832854334623},
    {0.90411725637047486, 0.10693932599531843},
    {0.98156063424671925, 0.047175336386511827},
    // 18 points
    {-0.99156516842093095, 0.021616013526483310},
    {-0.95582394957139776, 0.049714548894969796},
    {-0.89260246649755574, 0.076425730254889057},
    {-0.80370495897252312, 0.10094204410628717},
    {-0.69168704306035321, 0.12255520671147846},
    {-0.55977083107394753, 0.14064291467065065},
    {-0.41175116146284265, 0.15468467512626524},
    {-0.25188622569150551, 0.16427648374583272},
    {-0.084775013041735301, 0.16914238296314359},
    {0.084775013041735301, 0.16914238296314359},
    {0.25188622569150551, 0.16427648374583272},
    {0.41175116146284265, 0.15468467512626524},
    {0.55977083107394753, 0.14064291467065065},
    {0.69168704306035321, 0.12255520671147846},
    {0.80370495897252312, 0.10094204410628717},
    {0.89260246649755574, 0.076425730254889057},
    {0.95582394957139776, 0.049714548894969796},
    {0.99156516842093095, 0.021616013526483310},
    // 24 points
    {-0.99518721999702136, 0.012341229799987200},
    {-0.97472855597130950, 0.028531388628933663},
    {-0.93827455200273276, 0.044277438817419806},
    {-0.88641552700440103, 0.059298584915436781},
    {-0.82000198597390292, 0.073346481411080306},
    {-0.74012419157855436, 0.086190161531953276},
    {-0.64809365193697557, 0.097618652104113888},
    {-0.54542147138883954, 0.10744427011596563},
    {-0.43379350762604514, 0.11550566805372560},
    {-0.31504267969616337, 0.12167047292780339},
    {-0.19111886747361631, 0.12583745634682830},
    {-0.064056892862605626, 0.12793819534675216},
    {0.064056892862605626, 0.12793819534675216},
    {0.19111886747361631, 0.12583745634682830},
    {0.31504267969616337, 0.12167047292780339},
    {0.43379350762604514, 0.11550566805372560},
    {0.54542147138883954, 0.10744427011596563},
    {0.64809365193697557, 0.097618652104113888},
    {0.74012419157855436, 0.086190161531953276},
    {0.82000198597390292, 0.073346481411080306},
    {0.88641552700440103, 0.059298584915436781},
    {0.93827455200273276, 0.044277438817419806},
    {0.97472855597130950, 0.028531388628933663},
    {0.99518721999702136, 0.012341229799987200},
    // 48 points
    {-0.99877100725242612, 0.0031533460523058386},
    {-0.99353017226635076, 0.0073275539012762621},
    {-0.98412458372282686, 0.011477234579234539},
    {-0.97059159254624725, 0.015579315722943849},
    {-0.95298770316043086, 0.019616160457355528},
    {-0.93138669070655433, 0.023570760839324379},
    {-0.90587913671556967, 0.027426509708356948},
    {-0.87657202027424789, 0.031167227832798089},
    {-0.84358826162439353, 0.034777222564770439},
    {-0.80706620402944263, 0.038241351065830706},
    {-0.76715903251574034, 0.041545082943464749},
    {-0.72403413092381465, 0.044674560856694280},
    {-0.67787237963266391, 0.047616658492490475},
    {-0.62886739677651362, 0.050359035553854475},
    {-0.57722472608397270, 0.052890189485193667},
    {-0.52316097472223303, 0.055199503699984163},
    {-0.46690290475095840, 0.057277292100403216},
    {-0.40868648199071673, 0.059114839698395636},
    {-0.34875588629216074, 0.060704439165893880},
    {-0.28736248735545558, 0.062039423159892664},
    {-0.22476379039468906, 0.063114192286254026},
    {-0.16122235606889172, 0.063924238584648187},
    {-0.097004699209462699, 0.064466164435950082},
    {-0.032380170962869362, 0.064737696812683923},
    {0.032380170962869362, 0.064737696812683923},
    {0.097004699209462699, 0.064466164435950082},
    {0.16122235606889172, 0.063924238584648187},
    {0.22476379039468906, 0.063114192286254026},
    {0.28736248735545558, 0.062039423159892664},
    {0.34875588629216074, 0.060704439165893880},
    {0.40868648199071673, 0.059114839698395636},
    {0.46690290475095840, 0.057277292100403216},
    {0.52316097472223303, 0.055199503699984163},
    {0.57722472608397270, 0.052890189485193667},
    {0.62886739677651362, 0.050359035553854475},
    {0.67787237963266391, 0.047616658492490475},
    {0.72403413092381465, 0.044674560856694280},
    {0.76715903251574034, 0.041545082943464749},
    {0.80706620402944263, 0.038241351065830706},
    {0.84358826162439353, 0.034777222564770439},
    {0.87657202027424789, 0.031167227832798089},
    {0.90587913671556967, 0.027426509708356948},
    {0.93138669070655433, 0.023570760839324379},
    {0.95298770316043086, 0.019616160457355528},
    {0.97059159254624725, 0.015579315722943849},
    {0.98412458372282686, 0.011477234579234539},
    {0.99353017226635076, 0.0073275539012762621},
    {0.99877100725242612, 0.0031533460523058386},
};

// Adds the sizes of the rules that come before: order 4 starts at 1 + 2 + 3 = 6. It is constexpr
// so that the check below can run while compiling.
constexpr int32_t gauss_table_offset(int32_t order) {
  int32_t offset = 0;
  for (int32_t n : kGaussOrders) {
    if (n == order) return offset;
    offset += n;
  }
  // Orders without a table, such as 13, end here; gauss_legendre_rule_ turns the negative offset
  // into an empty rule.
  return -1;
}
// Ties the row count to the list of orders: the 48-point rule starts at 120 and ends at 168. A row
// lost or added makes the build fail, but two swapped blocks would pass.
static_assert(gauss_table_offset(48) + 48 == static_cast<int32_t>(std::size(kGaussTable)));

// Appends at the current count, so list.points must have room for one more entry and
// csup_face_quad_list_ must have reset the count for a new face.
void add_point(FacePointList& list, double xi, double eta, double weight, int32_t first,
               int32_t second) {
  FacePoint& p = list.points[list.count++];
  p.xi = xi;
  p.eta = eta;
  p.weight = weight;
  p.edge[0] = first;
  p.edge[1] = second;
}

void add_triangle_points(FacePointList& list, std::span<const TrianglePoint> rule) {
  // The single-precision table values are widened to double unchanged, so coordinates and weights
  // keep their rounding of about seven digits.
  for (const TrianglePoint& p : rule) add_point(list, p.xi, p.eta, p.weight, p.edge[0], p.edge[1]);
}

// Tensor points in one direction: m base points raised by the level; the
// lowest level drops one point on an exterior face and two on an interior
// one. A level below 1 counts as 1.
int32_t tensor_order(int32_t base, int32_t k, int32_t level, int32_t exterior) {
  // A subdivision count k below 1 counts as 1 and one above 1000 as 1000, which keeps the product
  // small.
  const int64_t m = int64_t{base} * std::clamp(k, 1, 1000);
  // For base 3 and k = 2, m is 6: level 1 gives 5 points on an exterior face and 4 on an interior
  // one, level 2 gives 6 and level 4 gives 8. The 64-bit sum stays valid for very large levels.
  const int64_t n = level <= 1 ? m - (exterior != 0 ? 1 : 2) : m + level - 2;
  // The range is limited before narrowing to 32 bits, and the result is then rounded to an order
  // that has a table. A base of 4 with k = 5 at level 2 asks for 20 and gets 24.
  return available_gauss_order_(static_cast<int32_t>(std::clamp<int64_t>(n, 1, 1000)));
}

// Appends the codes of a tensor point: its xi-edge code first.
void edge_codes(int32_t j, int32_t d, int32_t l, int32_t c, int32_t codes[2]) {
  // n counts the codes found, so the first one always goes to slot 0: a point on an eta-edge alone
  // gives {1, 0} or {3, 0}, not a gap in front. Positions j and l count from 1.
  int32_t n = 0;
  codes[0] = codes[1] = 0;
  // With a single point in a direction it is both first and last; the order of the tests gives it
  // the code of the first edge.
  if (j == 1)
    codes[n++] = kXiFirstEdge;
  else if (j == d)
    codes[n++] = kXiLastEdge;
  if (l == 1)
    codes[n++] = kEtaFirstEdge;
  else if (l == c)
    codes[n++] = kEtaLastEdge;
}

// Both orders must have a table, since the loops index the rules up to d and c without testing for
// an empty span. tensor_order guarantees this for the call in this unit.
void add_quadrilateral_points(FacePointList& list, int32_t d, int32_t c, int32_t sharp) {
  // u is the rule along xi and v the one along eta; the two orders may differ.
  const std::span<const GaussPoint> u = gauss_legendre_rule_(d), v = gauss_legendre_rule_(c);
  // xi is the outer direction, so the point (j, l) sits at index (j - 1) * c + l - 1 of a freshly
  // reset list. Code that relates points to xi_points and eta_points depends on this order.
  for (int32_t j = 1; j <= d; ++j)
    for (int32_t l = 1; l <= c; ++l) {
      int32_t codes[2];
      edge_codes(j, d, l, c, codes);
      // Each one-dimensional rule has weights that sum to 2, so their products sum to 4. The
      // factor 0.25 brings the total to 1, as for the triangle rules: with 2 by 2 points each
      // weight is 0.25.
      const double w = u[j - 1].w * v[l - 1].w * 0.25;
      add_point(list, u[j - 1].x, v[l - 1].x, w, codes[0], codes[1]);
    }
  // The edge points come after the d * c tensor points, so those keep their indices whether or not
  // sharp is set.
  if (sharp != 1) return;
  // These weights come on top of a rule that already sums to 1 and nothing is rescaled: 3 by 3
  // points with 12 edge points give a total of 1.12.
  const double w = kSharpWeight;
  // Points on eta = -1 and eta = 1 at every xi point, then on xi = -1 and
  // xi = 1 at every eta point; the end points of a row carry both codes.
  for (int32_t j = 1; j <= d; ++j) {
    // Non-zero for the first and last xi position of the row. Such a point lies on the eta-edge at
    // a Gauss position, next to the geometric corner and not on it.
    const int32_t corner = j == 1 ? kXiFirstEdge : (j == d ? kXiLastEdge : 0);
    const double x = u[j - 1].x;
    if (corner != 0) {
      // Keeps the xi-edge code in the first slot, the same convention as edge_codes.
      add_point(list, x, -1.0, w, corner, kEtaFirstEdge);
      add_point(list, x, 1.0, w, corner, kEtaLastEdge);
    } else {
      // Between the ends the eta-edge code is the sole one and moves to the first slot, so a
      // reader can take slot 0 as empty only when the point has no edge.
      add_point(list, x, -1.0, w, kEtaFirstEdge, 0);
      add_point(list, x, 1.0, w, kEtaLastEdge, 0);
    }
  }
  // Adds 2 * c points after the 2 * d of the loop above, so a face has d * c + 2 * (d + c) points
  // in all.
  for (int32_t l = 1; l <= c; ++l) {
    const int32_t corner = l == 1 ? kEtaFirstEdge : (l == c ? kEtaLastEdge : 0);
    const double y = v[l - 1].x;
    if (corner != 0) {
      // Here the xi-edge is the one the point lies on, and it still comes first; the eta code for
      // the end of the row goes second.
      add_point(list, -1.0, y, w, kXiFirstEdge, corner);
      add_point(list, 1.0, y, w, kXiLastEdge, corner);
    } else {
      add_point(list, -1.0, y, w, kXiFirstEdge, 0);
      add_point(list, 1.0, y, w, kXiLastEdge, 0);
    }
  }
}

}  // namespace

// The span refers to the constant table, so it stays valid for the whole run and needs no release.
// An order without a table gives an empty span, which callers must test unless the order came from
// available_gauss_order_.
std::span<const GaussPoint> gauss_legendre_rule_(int32_t order) {
  const int32_t offset = gauss_table_offset(order);
  if (offset < 0) return {};
  return std::span<const GaussPoint>(kGaussTable + offset, static_cast<size_t>(order));
}

// Rounds up to the next order in kGaussOrders, and the limits must change together with that list.
// 13 becomes 18 and 19 becomes 24; 0 and negative values become 1. Above 48 the result is lower
// than the request, since 48 is the largest rule.
int32_t available_gauss_order_(int32_t m) {
  if (m <= 1) return 1;
  if (m <= 12) return m;
  if (m <= 18) return 18;
  if (m <= 24) return 24;
  return 48;
}

void csup_face_quad_list_(int32_t code, int32_t k1, int32_t k2, int32_t level, int32_t sharp,
                          int32_t exterior, FacePointList& list) {
  // Resets the list first, so one list can be reused from face to face and an unknown code leaves
  // it empty instead of holding the points of the previous face.
  list.count = 0;
  // Both stay 0 for triangles, whose points have no rows and columns.
  list.xi_points = list.eta_points = 0;
  // Set before the early return, so an unknown code reports scale 0 together with no points.
  list.scale = code >= 1 && code <= 6 ? kTestScale[code] : 0.0;
  if (code < 1 || code > 6) return;
  // Odd codes are triangles and even ones quadrilaterals, which matches the zeros at the odd
  // places of kBasePoints.
  if (code % 2 == 1) {
    // For triangles k1 alone picks the rule, 12 points for 1 and 19 for any other value; k2, level
    // and exterior have no effect.
    if (k1 == 1)
      add_triangle_points(list, kRuleA);
    else
      add_triangle_points(list, kRuleB);
    // Appended after the rule, so a triangle ends with 15 or 22 points and a weight total of 1.03.
    if (sharp == 1) add_triangle_points(list, kTriangleSharp);
    return;
  }
  const int32_t base = kBasePoints[code];
  // Each direction has its own count k. Code 2 with k1 = 1, k2 = 2, level 1 and an exterior face
  // gives 2 by 5 points, which is 10, and sharp edges add 14 more.
  list.xi_points = tensor_order(base, k1, level, exterior);
  list.eta_points = tensor_order(base, k2, level, exterior);
  add_quadrilateral_points(list, list.xi_points, list.eta_points, sharp);
}
