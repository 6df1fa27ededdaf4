// The layer types, under the codes that a model header gives them. Each type's record, in its
// source file, reads its parameters in header order.
#pragma once

#include "net/net_layer.h"

namespace face_engine {

enum LayerCode {
  kInput = 0,
  kConvolution = 1,
  kRelu = 2,
  kSoftmax = 3,
  kConcat = 4,
  kSplit = 5,
  kPermute = 6,
  kFlatten = 7,
  kReshape = 8,
  kPriorBox = 9,
  kChannelShuffle = 10,
  kPrelu = 11,
  kPooling = 12,
  kInnerProduct = 13,
  kEltwise = 14,
  kSigmoid = 15,
  kUpsample = 16,
  kSlice = 17,
  kInteriorPriorBox = 18,
  kDeconvolution = 19,
  kPsRoiPooling = 20,
  kProposal = 21,
  kDetectionOutput = 22,
  kLayerCodeCount
};

// Null for an unknown code.
const LayerType* findLayerType(int code);

// layout_layers.cpp
extern const LayerType kInputLayer, kPermuteLayer, kFlattenLayer, kReshapeLayer,
    kChannelShuffleLayer, kUpsampleLayer;
// joining_layers.cpp
extern const LayerType kConcatLayer, kSplitLayer, kSliceLayer, kEltwiseLayer;
// filter_layers.cpp
extern const LayerType kConvolutionLayer, kDeconvolutionLayer, kPoolingLayer, kInnerProductLayer;
// activation_layers.cpp
extern const LayerType kReluLayer, kPreluLayer, kSigmoidLayer, kSoftmaxLayer;
// detection_layers.cpp
extern const LayerType kPriorBoxLayer, kInteriorPriorBoxLayer, kDetectionOutputLayer;
// region_layers.cpp
extern const LayerType kProposalLayer, kPsRoiPoolingLayer;

}  // namespace face_engine
