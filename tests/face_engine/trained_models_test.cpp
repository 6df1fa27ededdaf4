// The shipped weights, on a drawn face. tools/face_training/make_fixture.py writes the fixtures.
#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builtin_models.h"
#include "face_engine.h"
#include "net/net_model.h"

namespace face_engine {
namespace {

// Sides in pixels of the stored picture and of the image that the detection test searches.
constexpr int kPictureSide = 64;
constexpr int kCropSide = 128;

using Pixel = std::array<uint8_t, 3>;  // red, green, blue
using Picture = std::vector<Pixel>;

// The stored picture with each pixel repeated to fill a square of that side.
Picture drawnFace(int side) {
  Picture stored(kPictureSide * kPictureSide);
  const auto bytes = static_cast<std::streamsize>(stored.size() * sizeof(Pixel));
  // Reading back from the end skips the header, however long it is.
  std::ifstream file(FACE_FIXTURES_DIR "/drawn_face.ppm", std::ios::binary);
  EXPECT_TRUE(
      file.seekg(-bytes, std::ios::end).read(reinterpret_cast<char*>(stored.data()), bytes));
  // The side must be a multiple of 64, and at least 64, or this would be zero and the divisions
  // below would fail.
  const int zoom = side / kPictureSide;
  Picture picture;
  for (int y = 0; y < side; ++y) {
    // Dividing before multiplying picks whole stored rows: with a zoom of 2, x = 5 and y = 3 read
    // stored[1 * 64 + 2].
    for (int x = 0; x < side; ++x) picture.push_back(stored[y / zoom * kPictureSide + x / zoom]);
  }
  return picture;
}

Picture turnCounterClockwise(const Picture& crop) {
  Picture result;
  for (int y = 0; y < kCropSide; ++y) {
    // Takes row x, column 127 - y, so the first pixel written is the old top right corner,
    // crop[127].
    for (int x = 0; x < kCropSide; ++x) result.push_back(crop[(x + 1) * kCropSide - 1 - y]);
  }
  return result;
}

class TrainedModel : public testing::TestWithParam<int> {};

TEST_P(TrainedModel, ComputesWhatTheTrainerComputes) {
  const int index = GetParam();
  const int channels = index == KVD_MODEL_GRAY_128 ? 1 : 3;
  const int side = index == KVD_MODEL_COLOUR_256 ? 256 : 128;
  const Picture picture = drawnFace(side);
  std::vector<float> input;
  for (int plane = 0; plane < channels; ++plane) {
    // Planes go in blue first with raw values from 0 to 255. A single-channel network gets the
    // blue values alone.
    for (const Pixel& pixel : picture) input.push_back(pixel[2 - plane]);
  }

  const BuiltinModel model = builtinModel(index);
  NetModel* net = nullptr;
  ASSERT_EQ(buildNet(nullptr, &net, model.header, model.weights, channels, side, side), KVD_OK);
  // Frees the network even when an ASSERT below leaves the test early.
  const std::shared_ptr<NetModel> owner(net, [](NetModel* built) { freeNet(nullptr, built); });
  ASSERT_EQ(runNet(nullptr, net, input.data(), channels, side, side, false), KVD_OK);

  int compared = 0;
  std::ifstream expectations(FACE_FIXTURES_DIR "/trainer_outputs.txt");
  for (std::string line; std::getline(expectations, line);) {
    std::istringstream fields(line);
    int network = 0, number = 0, count = 0, step = 0;
    // A line holds network, blob number, element count and step, then the expected values. Lines
    // for other networks, or without these four numbers, are passed over.
    if (!(fields >> network >> number >> count >> step) || network != index) continue;
    const NetBlob* blob = netBlob(net, number);
    ASSERT_NE(blob, nullptr) << "blob " << number;
    ASSERT_EQ(blobCount(blob), count) << "blob " << number;
    float expected = 0;
    // The values are samples: with a step of 10 they stand for elements 0, 10, 20 and so on.
    // Extraction fails at the end of the line, which ends the loop.
    for (int i = 0; fields >> expected; i += step, ++compared) {
      EXPECT_NEAR(blobData(blob)[i], expected, 1e-4) << "blob " << number << ", value " << i;
    }
  }
  // Without this, a missing or empty fixture would compare nothing and pass.
  EXPECT_GT(compared, 50);
}

// Unlike the comparison above, this cannot be made to pass by recording the fixture again.
TEST_P(TrainedModel, FindsOnlyTheFaceInEveryOrientation) {
  FaceEngine* engine = nullptr;
  ASSERT_EQ(KVD_InitialFaceEngine(nullptr, &engine, 0, GetParam(), 4), KVD_OK);
  const std::shared_ptr<FaceEngine> owner(
      engine, [](FaceEngine* created) { KVD_UninitialFaceEngine(nullptr, created); });

  // From one to the next, a quarter turn counter-clockwise.
  const struct {
    // Each turn takes a centre (x, y) to (y, 128 - x), as from (64, 68) to (68, 64). The
    // orientation codes follow the turns, hence 4 before 3.
    int orientation, centreX, centreY;
  } turns[] = {{1, 64, 68}, {2, 68, 64}, {4, 64, 60}, {3, 60, 64}};
  constexpr int kFaceHeight = 84;
  Picture crop = drawnFace(kCropSide);
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.orientation);
    // Points into crop, so the picture may only be replaced once the detection is done.
    const FaceImage image = {
        KVD_FORMAT_RGB, kCropSide, kCropSide, {crop[0].data()}, {kCropSide * 3}};
    FaceResult* result = nullptr;
    ASSERT_EQ(KVD_StillImageFaceDetection(nullptr, engine, KVD_MODE_ALL_ORIENTATIONS, &image,
                                          &result, nullptr, nullptr),
              KVD_OK);
    // Must stop the test here, because the lines below read the first entry.
    ASSERT_EQ(result->count, 1);
    const FaceRect& rect = result->rects[0];
    EXPECT_EQ(result->orientations[0], turn.orientation);
    EXPECT_GT(result->scores[0], 0.8f);
    EXPECT_NEAR((rect.left + rect.right) / 2, turn.centreX, 6);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, turn.centreY, 6);
    EXPECT_NEAR(rect.bottom - rect.top, kFaceHeight, 14);
    // The next entry of turns expects exactly one more turn, so the order of the table matters.
    crop = turnCounterClockwise(crop);
  }
}

// The range excludes its end, so the indices run from 0 to kBuiltinModelCount - 1.
INSTANTIATE_TEST_SUITE_P(Networks, TrainedModel, testing::Range(0, kBuiltinModelCount));

}  // namespace
}  // namespace face_engine
