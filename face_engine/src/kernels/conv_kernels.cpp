#include "kernels/conv_kernels.h"

#include <algorithm>

#include "kernels/float4.h"

namespace face_engine {
namespace {

template <int Rows, int Columns, int Stride, int Dilation>
struct Window {
  static constexpr int kRows = Rows;
  static constexpr int kColumns = Columns;
  static constexpr int kStride = Stride;
  static constexpr int kDilation = Dilation;
  static constexpr int kTaps = Rows * Columns;
};

struct Job {
  OpTensor input;
  OpTensor output;
  const float* weights;
  const float* bias;  // null for none
};

// One vector of neighbouring outputs, as offsets into an input plane and an output plane.
struct Run {
  int input;
  int output;
};

// Hands out the runs that cover an output plane, row by row. A row's last run is moved back to end
// with the row, and the very last one repeats for ever: computing a few outputs twice costs less
// than any code for remainders.
class RunWalker {
 public:
  RunWalker(const Job& job, int stride, int lanes) : job_(job), stride_(stride), lanes_(lanes) {}

  bool done() const { return y_ == job_.output.height; }

  Run next() {
    if (done()) return run_;
    const int width = job_.output.width;
    const int x = std::min(x_, width - lanes_);
    run_ = {(y_ * job_.input.width + x) * stride_, y_ * width + x};
    x_ += lanes_;
    if (x_ >= width) {
      x_ = 0;
      ++y_;
    }
    return run_;
  }

 private:
  const Job& job_;
  const int stride_;
  const int lanes_;
  int x_ = 0;
  int y_ = 0;
  Run run_{};
};

// Two channels of this many runs make eight sums, which leaves room for the inputs and a weight in
// the sixteen vector registers of both NEON and SSE.
constexpr int kRuns = 4;

// Computes some runs of the Channels output planes from `first` on. The sums stay in registers
// through all input channels; each loaded input serves every channel and each weight every run.
template <typename W, typename Value, int Channels>
inline void convolveTile(const Job& job, int first, const Run (&runs)[kRuns]) {
  Value sums[Channels][kRuns];
  for (int m = 0; m < Channels; ++m) {
    for (int r = 0; r < kRuns; ++r) sums[m][r] = job.bias ? job.bias[first + m] : 0.0f;
  }

  const ptrdiff_t weightsPerOutput = job.input.channels * W::kTaps;
  const ptrdiff_t rowStep = job.input.width * W::kDilation;
  const float* weights = job.weights + first * weightsPerOutput;
  for (int c = 0; c < job.input.channels; ++c) {
    const float* plane = job.input.plane(c);
    // Unrolling the rows too makes the compiler spill the sums.
#pragma GCC unroll 1
    for (int ky = 0; ky < W::kRows; ++ky, weights += W::kColumns) {
      const float* row = plane + ky * rowStep;
#pragma GCC unroll 7
      for (int kx = 0; kx < W::kColumns; ++kx) {
        Value inputs[kRuns];
        for (int r = 0; r < kRuns; ++r) {
          inputs[r] = load<Value, W::kStride>(row + runs[r].input + kx * W::kDilation);
        }
        for (int m = 0; m < Channels; ++m) {
          const Value weight = weights[m * weightsPerOutput + kx];
          for (int r = 0; r < kRuns; ++r) sums[m][r] = addProduct(sums[m][r], inputs[r], weight);
        }
      }
    }
  }

  for (int m = 0; m < Channels; ++m) {
    float* plane = job.output.plane(first + m);
    for (int r = 0; r < kRuns; ++r) store(plane + runs[r].output, sums[m][r]);
  }
}

template <typename W, typename Value, int Channels>
void convolvePlanes(const Job job, int first) {
  for (RunWalker walker(job, W::kStride, kLanes<Value>); !walker.done();) {
    Run runs[kRuns];
    for (Run& run : runs) run = walker.next();
    convolveTile<W, Value, Channels>(job, first, runs);
  }
}

template <typename W, typename Value>
void convolveChannels(const Job& job) {
  int m = 0;
  for (; m + 2 <= job.output.channels; m += 2) convolvePlanes<W, Value, 2>(job, m);
  if (m < job.output.channels) convolvePlanes<W, Value, 1>(job, m);
}

template <typename W>
void convolve(const OpTensor* input, const OpWeights* weights, const OpVector* bias, int biasTerm,
              OpTensor* output) {
  Job job{*input, *output, weights->data, biasTerm == 1 ? bias->data : nullptr};
  if constexpr (W::kTaps == 1 && W::kStride == 1) {  // rows do not matter: a plane is one long row
    job.input.width = job.output.width = output->area();
    job.input.height = job.output.height = 1;
  }
  if (job.output.width >= kLanes<Float4>) {
    convolveChannels<W, Float4>(job);
  } else {
    convolveChannels<W, float>(job);
  }
}

struct KernelEntry {
  int rows;
  int columns;
  int stride;
  int dilation;
  DirectKernel run;
};

template <int Rows, int Columns, int Stride, int Dilation = 1>
constexpr KernelEntry kEntry{Rows, Columns, Stride, Dilation,
                             convolve<Window<Rows, Columns, Stride, Dilation>>};

constexpr KernelEntry conv1x1s1 = kEntry<1, 1, 1>;
constexpr KernelEntry conv1x1s2 = kEntry<1, 1, 2>;
constexpr KernelEntry conv2x2s1 = kEntry<2, 2, 1>;
constexpr KernelEntry conv3x3s1 = kEntry<3, 3, 1>;
constexpr KernelEntry conv3x3s1_d2 = kEntry<3, 3, 1, 2>;
constexpr KernelEntry conv3x3s1_d4 = kEntry<3, 3, 1, 4>;
constexpr KernelEntry conv3x3s1_d8 = kEntry<3, 3, 1, 8>;
constexpr KernelEntry conv3x3s2 = kEntry<3, 3, 2>;
constexpr KernelEntry conv4x4s4 = kEntry<4, 4, 4>;
constexpr KernelEntry conv5x5s1 = kEntry<5, 5, 1>;
constexpr KernelEntry conv5x5s2 = kEntry<5, 5, 2>;
constexpr KernelEntry conv7x7s1 = kEntry<7, 7, 1>;
constexpr KernelEntry conv7x7s2 = kEntry<7, 7, 2>;
constexpr KernelEntry conv1x3s1 = kEntry<1, 3, 1>;
constexpr KernelEntry conv1x5s1 = kEntry<1, 5, 1>;
constexpr KernelEntry conv1x7s1 = kEntry<1, 7, 1>;
constexpr KernelEntry conv3x1s1 = kEntry<3, 1, 1>;
constexpr KernelEntry conv5x1s1 = kEntry<5, 1, 1>;
constexpr KernelEntry conv7x1s1 = kEntry<7, 1, 1>;

// The networks' shapes come first.
using DirectKernelTable = KernelEntry[];
constexpr DirectKernelTable kDirectKernels = {
    conv3x3s1,    conv1x1s1, conv3x3s2, conv1x1s2, conv2x2s1, conv3x3s1_d2, conv3x3s1_d4,
    conv3x3s1_d8, conv4x4s4, conv5x5s1, conv5x5s2, conv7x7s1, conv7x7s2,    conv1x3s1,
    conv1x5s1,    conv1x7s1, conv3x1s1, conv5x1s1, conv7x1s1,
};

}  // namespace

DirectKernel findDirectKernel(const ConvParams& params) {
  if (params.stride_h != params.stride_w || params.dilation_h != params.dilation_w) return nullptr;
  for (const KernelEntry& entry : kDirectKernels) {
    if (entry.rows == params.kernel_h && entry.columns == params.kernel_w &&
        entry.stride == params.stride_h && entry.dilation == params.dilation_h) {
      return entry.run;
    }
  }
  return nullptr;
}

void gemm_blocked(const float* a, const float* b, float* c, int m, int k, int n) {
  if (n < 1) return;
  const OpWeights weights{m * k, 1, a};
  const OpTensor rows = planesAt(b, k, 1, n, n);
  OpTensor product = planesAt(c, m, 1, n, n);
  conv1x1s1.run(&rows, &weights, nullptr, 0, &product);
}

void winograd_kernel_transform(const OpWeights* weights, int inputs, int outputs,
                               OpVector* destination) {
  // The 8 x 3 matrix G, column by column.
  static constexpr float kG[3][8] = {
      {1, -2.0f / 9, -2.0f / 9, 1.0f / 90, 1.0f / 90, 1.0f / 45, 1.0f / 45, 0},
      {0, -2.0f / 9, 2.0f / 9, 1.0f / 45, -1.0f / 45, 1.0f / 90, -1.0f / 90, 0},
      {0, -2.0f / 9, -2.0f / 9, 2.0f / 45, 2.0f / 45, 1.0f / 180, 1.0f / 180, 1},
  };
  const auto timesRowOfG = [](const float* v, int row) {
    return v[0] * kG[0][row] + v[1] * kG[1][row] + v[2] * kG[2][row];
  };

  for (int k = 0; k < outputs * inputs; ++k) {
    const float* kernel = weights->data + k * 9;
    float* tile = destination->data + k * 64;
    for (int r = 0; r < 8; ++r) {
      const float half[3] = {timesRowOfG(kernel, r), timesRowOfG(kernel + 3, r),
                             timesRowOfG(kernel + 6, r)};
      for (int c = 0; c < 8; ++c) tile[r * 8 + c] = timesRowOfG(half, c);
    }
  }
}

}  // namespace face_engine
