/*
 * Checks the colour name table, the planes looked up from it and the histogram model built on
 * colour levels, with tiny images whose results can be worked out by hand. Packed colours go
 * through one lookup helper, and a second helper turns the ten projected values back into a colour
 * term, so the table can be judged both by exact cells and by plain words. The later tests share a
 * picture of a red box on green, in which target and context have no colour in common. The model
 * test depends on its order: refusals while untrained come first, then training, then gradual
 * relearning.
 */
#include "tracker/colorfeat.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tracker/color_hist_model.h"

namespace tolvane {
namespace {

using testing::ElementsAre;

const cv::Rect kBox(8, 6, 12, 9);

cv::Mat redBoxOnGreen() {
  cv::Mat image(24, 32, CV_8UC3, cv::Scalar(0, 255, 0));
  image(kBox) = cv::Scalar(0, 0, 255);
  return image;
}

// Takes a colour packed as 0xRRGGBB and passes its bytes to the lookup as blue, green, red, the
// order of OpenCV's pixels. The red byte is shifted but not masked, so nothing may be set above
// bit 23.
std::vector<int> namesOf(int rgb) {
  const int16_t* names = colorNamesOf(rgb & 255, rgb >> 8 & 255, rgb >> 16);
  return {names, names + kColorNameCount};
}

// Undoes the projection: each term's share, but for a constant.
std::string termOf(int rgb) {
  // The lost constant is common to all eleven terms, so it cannot change which is largest. For
  // 0x00ff00, second is 125 + 34 = 160, and green gets 160 + 250 + 500 = 909, while the other
  // terms come to about -91.
  const std::vector<int> v = namesOf(rgb);
  const double first = 0.354 * v[8] + 0.185 * v[9], second = -0.354 * v[8] + 0.185 * v[9];
  const double third = -0.492 * v[9];
  const std::map<double, std::string> shares = {{first + 0.5 * v[6] + 0.707 * v[0], "black"},
                                                {first + 0.5 * v[6] - 0.707 * v[0], "blue"},
                                                {first - 0.5 * v[6] + 0.707 * v[1], "brown"},
                                                {first - 0.5 * v[6] - 0.707 * v[1], "gray"},
                                                {second + 0.5 * v[7] + 0.707 * v[2], "green"},
                                                {second + 0.5 * v[7] - 0.707 * v[2], "orange"},
                                                {second - 0.5 * v[7] + 0.707 * v[3], "pink"},
                                                {second - 0.5 * v[7] - 0.707 * v[3], "purple"},
                                                {third + 0.408 * v[5] + 0.707 * v[4], "red"},
                                                {third + 0.408 * v[5] - 0.707 * v[4], "white"},
                                                {third - 0.816 * v[5], "yellow"}};
  // The map is sorted by share, so its last entry is the term with the largest one.
  return shares.rbegin()->second;
}

TEST(ColorNameTable, HasItsFixedCellsAndRange) {
  EXPECT_THAT(namesOf(0x000000), ElementsAre(473, 24, 38, -31, 2, -2, 314, 3, 258, 171));
  EXPECT_THAT(namesOf(0x808080), ElementsAre(35, -290, 19, -8, -138, 81, -182, -14, 217, 47));
  EXPECT_THAT(namesOf(0xffffff), ElementsAre(9, -16, 5, 12, -542, 315, 0, -20, 0, -347));
  EXPECT_THAT(namesOf(0xff0000), ElementsAre(0, 0, -283, 0, 423, 244, 0, 200, -142, -221));
  // A colour that is green and nothing else shows the bare projection weights in thousandths:
  // 0.707, 0.5, -0.354 and 0.185.
  EXPECT_THAT(namesOf(0x00ff00), ElementsAre(0, 0, 707, 0, 0, 0, 0, 500, -354, 185));
  EXPECT_THAT(namesOf(0x0000ff), ElementsAre(-686, 0, 0, -21, 0, 0, 485, -15, 332, 185));
  EXPECT_THAT(namesOf(0xffff00), ElementsAre(0, 0, 1, 0, 0, -814, 0, 1, -1, -490));
  for (const auto& cell : kColorNameTable) {
    // Both limits are reached by cells checked above: -814 by 0xffff00 and 707 by 0x00ff00.
    EXPECT_GE(*std::min_element(cell, cell + kColorNameCount), -814);
    EXPECT_LE(*std::max_element(cell, cell + kColorNameCount), 707);
  }
}

TEST(ColorNameTable, NamesEverydayColoursAsAPersonWould) {
  const std::map<std::string, std::vector<int>> everyday = {
      {"black", {0x151515, 0x2a2a2e}},
      {"blue", {0x000080, 0x87ceeb, 0x1560bd}},
      {"brown", {0x8b4513, 0x6f4e37, 0xa0764b}},
      {"gray", {0x606060, 0xa9a9a9, 0x708090}},
      {"green", {0x228b22, 0x6b8e23, 0x98fb98}},
      {"orange", {0xff8c00, 0xed7621}},
      {"pink", {0xffc0cb, 0xff69b4}},
      {"purple", {0x800080, 0x9370db, 0x4b0082}},
      {"red", {0xb22222, 0xdc143c, 0x8b0000}},
      {"white", {0xe8e8e8, 0xfffff0}},
      {"yellow", {0xffd700, 0xfff44f}}};
  for (const auto& [term, colours] : everyday) {
    for (const int rgb : colours) EXPECT_EQ(termOf(rgb), term) << std::hex << rgb;
  }
}

TEST(ColorNames, PlanesFollowTheChosenChannels) {
  // The gray of 19 gives the same values as the table's cell for black, so nearby colours share a
  // cell.
  const cv::Mat image = (cv::Mat_<cv::Vec3b>(2, 1) << cv::Vec3b(0, 255, 0), cv::Vec3b(19, 19, 19));
  const int channels[] = {7, 2};
  cv::Mat_<float> planes;
  im2cn(planes, image, channels, 2);
  // Planes are stacked downwards in the order asked for, each as tall as the image: channel 7 for
  // both pixels, then channel 2. The table's thousandths become fractions, so 500 reads 0.5.
  EXPECT_LT(cv::norm(planes, cv::Vec4f(0.5f, 0.003f, 0.707f, 0.038f)), 1e-6);
  // Without a channel list all ten planes are written, 2 rows each. Row 19 is then channel 9 of
  // the second pixel, 171 / 1000.
  im2cn(planes, image, nullptr, 0);
  ASSERT_EQ(planes.rows, 20);
  EXPECT_FLOAT_EQ(planes(19), 0.171f);
}

TEST(ColorNames, FindWhatSetsABoxApart) {
  const cv::Mat image = redBoxOnGreen();
  int best[2];
  findBestCN(image, kBox, best, 2);
  // From green to red, channel 4 gains 0.423 and channel 5 gains 0.244, just ahead of channel 8
  // with 0.212. Channel 2 changes most but falls, so it is not chosen.
  EXPECT_THAT(best, ElementsAre(4, 5));
  EXPECT_TRUE(findColor(image, kBox, 4));
  EXPECT_FALSE(findColor(image, kBox, 5));  // above 0.2 everywhere, but its mean is too low
  EXPECT_TRUE(findColor(image, {0, 0, 2, 1}, 2));
  // The colour is the same as in the line above; only the area, one pixel instead of two, makes it
  // fail.
  EXPECT_FALSE(findColor(image, {0, 0, 1, 1}, 2));
}

TEST(ColorHist, CountsMaskedPixelsByLevel) {
  // The values sit on the edges of the five levels: 52 is still level 0 and 53 is level 1, while
  // 208 is level 3 and 209 is level 4.
  const cv::Mat image = (cv::Mat_<cv::Vec3b>(1, 3) << cv::Vec3b(52, 53, 209),
                         cv::Vec3b(208, 156, 104), cv::Vec3b(0, 0, 0));
  const ColorHist hist = im2hist(image, (cv::Mat_<uint8_t>(1, 3) << 1, 255, 0));
  // Blue has the largest stride and red the smallest. Two pixels are counted, whether their mask
  // is 1 or 255, so each weighs a half.
  EXPECT_EQ(hist[0 * 25 + 1 * 5 + 4], 0.5);
  EXPECT_EQ(hist[3 * 25 + 2 * 5 + 1], 0.5);

  ColorHist smoothed = hist;
  smoothHistByCN(smoothed);
  EXPECT_NEAR(cv::norm(smoothed, cv::NORM_L1), 1, 1e-6);
  // Bin 4 held no pixel; its weight has come from other bins, while the total stays 1.
  EXPECT_GT(smoothed[4], 0);

  ColorHist none = im2hist(image, cv::Mat::zeros(1, 3, CV_8U));
  smoothHistByCN(none);
  // With nothing counted there is no total to divide by, and the histogram stays zero instead of
  // filling with NaN.
  EXPECT_EQ(none, ColorHist());
}

TEST(ColorHistModel, SeparatesScoresAndLearns) {
  const cv::Mat image = redBoxOnGreen();
  cv::Mat context(image.size(), CV_8U, 1);
  context(kBox) = 0;
  ColorHistModel model;
  EXPECT_FALSE(im2prop(model, image));
  EXPECT_FALSE(model.update(image, kBox, context));
  // The boxes are less than half a pixel wide, partly off the image, and of negative size.
  for (const cv::Rect2d& bad : {cv::Rect2d(3, 3, 0.4, 5), {-1, 0, 9, 9}, {9, 9, -4, 4}}) {
    EXPECT_FALSE(model.train(image, bad, context));
    EXPECT_EQ(model.score(image, bad), 0);
  }

  ASSERT_TRUE(model.train(image, kBox, context));
  ASSERT_TRUE(im2prop(model, image));
  EXPECT_GT(model.prob().at<uint8_t>(kBox.tl()), 245);
  EXPECT_LT(model.prob().at<uint8_t>(0, 0), 10);
  EXPECT_NEAR(model.score(image, kBox), 1, 1e-6);

  cv::Mat changed = image.clone();
  changed(kBox) = cv::Scalar(0, 255, 0);
  const double scoreBefore = model.score(changed, kBox);
  EXPECT_LT(scoreBefore, 0.95);
  // The context mask leaves the box out, so the context stays green throughout while the target's
  // share of green grows a little with each update.
  for (int i = 0; i < 28; ++i) ASSERT_TRUE(model.update(changed, kBox, context));
  ASSERT_TRUE(im2prop(model, image));
  // Half of the target is green by now, and all of the context.
  EXPECT_NEAR(model.prob().at<uint8_t>(0, 0), 255 / 3.0, 5);
  EXPECT_GT(model.score(changed, kBox), scoreBefore);
}

}  // namespace
}  // namespace tolvane
