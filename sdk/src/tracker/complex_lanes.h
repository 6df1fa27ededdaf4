// Complex arithmetic on four values at once or on one, so that a loop over a spectrum and its tail
// are written once.
#pragma once

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

namespace tolvane {

template <typename Real>
struct Complex {
  Real re;
  Real im;

  Real norm() const { return re * re + im * im; }  // the squared magnitude

  friend Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
  friend Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
  friend Complex operator*(Complex a, Real b) { return {a.re * b, a.im * b}; }
  friend Complex operator*(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  }
  // a * conj(b)
  friend Complex mulConj(Complex a, Complex b) {
    return {a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
  }
};

// Both kinds of lanes address arrays of floats by element: a complex element is a pair of floats.
struct FourLanes {
  using Real = cv::v_float32x4;

  static Real all(float value) { return cv::v_setall_f32(value); }
  static Real max(Real a, Real b) { return cv::v_max(a, b); }
  static Real load(const float* array, int i) { return cv::v_load(array + i); }
  static void store(float* array, int i, Real value) { cv::v_store(array + i, value); }
  static Complex<Real> loadComplex(const float* array, int i) {
    Complex<Real> value;
    cv::v_load_deinterleave(array + 2 * i, value.re, value.im);
    return value;
  }
  static void store(float* array, int i, Complex<Real> value) {
    cv::v_store_interleave(array + 2 * i, value.re, value.im);
  }
};

struct OneLane {
  using Real = float;

  static Real all(float value) { return value; }
  static Real max(Real a, Real b) { return std::max(a, b); }
  static Real load(const float* array, int i) { return array[i]; }
  static void store(float* array, int i, Real value) { array[i] = value; }
  static Complex<Real> loadComplex(const float* array, int i) {
    return {array[2 * i], array[2 * i + 1]};
  }
  static void store(float* array, int i, Complex<Real> value) {
    array[2 * i] = value.re;
    array[2 * i + 1] = value.im;
  }
};

// Calls body(lanes, i) so that the elements from 0 to count - 1 are covered once.
template <typename Body>
void forEachLane(int count, Body body) {
  int i = 0;
  for (; i + 4 <= count; i += 4) body(FourLanes(), i);
  for (; i < count; ++i) body(OneLane(), i);
}

}  // namespace tolvane
