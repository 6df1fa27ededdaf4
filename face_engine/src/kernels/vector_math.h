// The exponential and the natural logarithm on four lanes, by polynomials good to float precision.
#pragma once

#include "kernels/float4.h"

namespace face_engine {

// Arguments beyond +-88.376 count as that limit, so the result is always finite.
Float4 exp_vec4(Float4 x);

// NaN where x is not positive.
Float4 log_vec4(Float4 x);

}  // namespace face_engine
