/*
 * Gives the test tensors their memory and lets a test make malloc fail. With the linker's wrap
 * option for malloc, calls arrive at __wrap_malloc, which uses up the granted calls, then the
 * refused ones, and otherwise passes the request on. RefusedAllocations sets these two global
 * counters and its destructor clears them, so two live objects would disturb each other.
 */
#include "support.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

int allocationsToGrant = 0;
int allocationsToRefuse = 0;

}  // namespace

extern "C" void* __real_malloc(size_t bytes);
extern "C" void* __wrap_malloc(size_t bytes) {
  if (allocationsToGrant > 0) {
    --allocationsToGrant;
  } else if (allocationsToRefuse > 0) {
    --allocationsToRefuse;
    return nullptr;
  }
  return __real_malloc(bytes);
}

namespace face_engine {

Floats randomFloats(int count) {
  static std::minstd_rand generator;
  Floats values(count);
  for (float& value : values) value = static_cast<float>(generator() % 20000) / 10000 - 1;
  return values;
}

// The step is rounded up to a multiple of four: 3 x 5 floats take 16. The base is built before
// block_, so data can be set only in the body.
Tensor::Tensor(int planes, int rows, int columns, Floats values, int extraStep)
    : OpTensor{kLayoutPlanes, 0, planes, rows, columns, (rows * columns + 3) / 4 * 4 + extraStep,
               nullptr},
      block_(planes * step, NAN) {
  data = block_.data();
  if (values.empty()) values = randomFloats(planes * area());
  for (int c = 0; c < planes; ++c) std::copy_n(&values[c * area()], area(), plane(c));
}

float Tensor::padded(int c, int y, int x, const PadParams& pad) const {
  y -= pad.top;
  x -= pad.left;
  if (pad.mode == kPadConstant && !contains(y, x)) return pad.fill_value;
  return at(c, std::clamp(y, 0, height - 1), std::clamp(x, 0, width - 1));
}

Floats Tensor::values() const {
  return tabulate([this](int c, int y, int x) { return at(c, y, x); });
}

RefusedAllocations::RefusedAllocations(int granted, int count) {
  allocationsToGrant = granted;
  allocationsToRefuse = count;
}

RefusedAllocations::~RefusedAllocations() { allocationsToGrant = allocationsToRefuse = 0; }

}  // namespace face_engine
