#include "auto_target/slic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <opencv2/core.hpp>

#include "tcv/base/error.h"
#include "tcv/base/utility.h"
#include "tcv/core/rounding.h"

namespace tolvane {
namespace {

using tcv::square;

constexpr int kNoLabel = -1;

// The orders decide ties.
const cv::Point kFourNeighbours[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
const cv::Point kEightNeighbours[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                      {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

template <size_t kCount, typename Visit>
void forNeighbours(const cv::Point (&offsets)[kCount], cv::Point pixel, cv::Size size,
                   Visit visit) {
  const cv::Rect image({}, size);
  for (const cv::Point& offset : offsets) {
    if (image.contains(pixel + offset)) visit(pixel + offset);
  }
}

cv::Point flattestNeighbour(const cv::Mat& edges, cv::Point centre) {
  cv::Point best = centre;
  forNeighbours(kEightNeighbours, centre, edges.size(), [&](cv::Point neighbour) {
    if (edges.at<uchar>(neighbour) < edges.at<uchar>(best)) best = neighbour;
  });
  return best;
}

}  // namespace

int Slic::getSlic(cv::Mat& labels, const cv::Mat& img, int superpixelSize, double compactness) {
  TCV_ASSERT(!img.empty() && img.type() == CV_8UC3);
  cv::Mat planes[3];
  cv::split(img, planes);
  sL = planes[0];
  sA = planes[1];
  sB = planes[2];

  const int size = std::max(std::min(img.rows * img.cols / 20, superpixelSize), 4);
  const int step = tcv::truncToInt(std::sqrt(size) + 0.5);
  cv::Mat edges;
  if (useEdge) getEdge(edges);
  getSeeds(edges, step);
  assignLabels(labels, step, compactness >= 1 && compactness <= 80 ? compactness : 40.0);
  return enforceConnectivity(labels, step);
}

int Slic::getSlicByCount(cv::Mat& labels, const cv::Mat& image, int count, double compactness) {
  const double size = static_cast<double>(image.total()) / std::max(count, 1);
  return getSlic(labels, image, tcv::truncToInt(size + 0.5), compactness);
}

// The root mean square of the central differences of all planes.
void Slic::getEdge(cv::Mat& edges) const {
  TCV_ASSERT(!sL.empty());
  edges = cv::Mat(sL.size(), CV_8U, cv::Scalar(0));
  for (int y = 1; y < sL.rows - 1; ++y) {
    for (int x = 1; x < sL.cols - 1; ++x) {
      int sum = 0;
      for (const cv::Mat* plane : {&sL, &sA, &sB}) {
        sum += square(plane->ptr(y)[x + 1] - plane->ptr(y)[x - 1]) +
               square(plane->ptr(y + 1)[x] - plane->ptr(y - 1)[x]);
      }
      edges.ptr(y)[x] = static_cast<uchar>(std::sqrt(static_cast<float>(sum) / 6));
    }
  }
}

void Slic::getSeeds(const cv::Mat& edges, int step) {
  TCV_ASSERT(!sL.empty());
  seeds.clear();
  seeds.reserve(sL.total() / std::max(square(step), 1) + 1);
  const int offset = std::max(step / 2, 1);
  for (int y = offset; y < sL.rows + offset - 2; y += step) {
    for (int x = offset; x < sL.cols + offset - 2; x += step) {
      cv::Point at(std::min(x, sL.cols - 2), std::min(y, sL.rows - 2));
      if (!edges.empty()) at = flattestNeighbour(edges, at);
      SlicSeed& seed = seeds.emplace_back();
      seed.l = sL.at<uchar>(at);
      seed.a = sA.at<uchar>(at);
      seed.b = sB.at<uchar>(at);
      seed.x = at.x;
      seed.y = at.y;
      seed.weight = 1;
    }
  }
}

// After the first round the seeds reach less far; a pixel that none reaches keeps its label.
void Slic::assignLabels(cv::Mat& labels, int step, double compactness) {
  labels = cv::Mat(sL.size(), CV_32S, cv::Scalar(kNoLabel));
  cv::Mat distances(sL.size(), CV_64F);
  for (int round = 0; round < iterations; ++round) {
    std::fill_n(distances.ptr<double>(), distances.total(), DBL_MAX);
    const double progress = static_cast<double>(round) / iterations;
    const int reach = round == 0 ? step : tcv::truncToInt(step * (progress + 1) / 2);
    for (int label = 0; label < static_cast<int>(seeds.size()); ++label) {
      claimPixels(label, reach, step, compactness, distances, labels);
    }
    moveSeedsToMeans(labels);
  }
}

// Gives the seed every pixel within its reach that is nearer to it than to any seed before it.
void Slic::claimPixels(int label, int reach, int step, double compactness, cv::Mat& distances,
                       cv::Mat& labels) const {
  const SlicSeed seed = seeds[label];
  const int left = std::max(tcv::truncToInt(seed.x - reach), 0);
  const int right = std::min(tcv::truncToInt(seed.x + reach), sL.cols);
  const int top = std::max(tcv::truncToInt(seed.y - reach), 0);
  const int bottom = std::min(tcv::truncToInt(seed.y + reach), sL.rows);
  const double spatialWeight = square(compactness / step);
  // Beyond this squared distance the spatial term grows faster, which keeps clusters compact. The
  // half of the squared step is a whole number.
  const int halfSquaredStep = square(step) / 2;
  const double extent = halfSquaredStep + seed.weight;

  for (int y = top; y < bottom; ++y) {
    const uchar* l = sL.ptr(y);
    const uchar* a = sA.ptr(y);
    const uchar* b = sB.ptr(y);
    double* nearest = distances.ptr<double>(y);
    int* labelRow = labels.ptr<int>(y);
    for (int x = left; x < right; ++x) {
      const double colour = square(l[x] - seed.l) + square(a[x] - seed.a) + square(b[x] - seed.b);
      const double space = square(x - seed.x) + square(y - seed.y);
      const double distance = colour + spatialWeight * space * (1 + space / extent);
      if (distance < nearest[x]) {
        nearest[x] = distance;
        labelRow[x] = label;
      }
    }
  }
}

void Slic::moveSeedsToMeans(const cv::Mat& labels) {
  std::fill(seeds.begin(), seeds.end(), SlicSeed());
  for (int y = 0; y < labels.rows; ++y) {
    const uchar* l = sL.ptr(y);
    const uchar* a = sA.ptr(y);
    const uchar* b = sB.ptr(y);
    const int* labelRow = labels.ptr<int>(y);
    for (int x = 0; x < labels.cols; ++x) {
      if (labelRow[x] == kNoLabel) continue;
      SlicSeed& sum = seeds[labelRow[x]];
      sum.l += l[x];
      sum.a += a[x];
      sum.b += b[x];
      sum.x += x;
      sum.y += y;
      sum.weight += 1;
    }
  }
  for (SlicSeed& seed : seeds) {
    const double count = std::max(seed.weight, 1.0);
    for (double* sum : {&seed.l, &seed.a, &seed.b, &seed.x, &seed.y}) *sum /= count;
  }
}

// Numbers the 4-connected regions anew; a fragment joins a neighbour of its first pixel.
int Slic::enforceConnectivity(cv::Mat& labels, int step) {
  const size_t maxFragmentSize = square(step) / 4;
  const cv::Size size = labels.size();
  const cv::Mat_<int> clusters = labels;
  cv::Mat_<int> regions(size, kNoLabel);
  tcv::Vector<cv::Point> region;
  region.reserve(labels.total());
  int next = 0;
  int adjacent = 0;

  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      if (regions(y, x) != kNoLabel) continue;
      forNeighbours(kFourNeighbours, {x, y}, size, [&](cv::Point neighbour) {
        if (regions(neighbour) != kNoLabel) adjacent = regions(neighbour);
      });

      const int cluster = clusters(y, x);
      regions(y, x) = next;
      region.assign(1, {x, y});
      for (size_t i = 0; i < region.size(); ++i) {
        forNeighbours(kFourNeighbours, region[i], size, [&](cv::Point neighbour) {
          if (regions(neighbour) != kNoLabel || clusters(neighbour) != cluster) return;
          regions(neighbour) = next;
          region.push_back(neighbour);
        });
      }

      if (region.size() > maxFragmentSize) {
        ++next;
      } else {
        for (const cv::Point& pixel : region) regions(pixel) = adjacent;
      }
    }
  }
  labels = regions;
  return std::max(next, 1);  // an image of nothing but fragments is one region, labelled 0
}

cv::Mat getBoundary(const cv::Mat& image, const cv::Mat& labels) {
  cv::Mat_<cv::Vec3b> drawing = image.clone();
  cv::Mat_<uchar> marked(image.size(), uchar{0});
  tcv::Vector<cv::Point> boundary;
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) {
      int foreign = 0;
      forNeighbours(kEightNeighbours, {x, y}, image.size(), [&](cv::Point neighbour) {
        foreign += !marked(neighbour) && labels.at<int>(neighbour) != labels.at<int>(y, x);
      });
      if (foreign < 2) continue;
      marked(y, x) = 1;
      boundary.emplace_back(x, y);
    }
  }
  for (const cv::Point& pixel : boundary) {
    drawing(pixel) = cv::Vec3b::all(255);
    forNeighbours(kEightNeighbours, pixel, image.size(), [&](cv::Point neighbour) {
      if (!marked(neighbour)) drawing(neighbour) = cv::Vec3b::all(0);
    });
  }
  return std::move(drawing);
}

void superpixelMeans(const cv::Mat& image, const cv::Mat& labels, int n, cv::Mat& centres,
                     cv::Mat& colours) {
  struct Sums {
    cv::Vec2i position;
    cv::Vec3i colour;
    int count = 0;
  };
  tcv::Vector<Sums> sums(n);
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) {
      Sums& sum = sums[labels.at<int>(y, x)];
      sum.position += cv::Vec2i(x, y);
      sum.colour += image.at<cv::Vec3b>(y, x);
      ++sum.count;
    }
  }
  centres.create(n, 1, CV_32SC2);
  colours.create(n, 1, CV_8UC3);
  for (int label = 0; label < n; ++label) {
    const Sums& sum = sums[label];
    const int count = std::max(sum.count, 1);
    for (int i = 0; i < 2; ++i) centres.ptr<int>(label)[i] = sum.position[i] / count;
    for (int i = 0; i < 3; ++i) colours.ptr(label)[i] = static_cast<uchar>(sum.colour[i] / count);
  }
}

cv::Mat getMeanImage(const cv::Mat& image, const cv::Mat& labels, int num_labels,
                     const cv::Mat& mean_pixels) {
  TCV_ASSERT(num_labels == static_cast<int>(mean_pixels.total()));
  cv::Mat means(image.size(), CV_8UC3);
  for (int y = 0; y < image.rows; ++y) {
    for (int x = 0; x < image.cols; ++x) {
      means.at<cv::Vec3b>(y, x) = mean_pixels.at<cv::Vec3b>(labels.at<int>(y, x));
    }
  }
  return means;
}

}  // namespace tolvane
