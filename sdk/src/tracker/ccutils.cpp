/*
 * Turns 8-bit patches into stacked float planes, transforms them, and combines the spectra into
 * linear filters or Gaussian kernel maps. The steps share one layout, in which a plane is a run of
 * H rows, so the number of planes follows from the row count. Many of them write through views of
 * single planes, which works only because the stack already has its final size and type. The
 * kernel class keeps nothing between calls but scratch buffers.
 */
#include "tracker/ccutils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "tcv/base/error.h"
#include "tcv/utils/gaussian.h"
#include "tracker/complex_lanes.h"

namespace tolvane {
namespace {

constexpr float kByteScale = 0.003921569f;

int countOf(const cv::Mat& m) { return m.rows * m.cols; }

// A view, not a copy: writing to it changes the stack.
cv::Mat planeOf(const cv::Mat& stack, int k, int H) { return stack.rowRange(k * H, (k + 1) * H); }

// In double precision. The partial sums let the additions overlap.
double dot(const float* a, const float* b, int count) {
  constexpr int kWays = 8;
  double partial[kWays] = {};
  // With 19 elements, 16 go through the partial sums and the last 3 through the scalar loop.
  const int whole = count - count % kWays;
  for (int i = 0; i < whole; i += kWays) {
    for (int j = 0; j < kWays; ++j) partial[j] += static_cast<double>(a[i + j]) * b[i + j];
  }
  double sum = 0;
  for (int i = whole; i < count; ++i) sum += static_cast<double>(a[i]) * b[i];
  for (const double part : partial) sum += part;
  return sum;
}

double dot(const cv::Mat& a, const cv::Mat& b) {
  // Continuous matrices are summed as one run; views with gaps between rows have to go row by row.
  if (a.isContinuous() && b.isContinuous()) return dot(a.ptr<float>(), b.ptr<float>(), countOf(a));
  double sum = 0;
  for (int y = 0; y < a.rows; ++y) sum += dot(a.ptr<float>(y), b.ptr<float>(y), a.cols);
  return sum;
}

// Sixteen bytes as features.
void storeFeatures(float* out, const cv::v_uint8x16& bytes, const float* window) {
  cv::v_uint16x8 halves[2];
  cv::v_uint32x4 quarters[4];
  // Widens in two steps, from 8 to 16 to 32 bits, because the conversion to float takes 32-bit
  // integers.
  cv::v_expand(bytes, halves[0], halves[1]);
  cv::v_expand(halves[0], quarters[0], quarters[1]);
  cv::v_expand(halves[1], quarters[2], quarters[3]);
  for (int i = 0; i < 4; ++i) {
    const auto value = cv::v_cvt_f32(cv::v_reinterpret_as_s32(quarters[i])) - FourLanes::all(128);
    const auto weighted = FourLanes::load(window, 4 * i) * value;
    FourLanes::store(out, 4 * i, weighted * FourLanes::all(kByteScale));
  }
}

// Splits one row into its channels, with the same pixel of successive planes `planeSize` floats
// apart. Blocks of 16 go through the vector path and the rest through the scalar loop: a width of
// 20 leaves pixels 16 to 19. Both loops must keep the same formula, or features would depend on
// the column.
template <int kChannels>
void rowToFeatures(float* out, int planeSize, const uint8_t* pixels, const float* window,
                   int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    cv::v_uint8x16 bytes[kChannels];
    if constexpr (kChannels == 1) {
      bytes[0] = cv::v_load(pixels + x);
    } else {
      cv::v_load_deinterleave(pixels + 3 * x, bytes[0], bytes[1], bytes[2]);
    }
    for (int c = 0; c < kChannels; ++c) {
      storeFeatures(out + c * planeSize + x, bytes[c], window + x);
    }
  }
  for (; x < width; ++x) {
    for (int c = 0; c < kChannels; ++c) {
      const auto value = static_cast<float>(pixels[kChannels * x + c] - 128);
      out[c * planeSize + x] = window[x] * value * kByteScale;
    }
  }
}

// Allocates nothing. When accumulating, `c` must already hold valid sums.
template <bool kAccumulate>
void multiply(const cv::Mat& a, const cv::Mat& b, cv::Mat& c, bool conjB) {
  forEachLane(countOf(a), [pa = a.ptr<float>(), pb = b.ptr<float>(), pc = c.ptr<float>(), conjB](
                              auto lanes, int i) {
    const auto u = lanes.loadComplex(pa, i);
    const auto v = lanes.loadComplex(pb, i);
    const auto product = conjB ? mulConj(u, v) : u * v;
    lanes.store(pc, i, kAccumulate ? lanes.loadComplex(pc, i) + product : product);
  });
}

// Makes every plane of the spectrum that of a signal which is zero wherever `outside` is set.
void projectOntoSupport(cv::Mat& spectrum, const cv::Mat& outside) {
  cv::Mat spatial;
  for (int k = 0; k < spectrum.rows / outside.rows; ++k) {
    cv::Mat plane = planeOf(spectrum, k, outside.rows);
    // The scaling makes the round trip neutral; without it each projection would multiply the
    // plane by its element count.
    cv::idft(plane, spatial, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
    spatial.setTo(0, outside);
    // The view already has the right size and type, so the result lands in `spectrum` itself.
    cv::dft(spatial, plane, cv::DFT_COMPLEX_OUTPUT);
  }
}

}  // namespace

void patchToFeatures(cv::Mat& dst, const cv::Mat& patch, const cv::Mat& window) {
  const bool gray = patch.channels() == 1;
  dst.create((gray ? 1 : 3) * patch.rows, patch.cols, CV_32F);
  // Anything but a single channel is read as three interleaved bytes per pixel.
  const auto convertRow = gray ? rowToFeatures<1> : rowToFeatures<3>;
  for (int y = 0; y < patch.rows; ++y) {
    convertRow(dst.ptr<float>(y), countOf(patch), patch.ptr(y), window.ptr<float>(y), patch.cols);
  }
}

void patchToPlanes(cv::Mat& dst, const cv::Mat& patch) {
  dst.create(patch.channels() * patch.rows, patch.cols, CV_32F);
  cv::Mat channel;
  for (int c = 0; c < patch.channels(); ++c) {
    cv::extractChannel(patch, channel, c);
    // Maps 0 to -0.5 and 255 to 0.5, so the zero point is 127.5, not the 128 of patchToFeatures.
    // The temporary view fits the output exactly, so convertTo fills `dst` rather than a new
    // buffer.
    channel.convertTo(planeOf(dst, c, patch.rows), CV_32F, 1.0 / 255, -0.5);
  }
}

void applyWindow(cv::Mat& planes, const cv::Mat& window) {
  const int side = planes.cols;
  // The plane height is taken from the width, and rows left over below the last whole square stay
  // unweighted.
  for (int top = 0; top + side <= planes.rows; top += side) {
    forEachLane(side * side,
                [plane = planes.ptr<float>(top), weights = window.ptr<float>()](auto lanes, int i) {
                  lanes.store(plane, i, lanes.load(plane, i) * lanes.load(weights, i));
                });
  }
}

void dftChannels(cv::Mat& dst, const cv::Mat& src, int H) {
  dst.create(src.size(), CV_32FC2);
  for (int k = 0; k < src.rows / H; ++k) {
    cv::Mat spectrum = planeOf(dst, k, H);
    cv::dft(planeOf(src, k, H), spectrum, cv::DFT_COMPLEX_OUTPUT);
  }
}

void computeFilterTerms(int W, int H, cv::Mat& num, cv::Mat& den, const cv::Mat& yf,
                        const cv::Mat& xf) {
  num.create(xf.size(), CV_32FC2);
  for (int k = 0; k < xf.rows / H; ++k) {
    cv::Mat plane = planeOf(num, k, H);
    // The view matches what mulSpectrumBlock would create, so the product is written into `num`.
    mulSpectrumBlock(yf, planeOf(xf, k, H), plane, true);
  }
  computeFilterEnergy(W, H, den, xf);
}

void computeFilterEnergy(int W, int H, cv::Mat& den, const cv::Mat& xf) {
  den.create(H, W, CV_32F);
  for (int k = 0; k < xf.rows / H; ++k) {
    forEachLane(W * H, [k, x = xf.ptr<float>(k * H), sum = den.ptr<float>()](auto lanes, int i) {
      const auto energy = lanes.loadComplex(x, i).norm();
      // The first plane overwrites, since create may hand back a buffer that still holds the
      // previous energy; later planes add to it.
      lanes.store(sum, i, k == 0 ? energy : lanes.load(sum, i) + energy);
    });
  }
}

// Scales the real and imaginary parts alike: 6 + 2i with energy 3 and lambda 1 becomes 1.5 + 0.5i.
// The sum of energy and lambda must not be 0.
void divideSpectrum(cv::Mat& spec, const cv::Mat& den, double lambda) {
  const float* energy = den.ptr<float>();
  const auto offset = static_cast<float>(lambda);
  for (int k = 0; k < spec.rows / den.rows; ++k) {
    float* plane = spec.ptr<float>(k * den.rows);
    forEachLane(countOf(den), [=](auto lanes, int i) {
      const auto reciprocal = lanes.all(1) / (lanes.load(energy, i) + lanes.all(offset));
      lanes.store(plane, i, lanes.loadComplex(plane, i) * reciprocal);
    });
  }
}

void mulSpectrumBlock(const cv::Mat& a, const cv::Mat& b, cv::Mat& c, bool conjB) {
  c.create(a.size(), CV_32FC2);
  multiply<false>(a, b, c, conjB);
}

// Unlike mulSpectrumBlock it does not create `c`, which must already have the size of `a`.
void accSpectrumBlock(const cv::Mat& a, const cv::Mat& b, cv::Mat& c, bool conjB) {
  multiply<true>(a, b, c, conjB);
}

void mulSpectrums(int H, const cv::Mat& xf, const cv::Mat& yf, cv::Mat& out, bool conjB) {
  TCV_ASSERT(xf.size() == yf.size());
  for (int k = 0; k < xf.rows / H; ++k) {
    // Starting with a plain product clears what `out` held from an earlier call.
    const auto combine = k == 0 ? mulSpectrumBlock : accSpectrumBlock;
    combine(planeOf(xf, k, H), planeOf(yf, k, H), out, conjB);
  }
}

void mulDivSpectrums(cv::Mat& c, const cv::Mat& a, const cv::Mat& b, const cv::Mat& d) {
  c.create(a.size(), a.type());
  const float* pa = a.ptr<float>();
  const float* pb = b.ptr<float>();
  const float* pd = d.ptr<float>();
  float* pc = c.ptr<float>();
  forEachLane(countOf(a), [=](auto lanes, int i) {
    const auto divisor = lanes.loadComplex(pd, i);
    // Dividing by d equals multiplying by conj(d) / |d|^2. With a * b = 4 and d = 2i this gives
    // -8i / 4 = -2i. Where d is 0 the product is 0 too, and the floor on the magnitude keeps that
    // from becoming 0 / 0.
    const auto product = mulConj(lanes.loadComplex(pa, i) * lanes.loadComplex(pb, i), divisor);
    const auto magnitude = lanes.max(divisor.norm(), lanes.all(DBL_EPSILON));
    lanes.store(pc, i, product * (lanes.all(1) / magnitude));
  });
}

// By alternating directions: `fitted` follows the data, `filter` keeps to the mask, and a growing
// penalty draws them together.
void solveMaskedFilter(cv::Mat& h, const cv::Mat& den, double lambda, const cv::Mat& mask) {
  if (mask.empty()) return divideSpectrum(h, den, lambda);

  // Has the size of one plane, and its row count tells projectOntoSupport where each plane of the
  // stack begins.
  const cv::Mat outside = mask == 0;
  // Works on a clone because every round below needs the untouched numerator in `h`.
  cv::Mat filter = h.clone();
  divideSpectrum(filter, den, lambda);
  projectOntoSupport(filter, outside);

  cv::Mat multiplier = cv::Mat::zeros(h.size(), h.type());
  for (const double penalty : {5.0, 15.0, 20.0}) {
    // Solves the data term with the penalty in the place of lambda, pulled towards the current
    // `filter`.
    cv::Mat fitted = h + penalty * filter - multiplier;
    divideSpectrum(fitted, den, penalty);
    filter = (penalty * fitted + multiplier) / (lambda + penalty);
    projectOntoSupport(filter, outside);
    // Accumulates the remaining disagreement, so that the next round corrects for it.
    multiplier += penalty * (fitted - filter);
  }
  // Returns `filter` and not `fitted`, as only the former has just been projected onto the mask.
  filter.copyTo(h);
}

void GaussianKernel::apply(cv::Mat& kf, double sigma, int W, int H, const cv::Mat& xv,
                           const cv::Mat& xvf, const cv::Mat& yv, const cv::Mat& yvf) {
  TCV_ASSERT(xv.size() == xvf.size());
  // Also rejects a call that leaves just one of yv and yvf empty.
  TCV_ASSERT(yv.size() == yvf.size());
  TCV_ASSERT(xvf.channels() == 2);
  TCV_ASSERT(xv.isContinuous() && (yv.empty() || yv.isContinuous()));

  // The inverse transform of this product holds the dot product of the two maps at every cyclic
  // shift, summed over the planes.
  mulSpectrums(H, xvf, yvf.empty() ? xvf : yvf, crossSpectrum_, true);
  cv::idft(crossSpectrum_, kernelMap_, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);

  const double xx = dot(xv, xv);
  const double energy = xx + (yv.empty() ? xx : dot(yv, yv));
  const double rate = -1 / (sigma * sigma * countOf(xv));
  float* map = kernelMap_.ptr<float>();
  for (int i = 0; i < W * H; ++i) {
    // Computes exp(-|x - y|^2 / (sigma^2 * N)) for each shift, with N counting the elements of all
    // planes. For x against itself with |x|^2 = 10, sigma = 0.5 and N = 12, a dot product of 4
    // gives (20 - 8) / -3 = -4, hence about 0.018. Rounding can make the squared distance slightly
    // negative, and the limit of 0 keeps the kernel from exceeding 1.
    map[i] = std::min(static_cast<float>((energy - 2.0 * map[i]) * rate), 0.f);
  }
  cv::exp(kernelMap_, kernelMap_);
  cv::dft(kernelMap_, kf, cv::DFT_COMPLEX_OUTPUT);
}

double normalizedCorrelation(const cv::Mat& a, const cv::Mat& b, double eps) {
  // With a positive eps, an input of zeros gives eps / eps = 1.
  return (dot(a, b) + eps) / (std::sqrt(dot(a, a) * dot(b, b)) + eps);
}

cv::Mat gaussianLabel(int W, int H, double sigma, bool even) {
  cv::Mat bell;
  tcv::gaussian2D(bell, CV_32F, even ? cv::Size(W + 1, H + 1) : cv::Size(W, H), sigma);
  if (!even) return bell;

  cv::Mat label(H, W, CV_32F);
  for (int y = 0; y < H; ++y) {
    // Leaves out the middle row and column of a bell one element larger. For W = 4, columns 0, 1,
    // 3 and 4 of five are kept, so the two inner ones lie equally far from the centre.
    const float* source = bell.ptr<float>(y < H / 2 ? y : y + 1);
    for (int x = 0; x < W; ++x) label.ptr<float>(y)[x] = source[x < W / 2 ? x : x + 1];
  }
  return label;
}

}  // namespace tolvane
