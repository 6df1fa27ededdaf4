// Four float lanes: NEON on ARM, the compiler's vector type (SSE on x86-64) elsewhere. Most
// operations exist for plain floats as well, so that one template serves a loop and its tail.
#pragma once

#include <cstdint>
#include <cstring>

// ARMv7's vector unit flushes subnormals, so GCC keeps the operators of a vector type off it.
// Only intrinsics reach it without -ffast-math.
#ifdef __ARM_NEON
#include <arm_neon.h>
#endif

namespace face_engine {

using Int4 = int32_t __attribute__((vector_size(16)));

struct Float4 {
#ifdef __ARM_NEON
  using Native = float32x4_t;
#else
  using Native = float __attribute__((vector_size(16)));
#endif

  Float4() = default;
  Float4(Native native) : lanes(native) {}
  Float4(float value) : lanes{value, value, value, value} {}

  float operator[](int lane) const { return lanes[lane]; }

  Native lanes;
};

#ifdef __ARM_NEON

inline Float4 operator+(Float4 a, Float4 b) { return vaddq_f32(a.lanes, b.lanes); }
inline Float4 operator-(Float4 a, Float4 b) { return vsubq_f32(a.lanes, b.lanes); }
inline Float4 operator*(Float4 a, Float4 b) { return vmulq_f32(a.lanes, b.lanes); }
inline Int4 operator<(Float4 a, Float4 b) { return Int4(vcltq_f32(a.lanes, b.lanes)); }
inline Float4 larger(Float4 a, Float4 b) { return vmaxq_f32(a.lanes, b.lanes); }
inline Float4 smaller(Float4 a, Float4 b) { return vminq_f32(a.lanes, b.lanes); }

// sum + a x b, the product rounded first (vmla is not fused).
inline Float4 addProduct(Float4 sum, Float4 a, Float4 b) {
  return vmlaq_f32(sum.lanes, a.lanes, b.lanes);
}

// Good to about 16 bits: the hardware's estimate and one Newton-Raphson step.
inline Float4 reciprocal(Float4 x) {
  const float32x4_t estimate = vrecpeq_f32(x.lanes);
  return vmulq_f32(estimate, vrecpsq_f32(x.lanes, estimate));
}

// Lanes 0 and 2 of `a`, then lanes 1 and 3 of `b`.
inline Float4 evenThenOdd(Float4 a, Float4 b) {
  return vuzpq_f32(a.lanes, vrev64q_f32(b.lanes)).val[0];
}

inline Float4 load4(const float* from) { return vld1q_f32(from); }
inline void store(float* to, Float4 value) { vst1q_f32(to, value.lanes); }

#else

inline Float4 operator+(Float4 a, Float4 b) { return a.lanes + b.lanes; }
inline Float4 operator-(Float4 a, Float4 b) { return a.lanes - b.lanes; }
inline Float4 operator*(Float4 a, Float4 b) { return a.lanes * b.lanes; }
inline Int4 operator<(Float4 a, Float4 b) { return a.lanes < b.lanes; }
inline Float4 larger(Float4 a, Float4 b) { return a.lanes > b.lanes ? a.lanes : b.lanes; }
inline Float4 smaller(Float4 a, Float4 b) { return a.lanes < b.lanes ? a.lanes : b.lanes; }
inline Float4 addProduct(Float4 sum, Float4 a, Float4 b) { return sum + a * b; }
inline Float4 reciprocal(Float4 x) { return 1.0f / x.lanes; }

inline Float4 evenThenOdd(Float4 a, Float4 b) {
  return Float4::Native(__builtin_shufflevector(a.lanes, b.lanes, 0, 2, 5, 7));
}

inline Float4 load4(const float* from) {
  Float4 value;
  std::memcpy(&value.lanes, from, sizeof value);
  return value;
}
inline void store(float* to, Float4 value) { std::memcpy(to, &value.lanes, sizeof value); }

#endif

inline Float4 operator/(Float4 a, Float4 b) { return a.lanes / b.lanes; }

inline Int4 bitsOf(Float4 x) { return Int4(x.lanes); }
inline Float4 fromBits(Int4 bits) { return Float4::Native(bits); }
inline Int4 truncated(Float4 x) { return __builtin_convertvector(x.lanes, Int4); }
inline Float4 toFloat(Int4 x) { return __builtin_convertvector(x, Float4::Native); }

// `mask` is the result of a comparison.
inline Float4 choose(Int4 mask, Float4 ifSet, Float4 otherwise) {
  return fromBits((mask & bitsOf(ifSet)) | (~mask & bitsOf(otherwise)));
}

inline float sumOfLanes(Float4 x) { return x[0] + x[1] + x[2] + x[3]; }

inline float larger(float a, float b) { return a > b ? a : b; }
inline float addProduct(float sum, float a, float b) { return sum + a * b; }
inline float choose(bool condition, float ifSet, float otherwise) {
  return condition ? ifSet : otherwise;
}
inline void store(float* to, float value) { *to = value; }

// `Value` is float or Float4.
template <typename Value>
constexpr int kLanes = sizeof(Value) / sizeof(float);

// Lanes from floats that lie Stride apart. Needs no alignment and reads nothing past the last.
template <typename Value, int Stride = 1>
Value load(const float* from) {
  if constexpr (kLanes<Value> == 1) {
    return *from;
  } else if constexpr (Stride == 1) {
    return load4(from);
  } else if constexpr (Stride == 2) {
    return evenThenOdd(load4(from), load4(from + 3));
  } else {
    return Float4::Native{from[0], from[Stride], from[2 * Stride], from[3 * Stride]};
  }
}

// to[i] = operation(from[i]...) for `count` floats: Float4s first, then the rest as floats.
// `to` may be one of the sources.
template <typename Operation, typename... Floats>
void mapRun(int count, float* to, Operation operation, const Floats*... from) {
  int i = 0;
  for (; i + 4 <= count; i += 4) store(to + i, operation(load4(from + i)...));
  for (; i < count; ++i) to[i] = operation(from[i]...);
}

inline void fillRun(int count, float* to, float value) {
  int i = 0;
  for (; i + 4 <= count; i += 4) store(to + i, Float4(value));
  for (; i < count; ++i) to[i] = value;
}

// `count` is at least 1.
inline float maximumOfRun(const float* values, int count) {
  Float4 lanes = values[0];
  int i = 0;
  for (; i + 4 <= count; i += 4) lanes = larger(lanes, load4(values + i));
  float maximum = larger(larger(lanes[0], lanes[1]), larger(lanes[2], lanes[3]));
  for (; i < count; ++i) maximum = larger(maximum, values[i]);
  return maximum;
}

}  // namespace face_engine
