#include "otutils.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

// Tells whether a row or column of an image, or of the image behind an integral, is strong or weak.
class LineJudge {
 public:
  LineJudge(const cv::Mat& image, int low, int high)
      : image_(image), isIntegral_(image.depth() == CV_32S), low_(low), high_(high) {}

  cv::Size size() const { return isIntegral_ ? integralImageSize(image_) : image_.size(); }

  // 1 for strong, -1 for weak, else 0. Beyond the image all is dark.
  int operator()(const cv::Rect& line) const {
    const int64_t length = line.area();
    const int64_t total = sum(tcv::clipRect(line, size()));
    return total > high_ * length ? 1 : total < low_ * length ? -1 : 0;
  }

 private:
  int sum(const cv::Rect& line) const {
    if (isIntegral_) return integralSum(image_, line);
    int total = 0;
    for (int y = line.y; y < line.y + line.height; ++y) {
      const uint8_t* pixels = image_.ptr(y) + line.x;
      for (int x = 0; x < line.width; ++x) total += pixels[x];
    }
    return total;
  }

  const cv::Mat& image_;
  bool isIntegral_;
  int low_;
  int high_;
};

// Two opposite edges of the box. Each has a direction: 1 once it grows, -1 once it shrinks.
struct Span {
  int begin;
  int end;
  int limit;
  int beginDirection = 0;
  int endDirection = 0;

  int length() const { return end - begin; }

  // Returns whether an edge moved. An undecided edge is judged again only if its line has changed.
  template <typename Judge>
  bool step(bool linesChanged, Judge judgeLine) {
    const auto growth = [&](int& direction, int line) {
      if (direction == 0 && !linesChanged) return 0;
      const int verdict = judgeLine(line);
      if (direction == 0) direction = verdict;
      return verdict == direction ? direction : 0;
    };
    const int atBegin =
        begin >= 1 && begin < end ? growth(beginDirection, begin - beginDirection) : 0;
    begin -= atBegin;
    const int atEnd = end < limit && begin < end ? growth(endDirection, end + endDirection - 1) : 0;
    end += atEnd;
    return atBegin != 0 || atEnd != 0;
  }
};

}  // namespace

bool refineBoxByEdges(const cv::Mat& image, cv::Rect& box, int low, int high, int maxIterations) {
  const LineJudge judge(image, low, high);
  box = tcv::clipRect(box, judge.size());
  Span across{box.x, box.br().x, judge.size().width};
  Span down{box.y, box.br().y, judge.size().height};
  const auto judgeColumn = [&](int x) { return judge({x, down.begin, 1, down.length()}); };
  const auto judgeRow = [&](int y) { return judge({across.begin, y, across.length(), 1}); };

  bool movedDown = true;
  for (int i = 0; i < maxIterations; ++i) {
    const bool movedAcross = across.step(movedDown, judgeColumn);
    movedDown = down.step(movedAcross, judgeRow);
    if (!movedAcross && !movedDown) break;
  }
  box = {across.begin, down.begin, across.length(), down.length()};
  return tcv::hasArea(box);
}

}  // namespace tolvane
