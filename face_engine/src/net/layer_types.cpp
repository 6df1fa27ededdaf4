#include "net/layer_types.h"

namespace face_engine {

const LayerType* findLayerType(int code) {
  static constexpr const LayerType* kLayerTypes[kLayerCodeCount] = {
      &kInputLayer,             // 0
      &kConvolutionLayer,       // 1
      &kReluLayer,              // 2
      &kSoftmaxLayer,           // 3
      &kConcatLayer,            // 4
      &kSplitLayer,             // 5
      &kPermuteLayer,           // 6
      &kFlattenLayer,           // 7
      &kReshapeLayer,           // 8
      &kPriorBoxLayer,          // 9
      &kChannelShuffleLayer,    // 10
      &kPreluLayer,             // 11
      &kPoolingLayer,           // 12
      &kInnerProductLayer,      // 13
      &kEltwiseLayer,           // 14
      &kSigmoidLayer,           // 15
      &kUpsampleLayer,          // 16
      &kSliceLayer,             // 17
      &kInteriorPriorBoxLayer,  // 18
      &kDeconvolutionLayer,     // 19
      &kPsRoiPoolingLayer,      // 20
      &kProposalLayer,          // 21
      &kDetectionOutputLayer,   // 22
  };
  return code >= 0 && code < kLayerCodeCount ? kLayerTypes[code] : nullptr;
}

}  // namespace face_engine
