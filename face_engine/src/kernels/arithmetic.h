// The linear operators other than convolution: scaling, element-wise combination and the inner
// product. All return an OpResult.
#pragma once

#include "kernels/descriptors.h"

namespace face_engine {

// The four scaling operators work in place if the output's data is the input's. They write their
// planes with the input's step, which the output must therefore share.

// shift[c] + scale[c] x.
int channel_affine(const OpTensor* input, const OpVector* shift, const OpVector* scale,
                   OpTensor* output);

int scale_by_constant(const OpTensor* input, float factor, OpTensor* output);
int scale_by_constant(const OpVector* input, float factor, OpVector* output);

// factor[c] x, plus add[c] if `addFlag` is 1.
int scale_shift(const OpTensor* input, int addFlag, const OpVector* add, const OpVector* factor,
                OpTensor* output);

// factor[c] (shift[c] + multiplier[c] x), plus add[c] if `addFlag` is 1.
int norm_scale(const OpTensor* input, int addFlag, const OpVector* add, const OpVector* factor,
               const OpVector* shift, const OpVector* multiplier, OpTensor* output);

// Combine two or more tensors of one shape and step. The output may be any of the inputs. A sum
// weights its inputs unless the coefficients' data is null.
int eltwise(const TensorList* inputs, const OpVector* coefficients, int operation,
            TensorList* outputs);
int eltwise_prod(const TensorList* inputs, OpTensor* output);
int eltwise_sum(const TensorList* inputs, const OpVector* coefficients, OpTensor* output);
int eltwise_max(const TensorList* inputs, OpTensor* output);

// Row i of the weights times the input, plus bias[i] if `biasTerm` is 1. The bias must have the
// output's count either way.
int inner_product(const OpTensor* input, const OpWeights* weights, const OpVector* bias,
                  int biasTerm, OpVector* output);
int inner_product(const OpVector* input, const OpWeights* weights, const OpVector* bias,
                  int biasTerm, OpVector* output);

}  // namespace face_engine
