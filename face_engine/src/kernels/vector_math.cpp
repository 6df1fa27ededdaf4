/*
 * Computes e^x and ln x on four lanes without branches. Both split a power of two off the
 * argument, run a polynomial on the small remainder and join the two again. The power of two
 * passes between integer and float through the bits of the number, where the exponent is stored
 * with 127 added above 23 bits of mantissa.
 */
#include "kernels/vector_math.h"

namespace face_engine {
namespace {

// ln 2 in two parts. The first has so few bits that its product with an exponent is exact.
constexpr float kLn2High = 0.693359375f;
// Negative because the first part is slightly too large: 0.693359375 - 0.000212194 = 0.693147181.
constexpr float kLn2Low = -2.12194440e-4f;

constexpr int kMantissaBits = 23;
constexpr int kExponentBias = 127;

// Coefficients from the highest power down.
template <int Count>
Float4 polynomial(const float (&coefficients)[Count], Float4 x) {
  Float4 y = coefficients[0];
  for (int i = 1; i < Count; ++i) y = y * x + coefficients[i];
  return y;
}

Float4 floorOf(Float4 x) {
  // Truncation rounds towards zero, so a negative fraction lands one too high: -1.5 gives -1,
  // which is then lowered to -2.
  const Float4 whole = toFloat(truncated(x));
  return whole - choose(x < whole, 1.0f, 0.0f);
}

}  // namespace

Float4 exp_vec4(Float4 x) {
  constexpr float kLimit = 88.37625885009766f;
  constexpr float kLog2E = 1.4426950216293335f;
  constexpr float kCoefficients[] = {0.00019875691214110702f, 0.001398199936375022f,
                                     0.008333452045917511f,   0.04166579619050026f,
                                     0.1666666567325592f,     0.5f};

  x = larger(smaller(x, kLimit), -kLimit);
  // The nearest whole power of two, which keeps r within about +-0.35. For x = 1 it is 1, r is
  // 0.307, and 1.359 x 2 gives 2.718.
  const Float4 exponent = floorOf(x * kLog2E + 0.5f);
  const Float4 r = x - exponent * kLn2High - exponent * kLn2Low;
  const Float4 y = polynomial(kCoefficients, r) * (r * r) + r + 1.0f;
  // The limit keeps the exponent between -127 and 127. At -127 the bits are all zero, so the
  // result is 0.
  return y * fromBits((truncated(exponent) + kExponentBias) << kMantissaBits);
}

Float4 log_vec4(Float4 x) {
  constexpr float kSqrtHalf = 0.70710677f;
  constexpr float kCoefficients[] = {7.0376836292e-2f,  -1.1514610310e-1f, 1.1676998740e-1f,
                                     -1.2420140846e-1f, 1.4249322787e-1f,  -1.6668057665e-1f,
                                     2.0000714765e-1f,  -2.4999993993e-1f, 3.3333331174e-1f};

  // x = mantissa x 2^exponent with the mantissa in [sqrt(1/2), sqrt(2)), and z = mantissa - 1.
  const Float4 fraction = fromBits((bitsOf(x) & ((1 << kMantissaBits) - 1)) | bitsOf(0.5f));
  const Int4 doubled = fraction < kSqrtHalf;
  // For x = 10 the fraction is 0.625 and the exponent 4; doubling makes them 1.25 and 3, so z is
  // 0.25.
  const Float4 exponent =
      toFloat((bitsOf(x) >> kMantissaBits) - kExponentBias + 1) - choose(doubled, 1.0f, 0.0f);
  const Float4 z = fraction + choose(doubled, fraction, 0.0f) - 1.0f;

  const Float4 square = z * z;
  const Float4 y = z * square * polynomial(kCoefficients, z) + exponent * kLn2Low - square * 0.5f;
  // The large term is added last, to spare the small ones. Where x is not positive the mask sets
  // all bits, which is a NaN.
  return fromBits(bitsOf(z + y + exponent * kLn2High) | ~(0.0f < x));
}

}  // namespace face_engine
