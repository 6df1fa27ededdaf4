// The head of a region-based detector: proposals from anchors, and pooling over such regions.
// Their boxes are in image pixels, and the right and bottom corners name the last pixel.

#include <algorithm>
#include <cmath>

#include "net/detection_row.h"
#include "net/layer_types.h"

namespace face_engine {
namespace {

// A row of the blob that passes from one layer to the other.
struct Region {
  float image;
  Corners box;
};

constexpr int kValuesPerRegion = sizeof(Region) / sizeof(float);

struct Anchor {
  float x;  // the centre
  float y;
  float width;
  float height;
};

struct ProposalParams {
  static constexpr int kMaxAnchors = 25;

  int featureStride;
  int mostProposals;
  int anchorCount;
  Anchor anchors[kMaxAnchors];

  FaceEngineResult read(ModelReader& model) {
    int baseSize, scaleCount, ratioCount;
    float scales[10], ratios[10];
    model.read(featureStride, baseSize);
    KVD_TRY(model.nextList(scales, scaleCount));
    KVD_TRY(model.nextList(ratios, ratioCount));
    model.read(mostProposals);
    KVD_TRY(requireValid(scaleCount * ratioCount <= kMaxAnchors && mostProposals > 0));

    const float side = baseSize + 1.0f;
    const float centre = baseSize / 2.0f;
    for (int r = 0; r < ratioCount; ++r) {
      const float width = std::round(std::sqrt(side * side / ratios[r]));
      const float height = std::round(width * ratios[r]);
      for (int s = 0; s < scaleCount; ++s) {
        anchors[anchorCount++] = {centre, centre, width * scales[s], height * scales[s]};
      }
    }
    return KVD_OK;
  }
};

enum ProposalInput { kScores, kDeltas, kImage, kProposalInputs };

// Anchors that pass when the table is full are left out.
struct ProposalTable {
  static constexpr int kCapacity = 300;

  int count = 0;
  DetectionRow rows[kCapacity];
};

FaceEngineResult createProposal(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  KVD_TRY(connectLayer(memoryHandle, layer, model, {kProposalInputs, kProposalInputs}));
  return shapeBlob(memoryHandle, &layer.output(),
                   shapeOf(paramsOf<ProposalParams>(layer).mostProposals, kValuesPerRegion));
}

// The first and last pixel of a box along one direction, within the image.
struct Span {
  float first;
  float last;
};

Span decodeSpan(float centre, float size, double shift, double growth, int imageSize) {
  const double movedCentre = centre + shift * size;
  const double half = (size * std::exp(growth) - 1) / 2;
  const auto clip = [imageSize](double position) {
    return static_cast<float>(limit(position, 0.0, imageSize - 1.0));
  };
  return {clip(movedCentre - half), clip(movedCentre + half)};
}

void collectProposals(const NetLayer& layer, ProposalTable& table) {
  constexpr float kMinScore = 0.3f;
  const auto& params = paramsOf<ProposalParams>(layer);
  const NetBlob& scores = layer.input(kScores);
  const NetBlob& image = layer.input(kImage);
  const int cells = scores.height() * scores.width();

  for (int k = 0; k < params.anchorCount; ++k) {
    const Anchor& anchor = params.anchors[k];
    const float* foreground = scores.plane(params.anchorCount + k);
    for (int cell = 0; cell < cells && table.count < ProposalTable::kCapacity; ++cell) {
      if (!(foreground[cell] >= kMinScore)) continue;
      const auto delta = [&](int i) { return layer.input(kDeltas).plane(4 * k + i)[cell]; };
      const int column = cell % scores.width();
      const int row = cell / scores.width();
      const Span x = decodeSpan(anchor.x + params.featureStride * column, anchor.width, delta(0),
                                delta(2), image.width());
      const Span y = decodeSpan(anchor.y + params.featureStride * row, anchor.height, delta(1),
                                delta(3), image.height());
      table.rows[table.count++] = {1, foreground[cell], {x.first, y.first, x.last, y.last}};
    }
  }
}

// Of two that overlap, the weaker gives its place to the last of the table.
void suppressProposals(ProposalTable& table) {
  constexpr float kMaxOverlap = 0.7f;
  DetectionRow* rows = table.rows;
  for (int i = 0; i < table.count; ++i) {
    for (int j = i + 1; j < table.count;) {
      if (!(intersectionOverUnion(rows[i].box, rows[j].box, 1) > kMaxOverlap)) {
        ++j;
      } else if (rows[i].score < rows[j].score) {
        rows[i] = rows[--table.count];
        j = i + 1;
      } else {
        rows[j] = rows[--table.count];
      }
    }
  }
}

FaceEngineResult forwardProposal(const NetLayer& layer) {
  const auto& params = paramsOf<ProposalParams>(layer);
  const NetBlob& scores = layer.input(kScores);
  const NetBlob deltaShape = withDim(scores, 1, 4 * params.anchorCount);
  KVD_TRY(requireValid(scores.ndims == 4 && scores.channels() >= 2 * params.anchorCount &&
                       haveSameShape(&layer.input(kDeltas), &deltaShape) &&
                       layer.input(kImage).ndims == 4));

  ProposalTable table;
  collectProposals(layer, table);
  suppressProposals(table);

  auto* regions = reinterpret_cast<Region*>(layer.output().data);
  for (int i = 0; i < params.mostProposals; ++i) {
    regions[i] = i < table.count ? Region{0, table.rows[i].box} : Region{};
  }
  return KVD_OK;
}

struct PsRoiParams {
  float spatialScale;  // feature cells for each image pixel
  int outputDim;
  int groupSize;  // bins along each side

  FaceEngineResult read(ModelReader& model) {
    model.read(spatialScale, outputDim, groupSize);
    return requireValid(outputDim > 0 && groupSize > 0);
  }
};

FaceEngineResult createPsRoi(void* memoryHandle, NetLayer& layer, ModelReader& model) {
  const auto& params = paramsOf<PsRoiParams>(layer);
  KVD_TRY(connectLayer(memoryHandle, layer, model, {2, 2}));
  const int regionCount = layer.input(1).dims[0];
  return shapeBlob(memoryHandle, &layer.output(),
                   shapeOf(regionCount, params.outputDim, params.groupSize, params.groupSize));
}

struct CellRange {
  int first;
  int end;
};

// The cells, along one direction of a map of `size`, under a bin of the pixels first..last.
CellRange binCells(const PsRoiParams& params, float first, float last, int bin, int size) {
  const float start = std::round(first) * params.spatialScale;
  const float length = std::max((std::round(last) + 1) * params.spatialScale - start, 0.1f);
  const float binLength = length / params.groupSize;
  return {limit(truncToInt(std::floor(start + bin * binLength)), 0, size),
          limit(truncToInt(std::ceil(start + (bin + 1) * binLength)), 0, size)};
}

float meanOver(const float* plane, int width, CellRange rows, CellRange columns) {
  if (rows.end <= rows.first || columns.end <= columns.first) return 0;
  float sum = 0;
  for (int y = rows.first; y < rows.end; ++y) {
    for (int x = columns.first; x < columns.end; ++x) sum += plane[y * width + x];
  }
  return sum / ((rows.end - rows.first) * (columns.end - columns.first));
}

// Every bin of every output channel has a map of its own.
FaceEngineResult forwardPsRoi(const NetLayer& layer) {
  const auto& params = paramsOf<PsRoiParams>(layer);
  const NetBlob& maps = layer.input(0);
  const NetBlob& out = layer.output();
  const int bins = params.groupSize * params.groupSize;
  KVD_TRY(requireValid(maps.ndims == 4 && maps.channels() >= params.outputDim * bins &&
                       blobCount(&layer.input(1)) >= out.dims[0] * kValuesPerRegion));

  const auto* regions = reinterpret_cast<const Region*>(layer.input(1).data);
  for (int r = 0; r < out.dims[0]; ++r) {
    const Corners& box = regions[r].box;
    const int image = truncToInt(regions[r].image);
    KVD_TRY(requireValid(image >= 0 && image < maps.dims[0]));
    for (int bin = 0; bin < bins; ++bin) {
      const CellRange rows =
          binCells(params, box.top, box.bottom, bin / params.groupSize, maps.height());
      const CellRange columns =
          binCells(params, box.left, box.right, bin % params.groupSize, maps.width());
      for (int c = 0; c < params.outputDim; ++c) {
        const float* map = maps.plane(image * maps.channels() + c * bins + bin);
        out.plane(r * params.outputDim + c)[bin] = meanOver(map, maps.width(), rows, columns);
      }
    }
  }
  return KVD_OK;
}

}  // namespace

const LayerType kProposalLayer = {parseParams<ProposalParams>, createProposal, keepShape,
                                  forwardProposal};
const LayerType kPsRoiPoolingLayer = {parseParams<PsRoiParams>, createPsRoi, keepShape,
                                      forwardPsRoi};

}  // namespace face_engine
