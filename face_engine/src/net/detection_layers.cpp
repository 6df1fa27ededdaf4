// The single-shot detection head: prior boxes over a feature map, and their decoding into the
// detections of an image.

#include <algorithm>
#include <cmath>

#include "net/detection_row.h"
#include "net/layer_types.h"

namespace face_engine {
namespace {

constexpr int kValuesPerBox = 4;

// Of the offsets of a prior's centre (x, y) and size (width, height).
constexpr float kPriorVariances[kValuesPerBox] = {0.1f, 0.1f, 0.2f, 0.2f};

// The sizes are in image pixels. Minimum and maximum sizes go in pairs by index, and the room for
// ratios is for 1, the given ones and their reciprocals.
struct PriorBoxParams {
  static constexpr int kMaxGivenRatios = 5;

  int minSizeCount;
  int maxSizeCount;
  int minSizes[10];
  int maxSizes[10];
  bool flip;
  int ratioCount;
  float ratios[1 + 2 * kMaxGivenRatios];  // width over height; the first is 1
  int imageWidth;                         // 0: that of the second input
  int imageHeight;

  FaceEngineResult read(ModelReader& model) {
    KVD_TRY(model.nextList(minSizes, minSizeCount));
    KVD_TRY(model.nextList(maxSizes, maxSizeCount));
    // forEachPriorSize reads the maximum with the index of the minimum, so the lists must be
    // equally long unless there are no maxima at all.
    KVD_TRY(requireValid(maxSizeCount == 0 || maxSizeCount == minSizeCount));
    model.read(flip);

    float given[kMaxGivenRatios];
    int givenCount;
    KVD_TRY(model.nextList(given, givenCount));
    // Counts on ratioCount being 0 when reading starts.
    ratios[ratioCount++] = 1;
    for (int i = 0; i < givenCount; ++i) {
      // A ratio that is already there would double its priors. With flip, the list 2, 0.5 gives 1,
      // 2, 0.5: the second entry is already present as the reciprocal of the first. A given 1 is
      // dropped too.
      if (std::count(ratios, ratios + ratioCount, given[i]) > 0) continue;
      ratios[ratioCount++] = given[i];
      if (flip) ratios[ratioCount++] = 1 / given[i];
    }
    model.read(imageWidth, imageHeight);
    return KVD_OK;
  }

  // Must agree with the number of calls that forEachPriorSize makes, since the output is sized by
  // it. One minimum, one maximum and the ratios 1, 2, 0.5, 3, 1/3 give 1 + 5 x 1 = 6.
  int priorsPerCell() const { return maxSizeCount + ratioCount * minSizeCount; }
};

// `kMargin` cells along each edge of the map get no priors.
template <int kMargin>
FaceEngineResult reshapePriorBox(void* memoryHandle, NetLayer& layer) {
  const NetBlob& map = layer.input(0);
  KVD_TRY(requireValid(map.ndims == 4 && layer.input(1).ndims == 4));
  // A map smaller than its margins has no cells rather than a negative number. With a margin of 1
  // a 10 x 10 map has 8 x 8 = 64 cells; at 6 priors each, a row of the output holds 64 x 6 x 4 =
  // 1536 values.
  const int cells =
      std::max(map.height() - 2 * kMargin, 0) * std::max(map.width() - 2 * kMargin, 0);
  const int priors = cells * paramsOf<PriorBoxParams>(layer).priorsPerCell();
  return shapeBlob(memoryHandle, &layer.output(), shapeOf(1, 2, priors * kValuesPerBox));
}

// Calls add(width, height), in image pixels, for each prior of a cell.
template <typename Add>
void forEachPriorSize(const PriorBoxParams& params, Add add) {
  // The order of the priors matters: the decoder pairs them with locations and scores by index
  // alone, so a change here would give boxes the offsets of others.
  for (int i = 0; i < params.minSizeCount; ++i) {
    const float side = static_cast<float>(params.minSizes[i]);
    add(side, side);
    if (params.maxSizeCount > 0) {
      // The geometric mean of the pair: 30 and 60 give a square of side 42.4.
      const float between = std::sqrt(side * params.maxSizes[i]);
      add(between, between);
    }
    // Ratio 1 is the square already added, so the loop starts behind it. Multiplying and dividing
    // by the root keeps the area: side 30 at ratio 2 becomes 42.4 x 21.2.
    for (int r = 1; r < params.ratioCount; ++r) {
      const float root = std::sqrt(params.ratios[r]);
      add(side * root, side / root);
    }
  }
}

// The output's first row holds the boxes, in fractions of the image; its second their variances.
template <int kMargin>
FaceEngineResult forwardPriorBox(const NetLayer& layer) {
  const auto& params = paramsOf<PriorBoxParams>(layer);
  const NetBlob& map = layer.input(0);
  const NetBlob& image = layer.input(1);
  const auto width = static_cast<float>(params.imageWidth ? params.imageWidth : image.width());
  const auto height = static_cast<float>(params.imageHeight ? params.imageHeight : image.height());

  float* out = layer.output().data;
  for (int row = kMargin; row < map.height() - kMargin; ++row) {
    for (int column = kMargin; column < map.width() - kMargin; ++column) {
      // The centre of the cell in image pixels. On a map 10 wide over an image of 300, column 0 is
      // centred at 15, and a prior 30 wide runs from 0 to 0.1 of the image.
      const float x = (column + 0.5f) * (width / map.width());
      const float y = (row + 0.5f) * (height / map.height());
      forEachPriorSize(params, [&](float w, float h) {
        *out++ = (x - w / 2) / width;
        *out++ = (y - h / 2) / height;
        *out++ = (x + w / 2) / width;
        *out++ = (y + h / 2) / height;
      });
    }
  }
  // The boxes have moved `out` on by exactly one row, so it now stands at the start of the second.
  for (int i = 0; i < layer.output().dims[2]; ++i) out[i] = kPriorVariances[i % kValuesPerBox];
  return KVD_OK;
}

// The last two are there only when a first stage has already judged and moved the priors.
enum DetectionInput { kLocations, kScores, kPriors, kObjectness, kFirstLocations };
constexpr int kOneStageInputs = 3;
constexpr int kTwoStageInputs = 5;

struct DetectionParams {
  int classCount;
  bool shareLocation;  // all classes of a prior have the same offsets
  float nmsThreshold;
  int topK;
  int keepTopK;
  float objectnessThreshold;
  float scoreThreshold;

  FaceEngineResult read(ModelReader& model) {
    model.read(classCount, shareLocation, nmsThreshold, topK, keepTopK, objectnessThreshold,
               scoreThreshold);
    // collectCandidates stores a row before it compares the count with keepTopK, so there must be
    // room for at least one.
    return requireValid(classCount > 0 && keepTopK > 0);
  }
};

// The blob's first half is for the results, its second is working room.
FaceEngineResult createDetection(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  KVD_TRY(connectLayer(memoryHandle, layer, model, {kOneStageInputs, kTwoStageInputs}));
  // The range given to connectLayer lets four inputs through, which fit neither form.
  KVD_TRY(requireValid(layer.inputCount == kOneStageInputs || layer.inputCount == kTwoStageInputs));
  // The two channels are the rows that the prior box layer writes: boxes, then variances.
  KVD_TRY(requireValid(layer.input(kPriors).ndims == 3 && layer.input(kPriors).channels() == 2));
  return shapeBlob(
      memoryHandle, &layer.output(),
      shapeOf(2 * paramsOf<DetectionParams>(layer).keepTopK, sizeof(DetectionRow) / sizeof(float)));
}

// Checks that each input has values for every prior before the decoder indexes it without further
// tests. An input that the layer does not have counts as sufficient. With 21 classes and offsets
// of their own, a prior needs 84 location values.
bool inputsCoverPriors(const NetLayer& layer, int priorCount) {
  const auto& params = paramsOf<DetectionParams>(layer);
  const auto holds = [&](DetectionInput input, int perPrior) {
    return input >= layer.inputCount || blobCount(&layer.input(input)) / perPrior >= priorCount;
  };
  const int offsets = kValuesPerBox * (params.shareLocation ? 1 : params.classCount);
  return holds(kLocations, offsets) && holds(kScores, params.classCount) && holds(kObjectness, 2) &&
         holds(kFirstLocations, offsets);
}

Corners decodeBox(const Corners& prior, const float* variances, const float* offsets) {
  const float w = prior.right - prior.left;
  const float h = prior.bottom - prior.top;
  const float x = w * (variances[0] * offsets[0]) + (prior.left + prior.right) / 2;
  const float y = h * (variances[1] * offsets[1]) + (prior.top + prior.bottom) / 2;
  const float halfWidth = static_cast<float>(std::exp(double{variances[2] * offsets[2]}) * w) / 2;
  const float halfHeight = static_cast<float>(std::exp(double{variances[3] * offsets[3]}) * h) / 2;
  return {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
}

// Decodes the confident pairs of prior and class, in that order, until `rows` is full.
int collectCandidates(const NetLayer& layer, int priorCount, DetectionRow* rows) {
  const auto& params = paramsOf<DetectionParams>(layer);
  const bool twoStage = layer.inputCount == kTwoStageInputs;
  int count = 0;
  for (int p = 0; p < priorCount; ++p) {
    // Each prior has a pair of values here, and the second is the one tested. A prior that fails
    // is skipped for all classes.
    if (twoStage && layer.input(kObjectness).data[2 * p + 1] < params.objectnessThreshold) continue;
    const float* prior = layer.input(kPriors).data + kValuesPerBox * p;
    // The variances lie one whole row of boxes further on, at the same place in their row.
    const float* variances = prior + kValuesPerBox * priorCount;

    // Class 0 is the background and gives no detection.
    for (int c = 1; c < params.classCount; ++c) {
      const float score = layer.input(kScores).data[p * params.classCount + c];
      if (score < params.scoreThreshold) continue;
      // With 21 classes and separate offsets, prior 2 and class 3 start at 4 x (2 x 21 + 3) = 180.
      const int at = kValuesPerBox * (params.shareLocation ? p : p * params.classCount + c);
      Corners box = {prior[0], prior[1], prior[2], prior[3]};
      // The first stage's result takes the prior's place, so the second stage's offsets are
      // relative to the moved box. Both use the same variances.
      if (twoStage) box = decodeBox(box, variances, layer.input(kFirstLocations).data + at);
      box = decodeBox(box, variances, layer.input(kLocations).data + at);
      rows[count++] = {static_cast<float>(c), score, box};
      if (count == params.keepTopK) return count;
    }
  }
  return count;
}

// Decodes candidates into the second half of the blob, sorts them by score, and copies those that
// no better box hides into the first half. The halves are found from keepTopK and not from the
// blob's first dimension, which this method overwrites with the number of results.
FaceEngineResult forwardDetection(const NetLayer& layer) {
  const auto& params = paramsOf<DetectionParams>(layer);
  const int priorCount = layer.input(kPriors).dims[2] / kValuesPerBox;
  KVD_TRY(requireValid(inputsCoverPriors(layer, priorCount)));

  auto* results = reinterpret_cast<DetectionRow*>(layer.output().data);
  DetectionRow* candidates = results + params.keepTopK;
  const int count = collectCandidates(layer, priorCount, candidates);
  // Best first, so a candidate need only be compared with the results already kept.
  sortDecreasing(candidates, 0, count - 1, [](const DetectionRow& row) { return row.score; });

  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Boxes of different classes never hide each other. A hidden box hides nothing itself: if A
    // hides B, a C that overlaps only B is kept.
    const auto hides = [&](const DetectionRow& better) {
      return better.label == candidates[i].label &&
             intersectionOverUnion(better.box, candidates[i].box, 0) > params.nmsThreshold;
    };
    if (std::any_of(results, results + kept, hides)) continue;
    results[kept++] = candidates[i];
    if (kept > params.topK) break;
  }
  // Readers take the number of detections from here; it is 0 when nothing passed the thresholds.
  layer.output().dims[0] = kept;
  return KVD_OK;
}

}  // namespace

// The two prior box layers differ only in the margin, which must be the same in reshape and
// forward for the output to be filled exactly.
const LayerType kPriorBoxLayer = {parseParams<PriorBoxParams>, createLayer<2>, reshapePriorBox<0>,
                                  forwardPriorBox<0>};
const LayerType kInteriorPriorBoxLayer = {parseParams<PriorBoxParams>, createLayer<2>,
                                          reshapePriorBox<1>, forwardPriorBox<1>};
// The output's room depends on keepTopK and not on the inputs, so a reshape leaves it alone.
const LayerType kDetectionOutputLayer = {parseParams<DetectionParams>, createDetection, keepShape,
                                         forwardDetection};

}  // namespace face_engine
