// A sample caller: tracks through a video, or through a clip that it draws itself, prints the boxes
// and writes a contact sheet. OpenCV only reads, draws and writes the pictures.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "first_frame.h"
#include "tolvane_object_tracking.h"

namespace {

using tolvane::demo::FirstFrame;
using tolvane::demo::isLost;
using tolvane::demo::kLeastSide;
using tolvane::demo::openTracker;
using tolvane::demo::Tracker;
using tolvane::demo::trackFirstFrame;

constexpr const char* kUsage =
    "usage: scripts/demo.sh [VIDEO TARGET...]\n"
    "  up to four targets, each a rectangle X,Y,WIDTH,HEIGHT or a point X,Y, in the first frame's "
    "pixels";

struct Clip {
  std::function<bool(int number, cv::Mat& frame)> read;  // false at the end
  int length = 0;                                        // may be only an estimate
  std::vector<TrackingRect> targets;
};

// A beach ball comes nearer, rolls behind a wall and comes out on the other side.
Clip drawnClip() {
  constexpr int kLength = 150;
  cv::Mat blotches(18, 32, CV_8UC3);
  cv::RNG(1).fill(blotches, cv::RNG::NORMAL, cv::Scalar(140, 165, 150), cv::Scalar::all(9));
  cv::Mat backdrop;
  cv::resize(blotches, backdrop, {640, 360}, 0, 0, cv::INTER_CUBIC);

  const auto draw = [backdrop](int t, cv::Mat& frame) {
    backdrop.copyTo(frame);
    const cv::Point2f centre(cv::Point2d(60 + 3.5 * t, 180 + 50 * std::sin(t / 14.0)));
    const int radius = 28 + std::min(t, 60) / 5;
    const cv::Scalar colours[] = {{40, 40, 220}, {30, 200, 240}, {200, 80, 30}};
    for (int i = 0; i < 6; ++i) {
      cv::ellipse(frame, centre, {radius, radius}, 15, 60 * i, 60 * i + 60, colours[i % 3],
                  cv::FILLED, cv::LINE_AA);
    }
    cv::rectangle(frame, {330, 0, 130, 360}, {95, 90, 88}, cv::FILLED);
    return t < kLength;
  };
  return {draw, kLength, {{32, 152, 88, 208}}};
}

// As the library takes it: a rectangle without width or height.
bool isPoint(const TrackingRect& target) {
  return target.right == target.left || target.bottom == target.top;
}

// The library takes a point on the frame's right or bottom edge too; the demo keeps to the pixels.
bool isInside(const TrackingRect& point, cv::Size frame) {
  return point.left >= 0 && point.left < frame.width && point.top >= 0 && point.top < frame.height;
}

TrackingRect parseTarget(const std::string& text) {
  int x = 0, y = 0, width = 0, height = 0;
  char rest = 0;
  const int fields = std::sscanf(text.c_str(), "%5d,%5d,%5d,%5d%c", &x, &y, &width, &height, &rest);
  const bool isPoint = fields == 2 && std::sscanf(text.c_str(), "%*5d,%*5d%c", &rest) < 1;
  if (fields != 4 && !isPoint) {
    throw std::runtime_error("'" + text + "' is not a target\n" + kUsage);
  }
  return {x, y, x + width, y + height};
}

// OpenCV only says that it could not open a video; the file system tells what was wrong with it.
std::string whyNotAVideo(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return "there is no file '" + path + "'";
  }
  if (std::filesystem::is_directory(status)) return "'" + path + "' is a folder, not a video";
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fclose(file);
  } else {
    return "cannot open '" + path + "': " + std::strerror(errno);
  }
  return "'" + path + "' is not a video that OpenCV can read";
}

Clip videoClip(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) {
    throw std::runtime_error(std::string("a video needs at least one target\n") + kUsage);
  }
  if (arguments.size() > 1 + QUIL_MAX_TARGETS) {
    throw std::runtime_error(
        cv::format("%zu targets are too many: four is the most\n", arguments.size() - 1) + kUsage);
  }
  Clip clip;
  std::transform(arguments.begin() + 1, arguments.end(), std::back_inserter(clip.targets),
                 parseTarget);
  const auto video = std::make_shared<cv::VideoCapture>(arguments[0], cv::CAP_FFMPEG);
  if (!video->isOpened()) throw std::runtime_error(whyNotAVideo(arguments[0]));
  clip.read = [video](int /*number*/, cv::Mat& frame) { return video->read(frame); };
  clip.length = std::max(static_cast<int>(video->get(cv::CAP_PROP_FRAME_COUNT)), 1);
  return clip;
}

// Twelve frames, evenly spaced, with their boxes.
class ContactSheet {
 public:
  ContactSheet(cv::Size frame, int length)
      : tile_(320, std::max(320 * frame.height / frame.width, 1)),
        length_(std::max(length, kColumns * kRows)),
        sheet_(cv::Mat::zeros(tile_.height * kRows, tile_.width * kColumns, CV_8UC3)) {}

  void offer(int number, const cv::Mat& frame, const std::vector<TrackingRect>& boxes) {
    if (tiles_ == kColumns * kRows || number < tiles_ * (length_ - 1) / (kColumns * kRows - 1)) {
      return;
    }
    cv::Mat tile =
        sheet_({{tiles_ % kColumns * tile_.width, tiles_ / kColumns * tile_.height}, tile_});
    ++tiles_;
    cv::resize(frame, tile, tile_, 0, 0, cv::INTER_AREA);
    const cv::Scalar colours[] = {{0, 255, 0}, {255, 0, 255}, {255, 255, 0}, {0, 160, 255}};
    const double scale = static_cast<double>(tile_.width) / frame.cols;
    std::string caption = std::to_string(number);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const cv::Rect2d box(cv::Point2d(boxes[i].left, boxes[i].top) * scale,
                           cv::Point2d(boxes[i].right, boxes[i].bottom) * scale);
      if (isLost(boxes[i])) caption += " lost";
      cv::rectangle(tile, box, colours[i], 2);
    }
    cv::putText(tile, caption, {8, 22}, cv::FONT_HERSHEY_SIMPLEX, 0.6, {255, 255, 255}, 2,
                cv::LINE_AA);
    cv::rectangle(tile, {{}, tile_}, {255, 255, 255});
  }

  const cv::Mat& picture() const { return sheet_; }

 private:
  static constexpr int kColumns = 4;
  static constexpr int kRows = 3;
  cv::Size tile_;
  int length_;
  cv::Mat sheet_;
  int tiles_ = 0;
};

// The reader of standard output, such as `head`, has closed it: the demo ends without a message.
// Under the default SIGPIPE the write has ended the process already; this is for a parent that
// ignores the signal.
struct ReaderGone {};

// One line a frame for scripts: the frame's number, counted from 0 as on the contact sheet, then
// each target's X,Y,WIDTH,HEIGHT or "lost", separated by single spaces. It is flushed at once, so
// that a pipe gets each frame as it is tracked.
void print(int number, const std::vector<TrackingRect>& boxes) {
  std::string line = std::to_string(number);
  for (const TrackingRect& box : boxes) {
    line += isLost(box) ? std::string(" lost")
                        : cv::format(" %d,%d,%d,%d", box.left, box.top, box.right - box.left,
                                     box.bottom - box.top);
  }
  line += '\n';
  if (std::fputs(line.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
    if (errno == EPIPE) throw ReaderGone();
    throw std::runtime_error(std::string("cannot write the boxes: ") + std::strerror(errno));
  }
}

void markTargets(QUIL_Handle tracker, const std::vector<TrackingRect>& targets, cv::Size frame) {
  for (size_t i = 0; i < targets.size(); ++i) {
    const TrackingRect& target = targets[i];
    const bool pointOutside = isPoint(target) && !isInside(target, frame);
    if (pointOutside ||
        QUIL_SetTrackingRegion2(nullptr, tracker, target, static_cast<int>(i)) != QUIL_OK) {
      throw std::runtime_error(
          isPoint(target)
              ? cv::format("point %zu must lie inside the %d x %d frame, and not at 0,0", i + 1,
                           frame.width, frame.height)
              : cv::format("target %zu must lie inside the %d x %d frame, with sides of at least "
                           "%d pixels and within four times each other",
                           i + 1, frame.width, frame.height, kLeastSide));
    }
  }
}

// Says once what became of each target that the first frame did not find. If none was learnt,
// there is nothing to track.
void reportFirstFrame(const std::vector<TrackingRect>& targets,
                      const std::vector<FirstFrame>& verdicts) {
  const bool anyLearnt = std::any_of(verdicts.begin(), verdicts.end(), [](FirstFrame verdict) {
    return verdict != FirstFrame::kNotLearnt;
  });
  if (!anyLearnt) {
    const bool anyPoint = std::any_of(targets.begin(), targets.end(), isPoint);
    throw std::runtime_error(
        std::string("could not learn any target in the first frame") +
        (anyPoint ? "; where a point found no object, try a rectangle around it" : ""));
  }
  for (size_t i = 0; i < verdicts.size(); ++i) {
    if (verdicts[i] == FirstFrame::kNotLearnt) {
      std::fprintf(stderr,
                   "demo: target %zu could not be learnt in the first frame%s; it stays lost\n",
                   i + 1, isPoint(targets[i]) ? " (the point found no object)" : "");
    } else if (verdicts[i] == FirstFrame::kLearntButLost) {
      std::fprintf(stderr,
                   "demo: target %zu was learnt, but the first frame gave it no box; it is looked "
                   "for in every later frame\n",
                   i + 1);
    }
  }
}

cv::Mat track(const Clip& clip) {
  cv::Mat picture;
  if (!clip.read(0, picture)) throw std::runtime_error("the video has no frames");
  const int count = static_cast<int>(clip.targets.size());

  const Tracker owner = openTracker(picture.cols, picture.rows, count);
  if (!owner) {
    throw std::runtime_error(
        cv::format("the video is %d x %d pixels; its sides must lie from 144 to 5600", picture.cols,
                   picture.rows));
  }
  QUIL_Handle tracker = owner.get();
  markTargets(tracker, clip.targets, picture.size());

  ContactSheet sheet(picture.size(), clip.length);
  std::vector<TrackingRect> boxes(count);
  int number = 0;
  do {
    const FrameBuffer frame = {QUIL_FORMAT_BGR,
                               picture.cols,
                               picture.rows,
                               {picture.data},
                               {static_cast<int32_t>(picture.step)}};
    if (number == 0) {
      reportFirstFrame(clip.targets, trackFirstFrame(tracker, frame, clip.targets, boxes));
    } else {
      QUIL_Tracking(nullptr, tracker, boxes.data(), &frame);
    }
    print(number, boxes);
    sheet.offer(number, picture, boxes);
  } while (clip.read(++number, picture));
  return sheet.picture();
}

}  // namespace

// demo SHEET.png [VIDEO TARGET...]
int main(int argc, char** argv) try {
  if (argc < 2) throw std::runtime_error(kUsage);
  const cv::Mat sheet = track(argc == 2 ? drawnClip() : videoClip({argv + 2, argv + argc}));
  if (!cv::imwrite(argv[1], sheet)) {
    throw std::runtime_error(std::string("cannot write ") + argv[1]);
  }
  std::fprintf(stderr, "Wrote %s\n", argv[1]);
  return 0;
} catch (const ReaderGone&) {
  return 1;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "demo: %s\n", failure.what());
  return 1;
}
