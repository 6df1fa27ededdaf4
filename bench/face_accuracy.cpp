// Measures the three built-in face networks on the validation split of a data folder, through the
// engine's interface and at its default threshold. face_engine/models/README.md describes the
// folder and records the results. Exits with 1 when a target is missed, and 2 on an error.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "face_engine.h"
#include "tcv/core/geometry.h"

namespace {

namespace fs = std::filesystem;

// The photos of the split are read once, and a crop is cut around each face that is large enough;
// both then go through four measurements for each network. Each measurement opens its own Detector
// and counts in Share objects. Three of them match the detected faces to labels by overlap, while
// the other counts detections in face-free photos. Report prints the shares and remembers a missed
// target across all networks, which sets the exit code. Failures in reading or in the engine are
// thrown and end in main's handler.
constexpr int kCropSide = 128;
constexpr int kFacesPerCrop = 4;  // as many as the tracker asks for
constexpr int kFacesPerImage = 200;
// Compared with the shorter side of the label, in pixels of the photo.
constexpr double kSmallestCroppedFace = 32;
constexpr double kMinOverlap = 0.4;
constexpr double kMinOrientationPercent = 90;

struct Network {
  uint32_t selector;
  // Sets the smallest face that counts in whole images: with 5, its longer side must be at least a
  // fifth of the photo's longer side.
  int minSizeDivisor;
  double minFoundPercent;
  double maxFalseAlarmPercent;
};
constexpr Network kNetworks[] = {{KVD_MODEL_GRAY_128, 5, 95, 2},
                                 {KVD_MODEL_COLOUR_128, 10, 90, 5},
                                 {KVD_MODEL_COLOUR_256, 20, 90, 5}};

// The orientation code of a face after 0, 1, 2 and 3 quarter turns counter-clockwise.
constexpr std::array<int, 4> kOrientationAfterTurns = {1, 2, 4, 3};

struct Photo {
  cv::Mat pixels;
  std::vector<cv::Rect2d> faces;
  std::vector<cv::Rect2d> ignored;  // uncertain faces: neither finding nor missing them counts
  bool faceFree;
};

struct Crop {
  cv::Mat pixels;
  // In pixels of the crop, not of the photo.
  cv::Rect2d face;
};

struct Face {
  cv::Rect2d rect;
  int orientation;
};

struct Share {
  void add(bool hit) {
    hits += hit;
    ++total;
  }
  double percent() const { return total == 0 ? 0 : 100.0 * hits / total; }

  int hits = 0;
  int total = 0;
};

using Files = std::map<std::string, std::vector<char>>;

// Adds the archive's entries to files, so several archives merge into one map and a repeated name
// keeps the later bytes. Each entry is a 512-byte header, then the contents, padded to a full
// block. A header that starts with a zero byte, or the end of the file, stops the loop.
void readTar(const fs::path& path, Files& files) {
  constexpr int kBlock = 512;
  constexpr int kNameLength = 100;
  constexpr int kSizeOffset = 124;
  constexpr int kSizeLength = 12;
  std::ifstream archive(path, std::ios::binary);
  std::string header(kBlock, '\0');
  while (archive.read(header.data(), kBlock) && header[0] != '\0') {
    // The size is octal text: 00000001750 means 1000 bytes.
    const long size = std::stol(header.substr(kSizeOffset, kSizeLength), nullptr, 8);
    // Going through c_str() ends the name at its first zero byte; otherwise the padding of the
    // field would be part of the key and no label would find it.
    std::vector<char>& bytes = files[header.substr(0, kNameLength).c_str()];
    bytes.resize(size);
    if (!archive.read(bytes.data(), size)) throw std::runtime_error(path.string() + " is cut off");
    // After 1000 bytes, 24 are skipped to reach the next block. The outer remainder matters for a
    // size such as 1024, where a whole header would be skipped without it.
    archive.ignore((kBlock - size % kBlock) % kBlock);
  }
}

std::vector<cv::Rect2d> parseBoxes(const std::string& text) {
  std::vector<cv::Rect2d> boxes;
  std::istringstream stream(text);
  cv::Rect2d box;
  char separator = 0;
  while (stream >> box.x >> separator >> box.y >> separator >> box.width >> separator >>
         box.height) {
    boxes.push_back(box);
    // Takes the character between two boxes. After the last box this read fails, which also ends
    // the loop; empty text gives no boxes.
    stream >> separator;
  }
  return boxes;
}

std::vector<Photo> readValidationSplit(const fs::path& folder) {
  Files files;
  for (const fs::path& path : fs::directory_iterator(folder)) {
    if (path.extension() == ".tar" && path.stem().string().rfind("val-", 0) == 0) {
      readTar(path, files);
    }
  }
  std::vector<Photo> photos;
  std::ifstream labels(folder / "val.tsv");
  for (std::string line; std::getline(labels, line);) {
    std::istringstream fields(line);
    std::string name, width, height, faces, ignored;
    // The width and height are read only to step over them. A line that ends early leaves its last
    // fields empty, which for faces and ignored means no boxes.
    for (std::string* field : {&name, &width, &height, &faces, &ignored}) {
      std::getline(fields, *field, '\t');
    }
    // A name that no archive holds gets an empty entry here, and so ends in the same error as an
    // image that cannot be decoded.
    const std::vector<char>& bytes = files[name];
    const cv::Mat pixels = bytes.empty() ? cv::Mat() : cv::imdecode(bytes, cv::IMREAD_COLOR);
    if (pixels.empty()) throw std::runtime_error("cannot read the image " + name);
    photos.push_back(
        {pixels, parseBoxes(faces), parseBoxes(ignored), name.find("_neg/") != std::string::npos});
  }
  if (photos.empty()) throw std::runtime_error("no labels in " + (folder / "val.tsv").string());
  return photos;
}

// The sampling of tcv::resizeToBGRNN, whose private OpenCV cannot share a program with the one that
// decodes the images.
cv::Mat sampleNearest(const cv::Mat& image, const cv::Rect2d& region) {
  const auto source = [](int index, double start, double length, int limit) {
    // Takes the pixel under the centre of each crop pixel: for a region of 256 pixels from 0,
    // index 0 reads pixel 1 and index 127 reads pixel 255. The limit keeps rounding at the far
    // edge inside the image.
    return std::min(static_cast<int>(start + (index + 0.5) * length / kCropSide), limit - 1);
  };
  cv::Mat_<cv::Vec3b> crop(kCropSide, kCropSide);
  for (int y = 0; y < kCropSide; ++y) {
    for (int x = 0; x < kCropSide; ++x) {
      crop(y, x) = image.at<cv::Vec3b>(source(y, region.y, region.height, image.rows),
                                       source(x, region.x, region.width, image.cols));
    }
  }
  return crop;
}

// What the tracker's face check would cut around a target that lies exactly on each face.
std::vector<Crop> cropFaces(const std::vector<Photo>& photos) {
  std::vector<Crop> crops;
  for (const Photo& photo : photos) {
    for (const cv::Rect2d& face : photo.faces) {
      const double side = std::min(face.width, face.height);
      if (side < kSmallestCroppedFace) continue;
      const cv::Rect2d region =
          tcv::clipRect(tcv::inflate(face, side / 2, side / 2), photo.pixels.size());
      // The region need not be square but the crop is, so each axis has its own scale: a region of
      // 64 x 80 gives 2 and 1.6. The label must be stretched in the same way to stay on the face.
      const double scaleX = kCropSide / region.width;
      const double scaleY = kCropSide / region.height;
      crops.push_back({sampleNearest(photo.pixels, region),
                       {(face.x - region.x) * scaleX, (face.y - region.y) * scaleY,
                        face.width * scaleX, face.height * scaleY}});
    }
  }
  return crops;
}

Crop turnCounterClockwise(const Crop& crop) {
  const cv::Rect2d& face = crop.face;
  // The right edge becomes the top one, and width and height swap: a face at (10, 20) of 30 x 40
  // moves to (20, 88) and measures 40 x 30.
  Crop turned{{}, {face.y, kCropSide - face.x - face.width, face.height, face.width}};
  cv::rotate(crop.pixels, turned.pixels, cv::ROTATE_90_COUNTERCLOCKWISE);
  return turned;
}

// Owns one engine, opened for one network and a largest number of faces and released by the
// destructor, which is why it cannot be copied. Any engine result other than KVD_OK becomes an
// exception.
class Detector {
 public:
  Detector(const Network& network, int maxFaces) {
    check(KVD_InitialFaceEngine(nullptr, &engine_, 0, network.selector, maxFaces));
  }
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;
  ~Detector() { KVD_UninitialFaceEngine(nullptr, engine_); }

  std::vector<Face> detect(const cv::Mat& bgr, uint32_t mode) {
    // This only points at the pixels of bgr, which must stay alive during the call; the row step
    // goes along as the pitch.
    const FaceImage image = {
        KVD_FORMAT_BGR, bgr.cols, bgr.rows, {bgr.data}, {static_cast<int32_t>(bgr.step)}};
    FaceResult* result = nullptr;
    check(KVD_StillImageFaceDetection(nullptr, engine_, mode, &image, &result, nullptr, nullptr));
    std::vector<Face> faces;
    for (int i = 0; i < result->count; ++i) {
      const FaceRect& rect = result->rects[i];
      faces.push_back({{cv::Point2d(rect.left, rect.top), cv::Point2d(rect.right, rect.bottom)},
                       result->orientations[i]});
    }
    return faces;
  }

 private:
  static void check(FaceEngineResult result) {
    if (result != KVD_OK) throw std::runtime_error("face engine error " + std::to_string(result));
  }

  FaceEngine* engine_ = nullptr;
};

// The face that fits the label best, or the end when none fits well enough.
std::vector<Face>::const_iterator findMatch(const std::vector<Face>& faces,
                                            const cv::Rect2d& label) {
  const auto overlap = [&](const Face& face) {
    return tcv::intersectionOverUnion(face.rect, label);
  };
  const auto best = std::max_element(faces.begin(), faces.end(), [&](const Face& a, const Face& b) {
    return overlap(a) < overlap(b);
  });
  // With no faces, max_element returns the end, so that test must come before best is read. The
  // iterator points into the caller's list and is valid only while that list is unchanged.
  return best != faces.end() && overlap(*best) >= kMinOverlap ? best : faces.end();
}

class Report {
 public:
  void show(const std::string& what, const Share& share, const std::string& remark = "") {
    std::printf("  %-46s %5.1f %% (%4d of %4d)%s\n", what.c_str(), share.percent(), share.hits,
                share.total, remark.c_str());
  }
  void atLeast(const std::string& what, const Share& share, double percent) {
    judge(what, share, cv::format("at least %.0f %%", percent), share.percent() >= percent);
  }
  void atMost(const std::string& what, const Share& share, double percent) {
    judge(what, share, cv::format("at most %.0f %%", percent), share.percent() <= percent);
  }
  bool allTargetsMet() const { return allTargetsMet_; }

 private:
  void judge(const std::string& what, const Share& share, const std::string& target, bool met) {
    // An empty share has 0 percent, which would pass any upper bound, so a share that counted
    // nothing misses its target.
    met = met && share.total > 0;
    show(what, share, "  " + target + (met ? ": met" : ": MISSED"));
    allTargetsMet_ = allTargetsMet_ && met;
  }

  bool allTargetsMet_ = true;
};

void measureUprightCrops(const Network& network, const std::vector<Crop>& crops, Report& report) {
  Detector detector(network, kFacesPerCrop);
  Share found;
  for (const Crop& crop : crops) {
    const std::vector<Face> faces = detector.detect(crop.pixels, KVD_MODE_UPRIGHT);
    found.add(findMatch(faces, crop.face) != faces.end());
  }
  report.atLeast("crops: found as upright", found, network.minFoundPercent);
}

void measureFalseAlarms(const Network& network, const std::vector<Photo>& photos, Report& report) {
  Detector detector(network, kFacesPerCrop);
  Share any, upright, unscaled;
  for (const Photo& photo : photos) {
    if (!photo.faceFree) continue;
    // The whole photo is squeezed into the square, whatever its shape.
    const cv::Mat crop = sampleNearest(photo.pixels, cv::Rect({}, photo.pixels.size()));
    any.add(!detector.detect(crop, KVD_MODE_ALL_ORIENTATIONS).empty());
    upright.add(!detector.detect(crop, KVD_MODE_UPRIGHT).empty());
    unscaled.add(!detector.detect(photo.pixels, KVD_MODE_ALL_ORIENTATIONS).empty());
  }
  // Only this share has a target; the two after it are printed for information.
  report.atMost("face-free at 128 x 128: any face", any, network.maxFalseAlarmPercent);
  report.show("face-free at 128 x 128: an upright face", upright);
  report.show("face-free at their own size: any face", unscaled);
}

// The crops are taken by value because each round turns them further, and the caller's upright
// ones are needed again for the next network.
void measureTurnedCrops(const Network& network, std::vector<Crop> crops, Report& report) {
  Detector detector(network, kFacesPerCrop);
  for (int turns = 1; turns < 4; ++turns) {
    Share found, oriented;
    for (Crop& crop : crops) {
      // The turns add up, so in round n the crop stands at n quarter turns, which matches the
      // index into kOrientationAfterTurns.
      crop = turnCounterClockwise(crop);
      const std::vector<Face> faces = detector.detect(crop.pixels, KVD_MODE_ALL_ORIENTATIONS);
      const auto match = findMatch(faces, crop.face);
      found.add(match != faces.end());
      // Judged only for crops whose face was found, so a miss lowers the first share but not this
      // one.
      if (match != faces.end()) oriented.add(match->orientation == kOrientationAfterTurns[turns]);
    }
    const std::string what = cv::format("crops turned by %d: ", 90 * turns);
    report.show(what + "found", found);
    report.atLeast(what + "right orientation", oriented, kMinOrientationPercent);
  }
}

// A face that is too small for the network to report is treated like an uncertain one.
void measureWholeImages(const Network& network, const std::vector<Photo>& photos, Report& report) {
  Detector detector(network, kFacesPerImage);
  Share recall, precision;
  for (const Photo& photo : photos) {
    std::vector<Face> unmatched = detector.detect(photo.pixels, KVD_MODE_ALL_ORIENTATIONS);
    const auto take = [&](const cv::Rect2d& label) {
      const auto match = findMatch(unmatched, label);
      if (match == unmatched.end()) return false;
      // A detection can serve one label only. A second detection of the same face stays in the
      // list and counts against precision unless an ignored label takes it.
      unmatched.erase(match);
      return true;
    };
    std::vector<cv::Rect2d> ignored = photo.ignored;
    for (const cv::Rect2d& face : photo.faces) {
      // With a divisor of 5 and a photo whose longer side is 1000, a face of 199 is ignored and
      // one of 200 counts.
      if (std::max(face.width, face.height) * network.minSizeDivisor <
          std::max(photo.pixels.cols, photo.pixels.rows)) {
        ignored.push_back(face);
        continue;
      }
      const bool found = take(face);
      recall.add(found);
      if (found) precision.add(true);
    }
    // Runs after the counted faces, so that an ignored label cannot take a detection that one of
    // them needs.
    for (const cv::Rect2d& label : ignored) take(label);
    // What no label took is a false alarm and raises the total without a hit: 8 faces found and 2
    // detections left over make 80 %.
    precision.total += static_cast<int>(unmatched.size());
  }
  report.show(cv::format("whole images: recall of faces from 1/%d up", network.minSizeDivisor),
              recall);
  report.show("whole images: precision", precision);
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder with val.tsv and val-*.tar>\n", argv[0]);
    return 2;
  }
  const std::vector<Photo> photos = readValidationSplit(argv[1]);
  const std::vector<Crop> crops = cropFaces(photos);
  Report report;
  for (const Network& network : kNetworks) {
    std::printf("network %u\n", network.selector);
    measureUprightCrops(network, crops, report);
    measureFalseAlarms(network, photos, report);
    measureTurnedCrops(network, crops, report);
    measureWholeImages(network, photos, report);
  }
  return report.allTargetsMet() ? 0 : 1;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 2;
}
