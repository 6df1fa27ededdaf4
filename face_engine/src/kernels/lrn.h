// Local response normalisation: each element is damped by the energy of its neighbours.
#pragma once

#include "kernels/descriptors.h"

namespace face_engine {

// x (1 + alpha x the mean square over the neighbourhood)^-beta, where what lies outside the tensor
// counts as 0. A neighbourhood of even size reaches one element further back than forward. Works
// in place if the output's data is the input's. Returns an OpResult.
int lrn(const OpTensor* input, const LrnParams* params, OpTensor* output);

}  // namespace face_engine
