// Superpixels: compact regions of similar colour, by a variant of simple linear iterative
// clustering that works on the image's own three channels.
#pragma once

#include <opencv2/core/mat.hpp>

#include "tcv/base/alloc.h"

namespace tolvane {

// A cluster's mean channel values and position.
struct SlicSeed {
  double l = 0;
  double a = 0;
  double b = 0;
  double x = 0;
  double y = 0;
  double weight = 0;  // 1 when seeded, afterwards the cluster's pixel count
};

class Slic {
 public:
  // With `moveSeedsOffEdges` each seed starts at the flattest pixel of its 3 x 3 neighbourhood.
  Slic(int iterationCount, bool moveSeedsOffEdges)
      : useEdge(moveSeedsOffEdges), iterations(iterationCount) {}

  // Splits a CV_8UC3 image into regions of about `superpixelSize` pixels. Returns their number n,
  // at least 1; `labels` becomes CV_32S with values 0 to n - 1. The higher the compactness (1 to
  // 80, else 40), the more position counts against colour.
  int getSlic(cv::Mat& labels, const cv::Mat& img, int superpixelSize, double compactness);

  // The same, into about `count` regions.
  int getSlicByCount(cv::Mat& labels, const cv::Mat& image, int count, double compactness);

 private:
  void getEdge(cv::Mat& edges) const;
  void getSeeds(const cv::Mat& edges, int step);
  void assignLabels(cv::Mat& labels, int step, double compactness);
  void claimPixels(int label, int reach, int step, double compactness, cv::Mat& distances,
                   cv::Mat& labels) const;
  void moveSeedsToMeans(const cv::Mat& labels);
  static int enforceConnectivity(cv::Mat& labels, int step);

  cv::Mat sL;
  cv::Mat sA;
  cv::Mat sB;
  tcv::Vector<SlicSeed> seeds;
  bool useEdge;
  int iterations;
};

// A copy of the image with the borders between superpixels drawn white, outlined in black.
cv::Mat getBoundary(const cv::Mat& image, const cv::Mat& labels);

// Each of the n labels' mean position (CV_32SC2) and colour (CV_8UC3), one row a label.
void superpixelMeans(const cv::Mat& image, const cv::Mat& labels, int n, cv::Mat& centres,
                     cv::Mat& colours);

// The image with every pixel in its label's colour.
cv::Mat getMeanImage(const cv::Mat& image, const cv::Mat& labels, int num_labels,
                     const cv::Mat& mean_pixels);

}  // namespace tolvane
