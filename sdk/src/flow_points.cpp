/*
 * Lays a grid over a region, scores its points as corners and returns the strongest. samplePoints
 * weights the scores towards the target's centre before the choice; sampleBackgroundPoints splits
 * the scene around the target into up to eight regions and shares out one number of grid points
 * among them. Both gather candidates through appendGrid and finish in takeStrongest, which
 * replaces the contents of the output list. Nothing is kept between calls.
 */
#include "flow_points.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

constexpr double kMargin = 2;  // from the edges of a region to its grid
constexpr double kMinGridStep = 3;

struct Corner {
  cv::Point position;
  float score;
};

bool canBeScored(const cv::Mat& patch, cv::Point point) {
  // The 3 x 3 pixels and their derivatives reach 2 pixels from the point, and patch.ptr does not
  // guard against reading outside. In a patch 96 wide x may be 2 to 92.
  return point.x >= 2 && point.x < patch.cols - 3 && point.y >= 2 && point.y < patch.rows - 3;
}

// The Harris response over 3 x 3 pixels, from Sobel derivatives divided by 4.
float cornerScore(const cv::Mat& patch, cv::Point point) {
  int xx = 0;
  int yy = 0;
  int xy = 0;
  for (int y = point.y - 1; y <= point.y + 1; ++y) {
    const uint8_t* above = patch.ptr(y - 1);
    const uint8_t* row = patch.ptr(y);
    const uint8_t* below = patch.ptr(y + 1);
    const auto smoothDown = [&](int x) { return above[x] + 2 * row[x] + below[x]; };
    const auto slopeDown = [&](int x) { return below[x] - above[x]; };
    for (int x = point.x - 1; x <= point.x + 1; ++x) {
      // After the shift a derivative is at most 255 in size, so nine squares sum to at most 585225
      // and fit an int.
      const int gx = (smoothDown(x + 1) - smoothDown(x - 1)) >> 2;
      const int gy = (slopeDown(x - 1) + 2 * slopeDown(x) + slopeDown(x + 1)) >> 2;
      xx += gx * gx;
      yy += gy * gy;
      xy += gx * gy;
    }
  }
  const double trace = xx + yy;
  const double determinant = static_cast<double>(xx) * yy - static_cast<double>(xy) * xy;
  return static_cast<float>(determinant - 0.04 * (trace * trace));
}

void appendGrid(const cv::Mat& patch, const cv::Rect2d& region, int gridSize,
                tcv::Vector<Corner>& corners) {
  const cv::Rect inner =
      tcv::roundEdges(tcv::clipRect(tcv::inflate(region, -kMargin, -kMargin), patch.size()));
  // A width of 40 with a gridSize of 8 gives a step of 5 and 8 columns. A width of 12 would give
  // 1.5, so the minimum of 3 applies and 4 columns remain.
  const double stepX = std::max(kMinGridStep, static_cast<double>(inner.width) / gridSize);
  const double stepY = std::max(kMinGridStep, static_cast<double>(inner.height) / gridSize);
  // The 0.1 keeps rounding errors in the summed steps from adding a row at the far edge.
  for (double y = inner.y; y < inner.br().y - 0.1; y += stepY) {
    for (double x = inner.x; x < inner.br().x - 0.1; x += stepX) {
      const cv::Point point = tcv::roundPoint({x, y});
      corners.push_back({point, canBeScored(patch, point) ? cornerScore(patch, point) : 0});
    }
  }
}

// Equal scores go in the order of the grid, so that the result is the same on every platform.
bool isStronger(const Corner& a, const Corner& b) {
  // The scores stand on opposite sides from the positions, so scores sort downwards but rows and
  // columns upwards.
  return std::tie(b.score, a.position.y, a.position.x) <
         std::tie(a.score, b.position.y, b.position.x);
}

void takeStrongest(const cv::Mat& patch, tcv::Vector<Corner>& corners, int maxPoints,
                   PointList& points) {
  const auto scored = std::count_if(corners.begin(), corners.end(), [&](const Corner& corner) {
    return canBeScored(patch, corner.position);
  });
  // Points too near the patch's edge lower the number taken: with 12 that can be scored and a
  // maxPoints of 20, 12 are returned.
  const auto end = corners.begin() + std::min<ptrdiff_t>(maxPoints, scored);
  // When all corners are taken there is nothing to choose, and they stay in grid order.
  if (end != corners.end()) std::partial_sort(corners.begin(), end, corners.end(), isStronger);

  points.clear();
  for (auto corner = corners.begin(); corner != end; ++corner) points.push_back(corner->position);
}

// 1.75 at the target's centre, 0 near its corners.
double centreWeight(cv::Point point, const cv::Rect2d& target) {
  const cv::Point2d centre = tcv::centreOf(target);
  const double x = 1.9 * (point.x - centre.x) / target.width;
  const double y = 1.9 * (point.y - centre.y) / target.height;
  // The middle of a side still weighs 1.75 - 0.95 * 0.95 = 0.8475. At a corner the sum would be
  // negative, which would turn the score's sign, so it stops at 0.
  return std::max(0.0, 1.75 - x * x - y * y);
}

}  // namespace

void samplePoints(const cv::Mat& patch, const cv::Rect2d& target, int gridSize, int maxPoints,
                  PointList& points) {
  tcv::Vector<Corner> corners;
  corners.reserve(static_cast<size_t>(gridSize) * gridSize);
  appendGrid(patch, target, gridSize, corners);
  for (Corner& corner : corners) {
    corner.score = static_cast<float>(corner.score * centreWeight(corner.position, target));
  }
  takeStrongest(patch, corners, maxPoints, points);
}

void sampleBackgroundPoints(const cv::Mat& patch, const cv::Rect2d& target, int maxPoints,
                            PointList& points) {
  constexpr double kBorder = 5;
  constexpr double kGridPoints = 160;
  const cv::Size sceneSize(std::max(tcv::truncToInt(patch.cols - 2 * kBorder), 0),
                           std::max(tcv::truncToInt(patch.rows - 2 * kBorder), 0));
  const cv::Point2d origin(kBorder, kBorder);
  const cv::Rect2d scene(origin, cv::Size2d(sceneSize));
  // clipRect clips against a size that starts at 0, so the target is moved into the scene's
  // coordinates and back.
  const cv::Rect2d hole = tcv::clipRect(target - origin, sceneSize) + origin;
  // The edges cut the scene into 3 x 3 cells with the target in the middle. Where the target
  // touches the scene's edge, the cells beyond have no area and are skipped.
  const double xs[] = {scene.x, hole.x, hole.br().x, scene.br().x};
  const double ys[] = {scene.y, hole.y, hole.br().y, scene.br().y};

  tcv::Vector<Corner> corners;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const cv::Rect2d region(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
      if ((i == 1 && j == 1) || region.area() <= 4) continue;
      // In a 96 x 96 patch the scene is 86 x 86. Around a centred 40 x 40 hole a corner cell of 23
      // x 23 gets 160 * 529 / 5796 = 14.6 points, so a grid of 4 a side. The divisor cannot be 0
      // here, since this cell lies outside the hole and has an area above 4.
      const double share = kGridPoints * region.area() / (scene.area() - hole.area());
      if (share >= 3) appendGrid(patch, region, tcv::roundToInt(std::sqrt(share)), corners);
    }
  }
  takeStrongest(patch, corners, maxPoints, points);
}

}  // namespace tolvane
