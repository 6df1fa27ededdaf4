// Makes the colour-name table of the correlation trackers.
//
//   make_color_names [picture.ppm] > sdk/src/tracker/color_name_table.cpp
//
// Each cell's colour is shared out among the eleven basic colour terms by its distance from a few
// typical colours of each. That distribution, projected on an orthonormal basis that is orthogonal
// to the uniform one, gives the ten channels. The picture shows a tile for each level of blue, red
// growing to the right and green downward: above the cells' colours, below their winning terms.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <vector>

namespace {

constexpr int kTerms = 11;
constexpr int kChannels = 10;
constexpr int kCellsPerAxis = 13;
constexpr int kCellSide = 20;
constexpr int kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;
constexpr int kLowestValue = -814;
constexpr int kHighestValue = 707;

// Softness is the distance over which a term's odds fall by e. People agree on vivid colours and
// hesitate over dull ones, which also keeps the noise of a gray surface out of the channels.
constexpr double kVividSoftness = 5.5;
constexpr double kNeutralSoftness = 13;
constexpr double kNeutralChroma = 22;  // where a colour stops being dull
constexpr double kAnchorReach = 6;     // in cells; no two anchors are that close

using Rgb = unsigned;  // 0xRRGGBB
using Distribution = std::array<double, kTerms>;
using Channels = std::array<int, kChannels>;

struct Term {
  Channels axis;  // its row of the basis, in thousandths
  std::vector<Rgb> typical;
};

// clang-format off
const std::array<Term, kTerms> kTermTable = {{
    {{707, 0, 0, 0, 0, 0, 500, 0, 354, 185},  // black
     {0x080808, 0x202020, 0x181c28, 0x281c1c, 0x1c241c}},
    {{-707, 0, 0, 0, 0, 0, 500, 0, 354, 185},  // blue
     {0x1414f0, 0x0a1490, 0x142864, 0x2850a0, 0x2864e6, 0x0a96f0, 0x4682b4, 0x285a78, 0x6e96e6,
      0x82c8f0, 0xaacdeb, 0x14dcf5, 0x149bb9, 0x8cebf5}},
    {{0, 707, 0, 0, 0, 0, -500, 0, 354, 185},  // brown
     {0x824b1e, 0x5a3219, 0x463020, 0x785a3c, 0xa06e3c, 0xb4966e, 0x8c691e, 0x82503c}},
    {{0, -707, 0, 0, 0, 0, -500, 0, 354, 185},  // gray
     {0x828282, 0x555555, 0x6c6c6c, 0x9b9b9b, 0xb4b4b4, 0x6e7882, 0x8c877d}},
    {{0, 0, 707, 0, 0, 0, 0, 500, -354, 185},  // green
     {0x14a028, 0x14f014, 0x146419, 0x1e4623, 0x5a8c3c, 0x556b28, 0x8cc832, 0x96f032, 0x96e696,
      0x8cb482, 0x28b478, 0x1e785f, 0x32f0a0, 0x788c1e, 0xbeebb4}},
    {{0, 0, -707, 0, 0, 0, 0, 500, -354, 185},  // orange
     {0xfa8c14, 0xf56414, 0xd7781e, 0xfaa523, 0xf5a05a, 0xe67846}},
    {{0, 0, 0, 707, 0, 0, 0, -500, -354, 185},  // pink
     {0xfa96be, 0xfabec8, 0xf564aa, 0xf52896, 0xf03cd7, 0xd7788c, 0xf59b96, 0xf5aae6, 0xc83c82}},
    {{0, 0, 0, -707, 0, 0, 0, -500, -354, 185},  // purple
     {0x7d23a0, 0x821478, 0x46145f, 0x9628e6, 0x9664c8, 0xb99be1, 0x6e4682, 0xb432c8, 0x5a234b,
      0x55148c}},
    {{0, 0, 0, 0, 707, 408, 0, 0, 0, -492},  // red
     {0xdc1419, 0xf51e28, 0xaa1419, 0x780f19, 0xc83c3c, 0xc8143c}},
    {{0, 0, 0, 0, -707, 408, 0, 0, 0, -492},  // white
     {0xfafafa, 0xe1e1e1, 0xf5f0e1, 0xe6f0f5}},
    {{0, 0, 0, 0, 0, -816, 0, 0, 0, -492},  // yellow
     {0xfaf014, 0xf5d21e, 0xfaf578, 0xd2c828, 0xf0e6a0, 0xdcc35f, 0xe1f532}},
}};
// clang-format on

struct Cell {
  int blue, green, red;

  static Cell at(int index) {
    return {index / (kCellsPerAxis * kCellsPerAxis), index / kCellsPerAxis % kCellsPerAxis,
            index % kCellsPerAxis};
  }
  Rgb colour() const {
    const auto middle = [](int level) { return std::min(level * kCellSide + kCellSide / 2, 248); };
    return middle(red) << 16 | middle(green) << 8 | middle(blue);
  }
};

// Cells whose values are given: black, gray, white, red, green, blue and yellow.
const struct Anchor {
  Cell cell;
  Channels values;
} kAnchors[] = {
    {{0, 0, 0}, {473, 24, 38, -31, 2, -2, 314, 3, 258, 171}},
    {{6, 6, 6}, {35, -290, 19, -8, -138, 81, -182, -14, 217, 47}},
    {{12, 12, 12}, {9, -16, 5, 12, -542, 315, 0, -20, 0, -347}},
    {{0, 0, 12}, {0, 0, -283, 0, 423, 244, 0, 200, -142, -221}},
    {{0, 12, 0}, {0, 0, 707, 0, 0, 0, 0, 500, -354, 185}},
    {{12, 0, 0}, {-686, 0, 0, -21, 0, 0, 485, -15, 332, 185}},
    {{0, 12, 12}, {0, 0, 1, 0, 0, -814, 0, 1, -1, -490}},
};

struct Lab {
  double l, a, b;
};

// CIE Lab of an sRGB colour, with the chroma compressed: the eye, and language, tell faint tints
// apart far more finely than vivid ones.
Lab toLab(Rgb rgb) {
  const auto linear = [&](int shift) {
    const double v = (rgb >> shift & 255) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const auto response = [](double t) {
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116;
  };
  const double r = linear(16), g = linear(8), b = linear(0);
  const double x = response((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.9505);
  const double y = response(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const double z = response((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.089);
  const Lab lab{116 * y - 16, 500 * (x - y), 200 * (y - z)};
  const double gain = 1.25 / std::sqrt(1 + std::hypot(lab.a, lab.b) / 60);
  return {lab.l, lab.a * gain, lab.b * gain};
}

void normalise(Distribution& p) {
  for (double& share : p) share = std::max(share, 0.0);
  const double sum = std::accumulate(p.begin(), p.end(), 0.0);
  for (double& share : p) share /= sum;
}

Distribution nameByDistance(Rgb rgb) {
  const Lab colour = toLab(rgb);
  const double dullness = std::exp(-std::pow(std::hypot(colour.a, colour.b) / kNeutralChroma, 2));
  const double softness = kVividSoftness + dullness * (kNeutralSoftness - kVividSoftness);
  Distribution p{};
  for (int t = 0; t < kTerms; ++t) {
    for (const Rgb typical : kTermTable[t].typical) {
      const Lab other = toLab(typical);
      const double distance =
          std::hypot(colour.l - other.l, colour.a - other.a, colour.b - other.b);
      p[t] = std::max(p[t], std::exp(-distance / softness));
    }
  }
  normalise(p);
  return p;
}

Distribution decode(const Channels& values) {
  Distribution p;
  for (int t = 0; t < kTerms; ++t) {
    const Channels& axis = kTermTable[t].axis;
    p[t] = 1.0 / kTerms + 1e-6 * std::inner_product(axis.begin(), axis.end(), values.begin(), 0);
  }
  return p;
}

Channels encode(const Distribution& p) {
  Channels values;
  for (int c = 0; c < kChannels; ++c) {
    double sum = 0;
    for (int t = 0; t < kTerms; ++t) sum += p[t] * kTermTable[t].axis[c];
    values[c] = std::clamp(static_cast<int>(std::lround(sum)), kLowestValue, kHighestValue);
  }
  return values;
}

// What an anchor differs by from its own estimate fades out over its neighbourhood.
Channels valuesOf(Cell cell) {
  Distribution p = nameByDistance(cell.colour());
  for (const Anchor& anchor : kAnchors) {
    const double distance = std::hypot(cell.blue - anchor.cell.blue, cell.green - anchor.cell.green,
                                       cell.red - anchor.cell.red);
    if (distance == 0) return anchor.values;
    if (distance >= kAnchorReach) continue;
    const double weight = std::pow(1 - std::pow(distance / kAnchorReach, 2), 3);
    const Distribution given = decode(anchor.values);
    const Distribution estimate = nameByDistance(anchor.cell.colour());
    for (int t = 0; t < kTerms; ++t) p[t] += weight * (given[t] - estimate[t]);
  }
  normalise(p);
  return encode(p);
}

void printTable(const std::vector<Channels>& table) {
  std::puts(
      "// Generated by tools/color_names/make_color_names.cpp; change that, not this file.\n"
      "// A line holds the cells of one level of blue and of green.\n"
      "#include \"tracker/colorfeat.h\"\n\n"
      "// clang-format off\n"
      "const int16_t tolvane::kColorNameTable[kColorCellCount][kColorNameCount] = {");
  for (int i = 0; i < kCells; ++i) {
    for (int c = 0; c < kChannels; ++c) std::printf("%c%d", c ? ',' : '{', table[i][c]);
    std::fputs(Cell::at(i).red == kCellsPerAxis - 1 ? "},\n" : "},", stdout);
  }
  std::puts("};\n// clang-format on");
}

bool writePicture(const std::vector<Channels>& table, const char* path) {
  constexpr int kZoom = 9;
  constexpr int kTile = kCellsPerAxis + 1;
  constexpr int kWidth = kCellsPerAxis * kTile * kZoom;
  constexpr int kHeight = 2 * kTile * kZoom;
  const auto colourAt = [&](int x, int y) -> Rgb {
    if (x % kTile == kCellsPerAxis || y % kTile == kCellsPerAxis) return 0xffffff;
    const int index = (x / kTile * kCellsPerAxis + y % kTile) * kCellsPerAxis + x % kTile;
    if (y < kTile) return Cell::at(index).colour();
    const Distribution p = decode(table[index]);
    return kTermTable[std::max_element(p.begin(), p.end()) - p.begin()].typical.front();
  };

  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const Rgb rgb = colourAt(i % kWidth / kZoom, i / kWidth / kZoom);
    for (const int shift : {16, 8, 0}) file.put(static_cast<char>(rgb >> shift));
  }
  return file.flush().good();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Channels> table(kCells);
  for (int i = 0; i < kCells; ++i) table[i] = valuesOf(Cell::at(i));
  printTable(table);
  if (argc > 1 && !writePicture(table, argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
