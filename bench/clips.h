// Annotated clips. A folder holds one subfolder a clip, with video.mp4 and groundtruth.txt, which
// has a line "x,y,w,h" for each frame (commas, tabs or spaces between the numbers).
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/videoio.hpp>

namespace tolvane::bench {

// Some annotated objects are smaller than the library accepts by default.
constexpr int kClipMinTargetSize = 12;

struct Clip {
  std::string name;
  std::filesystem::path video;
  std::vector<cv::Rect2d> truth;

  // The first `count` frames, in BGR.
  std::vector<cv::Mat> readFrames(size_t count) const {
    cv::VideoCapture capture(video.string());
    std::vector<cv::Mat> frames;
    for (cv::Mat frame; frames.size() < count && capture.read(frame); frame.release()) {
      frames.push_back(frame);
    }
    CV_Assert(frames.size() == count);
    return frames;
  }
};

// In the order of their names; none if there is no such folder.
inline std::vector<Clip> findClips(const std::filesystem::path& folder) {
  std::vector<Clip> clips;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
    Clip clip{entry.path().filename().string(), entry.path() / "video.mp4", {}};
    std::ifstream lines(entry.path() / "groundtruth.txt");
    size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::replace(line.begin(), line.end(), ',', ' ');
      std::istringstream numbers(line);
      cv::Rect2d box;
      std::string rest;
      if (!(numbers >> box.x >> box.y >> box.width >> box.height) || numbers >> rest) {
        std::fprintf(stderr, "%s: line %zu is not four numbers; the boxes end before it\n",
                     (entry.path() / "groundtruth.txt").c_str(), number);
        break;
      }
      clip.truth.push_back(box);
    }
    if (!clip.truth.empty()) clips.push_back(std::move(clip));
  }
  std::sort(clips.begin(), clips.end(), [](auto& a, auto& b) { return a.name < b.name; });
  return clips;
}

// The clips of the folder that is a program's one argument. None, after the usage line, when the
// arguments are not so or the folder holds no clip.
inline std::vector<Clip> clipsOfTheOneArgument(int argc, char** argv, const char* program) {
  std::vector<Clip> clips = argc == 2 ? findClips(argv[1]) : std::vector<Clip>();
  if (clips.empty()) std::fprintf(stderr, "usage: %s CLIPS_FOLDER\n", program);
  return clips;
}

}  // namespace tolvane::bench
