// Joining, cutting and reordering tensors. The outputs must not overlap the inputs. All return an
// OpResult.
#pragma once

#include "kernels/descriptors.h"

namespace face_engine {

// `layout` is a TensorLayout and `axis` one of its dimensions, the outermost being 0; a vector
// ignores it. In the other dimensions the inputs must agree with the output.
int concat(const TensorList* inputs, int layout, int axis, OpTensor* output);

// Cuts parts of the given sizes off the input. Of the outputs only the data pointers are read:
// planes keep the input's step when cut along axis 0, and otherwise get the smallest step that
// holds them.
int split(const OpTensor* input, int layout, int axis, const CountList* sizes, TensorList* outputs);

// Orders 0 to 5 arrange channels, height and width as CHW, CWH, HCW, HWC, WCH and WHC.
int permute(const OpTensor* input, int order, OpTensor* output);

}  // namespace face_engine
