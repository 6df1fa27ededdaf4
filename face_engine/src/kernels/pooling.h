// Maximum and average pooling over sliding windows, whole planes and regions of interest.
// Everything here returns an OpResult.
#pragma once

#include "kernels/descriptors.h"

namespace face_engine {

// Padded elements count like any other, in the maximum and in the average's divisor. Without
// padding the output may be smaller than the input allows.
int pool(const OpTensor* input, const PoolParams* params, OpTensor* output);

// The same without the vector code for common windows.
int pool_padded(const OpTensor* input, const PoolParams* params, OpTensor* output);

// One value for each plane: to the first element of an output plane, or to an element of a vector.
int pool_global(const OpTensor* input, const PoolParams* params, OpTensor* output);
int pool_global(const OpTensor* input, const PoolParams* params, OpVector* output);

// Divides the region into one bin for each output element. A bin outside the input gives 0.
int roi_pool(const OpTensor* input, const RoiParams* params, OpTensor* output);

}  // namespace face_engine
