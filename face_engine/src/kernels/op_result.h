// What the operators return: 0, or a number that tells both the operator and the fault.
#pragma once

namespace face_engine {

enum OpResult {
  kOpOk = 0,

  kConvNull = 2,
  kConvNoMemory = 3,
  kConvBadShape = 4,

  kRoiNullData = 18,
  kRoiBadShape = 20,

  kPoolNullData = 34,
  kPoolNoMemory = 35,
  kPoolBadParams = 36,

  kSigmoidNullDescriptor = 50,
  kSigmoidNullData = 51,
  kSigmoidBadShape = 52,

  kSlopeNullDescriptor = 66,
  kSlopeNullData = 67,
  kSlopeBadShape = 68,

  kAffineNull = 98,
  kAffineBadShape = 100,

  kInnerProductBadParams = 132,

  kEltwiseNull = 258,
  kEltwiseBadParams = 260,

  kPadNull = 290,
  kPadBadParams = 292,

  kLrnBadArgument = 322,
  kLrnNoMemory = 323,

  kSoftmaxNullDescriptor = 354,
  kSoftmaxNullData = 355,
  kSoftmaxBadShape = 356,

  kScaleNullDescriptor = 386,
  kScaleNullData = 388,

  kIm2colNull = 514,
  kIm2colNoMemory = 515,

  kDeconvNoMemory = 531,  // also: an operand without data
  kDeconvBadShape = 532,

  kConvertNullData = 578,
  kConvertBadParams = 580,

  kResizeNull = 610,
  kResizeBadParams = 612,

  kScaleShiftNullData = 626,
  kScaleShiftBadShape = 628,

  kConcatBadParams = 644,

  kSplitNull = 659,
  kSplitBadParams = 660,

  kPermuteNullDescriptor = 770,
  kPermuteNullData = 771,
  kPermuteBadOrder = 772,
};

}  // namespace face_engine
