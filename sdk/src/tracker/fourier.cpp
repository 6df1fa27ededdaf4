// Transforms run down the columns of a matrix, four columns to a vector, with a transposition
// between the two directions. The input being real halves both: vertically the left and the right
// half of the plane travel as the real and the imaginary part of one signal, and horizontally only
// the upper half of the frequencies is transformed, of which the lower is the mirror image.
#include "tracker/fourier.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tcv/base/error.h"
#include "tracker/complex_lanes.h"

namespace tolvane {
namespace {

using Real4 = FourLanes::Real;
using Complex4 = Complex<Real4>;
using Block = std::array<Complex4, 4>;

// With 8 columns, half the plane still fills one vector, and with 8 rows the height / 2 + 4 kept
// frequencies still fit into the spectrum.
constexpr int kMinSide = 8;
// Sizes both the root table and the scratch buffers.
constexpr int kMaxSide = 64;

// A power of two has a single bit set, so n & (n - 1) clears it to 0. This admits 8, 16, 32 and
// 64; a side of 72 goes to OpenCV.
constexpr bool isFastSide(int n) { return n >= kMinSide && n <= kMaxSide && (n & (n - 1)) == 0; }

// The vertical frequencies 0 to height / 2, rounded up to whole vectors.
constexpr int keptFrequencies(int height) { return height / 2 + 4; }

struct Tables {
  Tables() {
    for (int i = 0; i < kMaxSide; ++i) {
      const double angle = -2 * CV_PI * i / kMaxSide;
      roots[i] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
      // Reverses six bits using the entry for i / 2, so the table must be filled in ascending
      // order. For 6, half of entry 3 is 48 / 2 = 24, and 000110 reversed is indeed 011000.
      bitReversed[i] = static_cast<uint8_t>(i ? bitReversed[i / 2] / 2 + i % 2 * kMaxSide / 2 : 0);
    }
  }

  Complex4 root(int i) const { return {FourLanes::all(roots[i].re), FourLanes::all(roots[i].im)}; }

  Complex<float> roots[kMaxSide];
  uint8_t bitReversed[kMaxSide];
};

// Built on first use and shared by all transforms from then on.
const Tables& tables() {
  static const Tables instance;
  return instance;
}

// A complex matrix whose rows hold all their real parts, then all their imaginary parts.
class SplitMatrix {
 public:
  // Borrows `data`, which must hold rows * 2 * cols floats; cols must be a multiple of 4, as
  // columns are handled four at a time.
  SplitMatrix(float* data, int rows, int cols)
      : re_(data), im_(data + cols), rows_(rows), cols_(cols) {}

  Complex4 load(int row, int col) const {
    return {FourLanes::load(re_, offset(row, col)), FourLanes::load(im_, offset(row, col))};
  }
  void store(int row, int col, Complex4 value) const {
    FourLanes::store(re_, offset(row, col), value.re);
    FourLanes::store(im_, offset(row, col), value.im);
  }

  // In place, and unscaled. Afterwards element k of a column is in row rowOf(k).
  void transformColumns() const;
  // Swapping the real and imaginary parts before and after a forward transform yields the inverse.
  // Exchanging the two pointers in a copy does both without moving data.
  void inverseTransformColumns() const {
    SplitMatrix swapped = *this;
    std::swap(swapped.re_, swapped.im_);
    swapped.transformColumns();
  }
  // The mask wraps negative frequencies: with 16 rows, -1 becomes 15. The spread scales k to the
  // six-bit table: k = 1 looks up entry 4, which is 8, the reversal of 0001 in four bits.
  int rowOf(int k) const { return tables_->bitReversed[(k & (rows_ - 1)) * spread_]; }

 private:
  int offset(int row, int col) const { return row * 2 * cols_ + col; }
  template <typename Twiddle>
  void butterflies(int first, int span, Twiddle twiddle) const;

  float* re_;
  float* im_;
  int rows_;
  int cols_;
  // Initialised from rows_, which therefore has to be declared above it.
  int spread_ = kMaxSide / rows_;
  const Tables* tables_ = &tables();
};

// Two radix-2 stages at once, for row `first` of every run of `span` rows.
template <typename Twiddle>
void SplitMatrix::butterflies(int first, int span, Twiddle twiddle) const {
  const SplitMatrix m = *this;  // vector stores may alias anything but a local
  const int quarter = span / 4;
  for (int row = first; row < m.rows_; row += span) {
    for (int col = 0; col < m.cols_; col += 4) {
      const Complex4 a = m.load(row, col);
      const Complex4 b = m.load(row + quarter, col);
      const Complex4 c = m.load(row + 2 * quarter, col);
      const Complex4 d = m.load(row + 3 * quarter, col);
      const Complex4 evenSum = a + c;
      const Complex4 oddSum = b + d;
      const Complex4 evenDifference = a - c;
      // (b - d) times -i, done by exchanging the parts and flipping a sign, without a
      // multiplication.
      const Complex4 turnedOddDifference{b.im - d.im, d.re - b.re};
      m.store(row, col, evenSum + oddSum);
      // The quarters receive powers 0, 2, 1 and 3, which is bit-reversed order. This is what lets
      // rowOf find an element by plain bit reversal.
      m.store(row + quarter, col, twiddle(evenSum - oddSum, 2));
      m.store(row + 2 * quarter, col, twiddle(evenDifference + turnedOddDifference, 1));
      m.store(row + 3 * quarter, col, twiddle(evenDifference - turnedOddDifference, 3));
    }
  }
}

void SplitMatrix::transformColumns() const {
  int span = rows_;
  // Each pass divides the span by 4: 64, 16, 4 ends at 1, while 32, 8 ends at 2 and leaves one
  // radix-2 stage to do.
  for (; span >= 4; span /= 4) {
    // Row 0 of each run has only roots equal to 1, so its multiplications are skipped.
    butterflies(0, span, [](Complex4 value, int /*power*/) { return value; });
    for (int first = 1; first < span / 4; ++first) {
      // Rescales the angle to the 64-entry table: for a span of 16, row 1 uses root 4. 3 * i stays
      // at 45 or below, within the table.
      const int i = first * (kMaxSide / span);
      const Complex4 roots[] = {tables_->root(i), tables_->root(2 * i), tables_->root(3 * i)};
      butterflies(first, span, [&](Complex4 value, int power) { return value * roots[power - 1]; });
    }
  }
  // The sides 16 and 64 are complete here; 8 and 32 still need the pairs of neighbouring rows
  // combined.
  if (span == 1) return;
  const SplitMatrix m = *this;
  for (int row = 0; row < m.rows_; row += 2) {
    for (int col = 0; col < m.cols_; col += 4) {
      const Complex4 a = m.load(row, col);
      const Complex4 b = m.load(row + 1, col);
      m.store(row, col, a + b);
      m.store(row + 1, col, a - b);
    }
  }
}

// The transpose of the 4 x 4 block whose rows are row(0) to row(3).
template <typename Row>
[[gnu::always_inline]] inline Block transposed(Row row) {
  const Block in{row(0), row(1), row(2), row(3)};
  Block out;
  cv::v_transpose4x4(in[0].re, in[1].re, in[2].re, in[3].re, out[0].re, out[1].re, out[2].re,
                     out[3].re);
  cv::v_transpose4x4(in[0].im, in[1].im, in[2].im, in[3].im, out[0].im, out[1].im, out[2].im,
                     out[3].im);
  return out;
}

// Fills the rows below the middle one from those above: F(-k, -j) = conj(F(k, j)).
void mirrorLowerHalf(float* spectrum, int width, int height) {
  const Real4 conjugate(1.f, -1.f, 1.f, -1.f);
  // Rows 0 and height / 2 mirror onto themselves and must be complete already. With a height of 8,
  // rows 1, 2 and 3 fill 7, 6 and 5.
  for (int k = 1; k < height / 2; ++k) {
    const float* source = spectrum + 2 * k * width;
    float* target = spectrum + 2 * (height - k) * width;
    // Column 0 is its own mirror and column 1 pairs with the last, so these two cannot be loaded
    // as one adjacent pair.
    for (const int j : {0, 1}) {
      const Complex<float> value = OneLane::loadComplex(source, j * (width - 1));
      OneLane::store(target, j, Complex<float>{value.re, -value.im});
    }
    for (int j = 2; j < width; j += 2) {
      // The pair arrives in reverse order, and the extract swaps its two elements: with a width of
      // 8, columns 5 and 6 land in 3 and 2.
      const Real4 pair = cv::v_load(source + 2 * (width - j - 1));
      cv::v_store(target + 2 * j, cv::v_extract<2>(pair, pair) * conjugate);
    }
  }
}

// Lives on the stack, about 34 KB, and starts uninitialised; each transform writes what it later
// reads.
struct Scratch {
  alignas(16) float packed[kMaxSide * kMaxSide];                       // a column for each x pair
  alignas(16) float turned[kMaxSide * 2 * keptFrequencies(kMaxSide)];  // a column for each k
};

void fastForward(const float* plane, float* spectrum, int width, int height) {
  const int half = width / 2;
  const int kept = keptFrequencies(height);
  Scratch scratch;
  const SplitMatrix packed(scratch.packed, height, half);
  const SplitMatrix turned(scratch.turned, width, kept);

  // A packed row is half a row of real parts followed by half a row of imaginary parts, just the
  // layout of a plane's row, so a plain copy packs the two halves.
  std::memcpy(scratch.packed, plane, sizeof(float) * width * height);
  packed.transformColumns();

  const Real4 oneHalf = FourLanes::all(0.5f);
  for (int k = 0; k < kept; k += 4) {
    for (int x = 0; x < half; x += 4) {
      const Block up = transposed([&](int i) { return packed.load(packed.rowOf(k + i), x); });
      // Frequency -k is needed beside k to take the two real signals apart again.
      const Block down = transposed([&](int i) { return packed.load(packed.rowOf(-k - i), x); });
      for (int i = 0; i < 4; ++i) {
        const Complex4 u = up[i];
        const Complex4 d = down[i];
        // With Z = L + iR for real L and R, L(k) is (Z(k) + conj(Z(-k))) / 2 and R(k) is (Z(k) -
        // conj(Z(-k))) / 2i. At k = 0, where u and d are the same, (3, 5) gives L = 3 and R = 5.
        turned.store(x + i, k, Complex4{u.re + d.re, u.im - d.im} * oneHalf);
        turned.store(half + x + i, k, Complex4{u.im + d.im, d.re - u.re} * oneHalf);
      }
    }
  }
  turned.transformColumns();

  for (int k = 0; k < kept; k += 4) {
    for (int j = 0; j < width; j += 4) {
      const Block rows = transposed([&](int i) { return turned.load(turned.rowOf(j + i), k); });
      // Frequencies become rows again. Those written past the middle are overwritten by the
      // mirroring.
      for (int i = 0; i < 4; ++i) FourLanes::store(spectrum, (k + i) * width + j, rows[i]);
    }
  }
  mirrorLowerHalf(spectrum, width, height);
}

// Runs the forward steps backwards. Only the first `kept` rows of the spectrum are read, so it
// must belong to a real plane.
void fastInverse(const float* spectrum, float* plane, int width, int height) {
  const int half = width / 2;
  const int kept = keptFrequencies(height);
  Scratch scratch;
  const SplitMatrix packed(scratch.packed, height, half);
  const SplitMatrix turned(scratch.turned, width, kept);

  for (int k = 0; k < kept; k += 4) {
    for (int j = 0; j < width; j += 4) {
      const Block columns =
          transposed([&](int i) { return FourLanes::loadComplex(spectrum, (k + i) * width + j); });
      for (int i = 0; i < 4; ++i) turned.store(j + i, k, columns[i]);
    }
  }
  turned.inverseTransformColumns();

  for (int k = 0; k < kept; k += 4) {
    for (int x = 0; x < half; x += 4) {
      const Block left = transposed([&](int i) { return turned.load(turned.rowOf(x + i), k); });
      const Block right =
          transposed([&](int i) { return turned.load(turned.rowOf(half + x + i), k); });
      for (int i = 0; i < 4; ++i) {
        const Complex4 l = left[i];
        const Complex4 r = right[i];
        // Rebuilds Z(k) = L(k) + iR(k), and below it Z(-k) = conj(L(k)) + i conj(R(k)), which
        // fills the rows that were not kept. The mask sends k = 0 to row 0 instead of `height`.
        packed.store(k + i, x, {l.re - r.im, l.im + r.re});
        packed.store((height - k - i) & (height - 1), x, {l.re + r.im, r.re - l.im});
      }
    }
  }
  packed.inverseTransformColumns();

  // Neither pass scales, so the whole factor 1 / (width * height) is applied here, as DFT_SCALE
  // does in the OpenCV branch.
  const Real4 scale = FourLanes::all(1.f / static_cast<float>(width * height));
  for (int y = 0; y < height; ++y) {
    // The real and imaginary halves of a row lie side by side, so the left and right halves of the
    // plane come out already joined.
    const float* row = scratch.packed + packed.rowOf(y) * width;
    for (int x = 0; x < width; x += 4) {
      FourLanes::store(plane, y * width + x, FourLanes::load(row, x) * scale);
    }
  }
}

}  // namespace

void forwardDft(const cv::Mat& plane, cv::Mat& spectrum) {
  if (!isFastSide(plane.cols) || !isFastSide(plane.rows)) {
    return cv::dft(plane, spectrum, cv::DFT_COMPLEX_OUTPUT);
  }
  spectrum.create(plane.size(), CV_32FC2);
  // The fast path addresses both matrices as flat float arrays, so a submatrix with gaps between
  // its rows would be misread.
  TCV_ASSERT(plane.type() == CV_32F && plane.isContinuous() && spectrum.isContinuous());
  fastForward(plane.ptr<float>(), spectrum.ptr<float>(), plane.cols, plane.rows);
}

void inverseDft(const cv::Mat& spectrum, cv::Mat& plane) {
  if (!isFastSide(spectrum.cols) || !isFastSide(spectrum.rows)) {
    return cv::idft(spectrum, plane, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
  }
  plane.create(spectrum.size(), CV_32F);
  TCV_ASSERT(spectrum.type() == CV_32FC2 && spectrum.isContinuous() && plane.isContinuous());
  fastInverse(spectrum.ptr<float>(), plane.ptr<float>(), spectrum.cols, spectrum.rows);
}

}  // namespace tolvane
