/*
 * Drives the tracker interface with calls, arguments and camera frames that are all derived from
 * one string of bytes. Choices turns bytes into values, History::play sets up a scene, four actors
 * and a first tracker, and act then picks one operation after another until the bytes or a budget
 * run out. Frames come from shoot, which draws the actors into the current scene, and track checks
 * each result. At the end the trackers are released before the memory counters are examined.
 */
#include "history.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "apiutils.h"
#include "support/caller.h"
#include "support/counting_memory.h"
#include "support/drawn_face.h"
#include "tcv/base/log.h"

namespace tolvane::test {
namespace {

// What one history may draw, so that it ends within seconds. The stored cases depend on these and
// on the order in which bytes are read.
constexpr int kFrameBudget = 400;
// Budgets are checked between frames and operations, so the last one may overshoot. A 5600 x 5600
// picture has 31.4 million pixels, and the backdrop counts too, so one frame of that size ends the
// history.
constexpr double kPixelBudget = 40e6;

// Unlike assert, this also works in builds that define NDEBUG. Aborting makes the fuzzer keep the
// input that led here.
void require(bool condition, const char* promise) {
  if (condition) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

// Keeps quiet about refused arguments, and speaks up about everything else.
int watchLog(int /*level*/, const char* /*tag*/, const char* text, void* /*userdata*/) {
  // Static, so that once an assertion has failed, all later lines are printed as well, even those
  // of later histories in the same process.
  static bool assertionFailed = false;
  const std::string_view line(text);
  const auto startsWith = [&](std::string_view start) { return line.rfind(start, 0) == 0; };
  const bool caught = startsWith("Error: Internal error") || startsWith("Error: Insufficient");
  assertionFailed |= startsWith("Assert failed");
  if (caught || assertionFailed) std::fprintf(stderr, "%s\n", text);
  require(!caught, "no exception reaches the interface");
  return 0;
}

// Turns bytes into choices; zeros follow the last one.
class Choices {
 public:
  Choices(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}

  bool exhausted() const { return next_ == end_; }
  int byte() { return exhausted() ? 0 : *next_++; }
  // The last remainder is the one that counts, so the zeros after the end give false and take the
  // usual path for n above 1.
  bool oneIn(int n) { return byte() % n == n - 1; }

  int between(int low, int high) {
    // One byte covers up to 256 values; wider ranges take a second, higher byte. For example,
    // between(0, 24) turns byte 30 into 5. The range must not be empty, as the remainder would
    // then divide by zero.
    int value = byte();
    if (high - low > 255) value += byte() << 8;
    return low + value % (high - low + 1);
  }

  template <typename T>
  T among(std::initializer_list<T> values) {
    // Repeating a value in the list makes it likelier, and the first one is what zeros choose.
    return values.begin()[byte() % values.size()];
  }

  template <typename T>
  T anyBits() {
    // Uses up sizeof(T) bytes, and memcpy allows any bit pattern, NaN included.
    uint8_t bytes[sizeof(T)];
    for (uint8_t& value : bytes) value = static_cast<uint8_t>(byte());
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  // Mostly in the range, and now and then anything at all.
  int intNear(int low, int high) {
    if (!oneIn(16)) return between(low, high);
    return oneIn(2) ? anyBits<int>() : among({INT_MIN, INT_MAX, low - 1, high + 1, low, high});
  }

  double doubleNear(double low, double high) {
    using Limits = std::numeric_limits<double>;
    // Byte 0 gives low and 255 gives high, so 51 in a range of 0 to 10 gives 2.
    if (!oneIn(8)) return low + (high - low) * byte() / 255;
    if (oneIn(2)) return anyBits<double>();
    return among({Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity(), Limits::max(),
                  Limits::denorm_min(), -1.0, 1e-3});
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
};

// Each test that fails has used up a byte, so the rarer and costlier sizes are asked for first.
// Zeros fall through to 144 x 144.
cv::Size chooseSize(Choices& choices) {
  if (choices.oneIn(64)) return choices.among<cv::Size>({{1920, 1080}, {5600, 5600}, {3001, 4001}});
  if (choices.oneIn(16)) return choices.among<cv::Size>({{5600, 144}, {145, 5599}, {640, 360}});
  if (choices.oneIn(8)) return {choices.between(144, 399), choices.between(144, 399)};
  if (choices.oneIn(4)) return {144, 144};
  // Larger pictures than these take the sanitizer's slow way of allocating.
  const cv::Size size{choices.between(144, 255), choices.between(144, 168)};
  return choices.oneIn(4) ? cv::Size(size.height, size.width) : size;
}

cv::Mat drawnFacePicture() {
  cv::Mat bgr;
  // The copy flag matters because drawnFace() may return a temporary; the crop returned below
  // shares its pixels with bgr and keeps them alive.
  cv::cvtColor(cv::Mat(drawnFace(), true).reshape(3, kDrawnFaceSide), bgr, cv::COLOR_RGB2BGR);
  return bgr({12, 10, 40, 48});
}

// The one engine that the interface does not let a caller choose.
QUIL_Handle createHistogramTracker(cv::Size size, int count) {
  MotEngine* tracker = nullptr;
  runGuarded(nullptr, [&] {
    // Assigned before initialize runs, so an object whose initialization throws can still be
    // handed back and released.
    tracker = new MotEngine(nullptr, QUIL_ENGINE_HISTOGRAM, count);
    tracker->initialize(size.width, size.height);
  });
  return reinterpret_cast<QUIL_Handle>(tracker);
}

// An object and its motion, in shares of the frame so that it survives a view change.
struct Actor {
  // The box inside is stale between frames; shoot sets it again from the centre and size.
  SceneObject look;
  cv::Point2d centre;
  cv::Size2d size;  // both in shares of the frame's shorter side
  cv::Point2d velocity;
  double growth = 1;
  bool hidden = false;

  cv::Rect2d box(cv::Size frame) const {
    // Size scales with the shorter side, so a view change keeps the shape. In a 640 x 360 frame, a
    // centre of 0.5, 0.5 and a size of 0.1 give a 36-pixel square at (302, 162).
    const cv::Size2d pixels = size * static_cast<double>(std::min(frame.width, frame.height));
    return {centre.x * frame.width - pixels.width / 2, centre.y * frame.height - pixels.height / 2,
            pixels.width, pixels.height};
  }

  void move() {
    centre += velocity;
    // Growth stops before the width leaves 0.001 to 8 shares. Both sides scale together, so
    // testing the width is enough to keep the shape. The centre has no limit, and an actor may
    // drift out of the frame.
    if (size.width * growth > 1e-3 && size.width * growth < 8) size *= growth;
  }
};

struct Tracker {
  QUIL_Handle handle = nullptr;
  std::vector<TrackingRect> results;  // no longer than the header asks for
  std::array<bool, QUIL_MAX_TARGETS> wasLost{};
};

class History {
 public:
  // The size uses the first bytes, which works because choices_ is declared, and so initialized,
  // before size_.
  History(const uint8_t* data, size_t size) : choices_(data, size), size_(chooseSize(choices_)) {}

  HistoryDepth play() {
    // Must come before the first frame, since shoot uses the scene without checking that there is
    // one.
    changeScene();
    for (Actor& actor : actors_) recast(actor);
    // Only this tracker exists from the start. The others keep a null handle until an operation
    // creates them, so calls on a null handle are played as well.
    create(trackers_[0]);
    markActor(trackers_[0], 0, actors_[0]);
    while (!choices_.exhausted() && frames_ < kFrameBudget && pixels_ < kPixelBudget) act();

    // Releasing comes first, or the blocks of live trackers would count as leaks below.
    for (Tracker& tracker : trackers_) release(tracker);
    require(memories_[0].blocks.empty() && memories_[1].blocks.empty() &&
                CountingMemory::ofNullHandle().blocks.empty(),
            "all memory is given back");
    return depth_;
  }

 private:
  void act() {
    // Most operations go to the first tracker and half of them to the first actor, so that one
    // target gets a history long enough to be lost and found.
    Tracker& tracker = trackers_[choices_.oneIn(8) ? choices_.between(1, 2) : 0];
    QUIL_Handle handle = tracker.handle;
    Actor& actor = actors_[choices_.oneIn(2) ? choices_.between(1, 3) : 0];
    // May lie outside 0 to 3 on purpose. The library gets it unchanged, while the actor lookup
    // below uses index & 3, which turns -1 into 3.
    const int index = choices_.oneIn(2) ? choices_.intNear(0, 3) : 0;

    // The number of labels sets the odds: 7 of the 25 values run frames, one of them for up to
    // 256.
    switch (choices_.between(0, 24)) {
      case 0:
        return create(tracker);
      case 1:
      case 2:
        // Now and then over a held target, with another object.
        return markActor(tracker, index, choices_.oneIn(4) ? actor : actors_[index & 3]);
      case 3:
        return void(QUIL_SetTrackingRegion2(nullptr, handle, chooseRect(actor), index));
      case 4:
        return void(QUIL_StopTrackingID2(nullptr, handle, index));
      case 5:
      case 6:
        return reteach(tracker, actor, index);
      case 7:
        return useProperty(handle);
      case 8:
        return void(QUIL_SetROISizeRate(handle, choices_.doubleNear(0, 10)));
      case 9:
        return sendEvent(handle);
      case 10:
        return changeView();
      case 11:
        return changeScene();
      case 12:
        return recast(actor);
      case 13:
      case 14:
        return redirect(actor);
      case 15:
      case 16:
        return void(actor.hidden = !actor.hidden);
      case 17:
        return trackSpoiltFrame(tracker);
      case 18:
        return run(choices_.between(1, 256));
      default:
        return run(choices_.between(1, 24));
    }
  }

  void create(Tracker& tracker) {
    release(tracker);
    const int engine = choices_.among({2, 1, -1, 2, 3, 4, 5, 0});
    void* memory = choices_.among<void*>({nullptr, &memories_[0], &memories_[0], &memories_[1]});
    const int count = choices_.intNear(1, 4);
    // The engine is chosen through the null handle, before the tracker exists. Where that is
    // refused, the tracker is built directly instead.
    if (QUIL_SetProperty(nullptr, QUIL_PROPERTY_ENGINE, engine) == QUIL_OK) {
      QUIL_Initial2(memory, &tracker.handle, size_.width, size_.height, count);
    } else {
      tracker.handle = createHistogramTracker(size_, count);
    }
    // The count may be negative or huge, so the buffer is held to 0 to 4 entries. If creation
    // fails the handle is whatever the call left, and later operations use it all the same.
    tracker.results = std::vector<TrackingRect>(std::clamp(count, 0, 4));
    const int options = choices_.byte();
    if (options & 1) QUIL_SetProperty(tracker.handle, QUIL_PROPERTY_MIN_SIZE, 12);
    // The smoothed rectangle is a result of its own, which is seldom chosen otherwise.
    if (options & 2) QUIL_SetProperty(tracker.handle, QUIL_PROPERTY_REPORT_SMOOTHED, 1);
  }

  static void release(Tracker& tracker) {
    require(QUIL_Uninitial(nullptr, tracker.handle) == QUIL_OK, "a tracker can be released");
    // Clears the handle, so that releasing twice passes null, and forgets earlier losses.
    tracker = {};
  }

  void changeScene() {
    const Backdrop backdrop = choices_.among(
        {Backdrop::kTextured, Backdrop::kCluttered, Backdrop::kFlat, Backdrop::kNoise});
    // The backdrop is made for the current size, so this has to run again whenever size_ changes.
    scene_.emplace(size_, backdrop, choices_.byte());
    pixels_ += size_.area();
    format_ = kAllFormats[choices_.between(0, 14)].code;
    rowPadding_ = choices_.among({0, 1, 13});
    gain_ = choices_.oneIn(8) ? choices_.among({0.0, 0.1, 0.6, 1.5, 50.0}) : 1;
  }

  void recast(Actor& actor) {
    // Also makes the actor visible and stops its motion and growth.
    actor = {};
    actor.look.colour = choices_.among({kRed, kGreen, kBlue, kYellow, cv::Scalar::all(0),
                                        cv::Scalar::all(140), cv::Scalar::all(255)});
    actor.look.pattern = choices_.between(0, 7);
    actor.look.round = choices_.oneIn(4);
    if (choices_.oneIn(4)) actor.look.picture = drawnFacePicture();
    actor.centre = {choices_.byte() / 255.0, choices_.byte() / 255.0};
    // Squaring favours small objects: byte 128 gives 0.08 + 0.25 = 0.33 of the shorter side, and
    // 255 gives 1.08.
    const double side = 0.08 + std::pow(choices_.byte() / 255.0, 2);
    const double stretch = choices_.among({1.0, 1.0, 1.2, 0.8, 1.98, 0.505});
    // The area stays side * side while the ratio of width to height is the stretch squared, so
    // 1.98 gives nearly 4 to 1.
    actor.size = {side * stretch, side / stretch};
  }

  void redirect(Actor& actor) {
    const double speed = choices_.among({0.004, 0.004, 0.02, 0.2, 0.0});
    // Byte 128 means standing still and 0 full speed backwards. At 0.004 an actor crosses at most
    // 2.56 pixels of a 640-pixel width per frame. The braces fix the order in which the two bytes
    // are read.
    actor.velocity = cv::Point2d{choices_.byte() - 128.0, choices_.byte() - 128.0} * (speed / 128);
    actor.growth = choices_.among({1.0, 1.0, 1.01, 0.99, 1.05, 0.95, 1.25, 0.8});
    if (choices_.oneIn(4)) actor.centre = {choices_.byte() / 255.0, choices_.byte() / 255.0};
  }

  cv::Rect visibleBox(const Actor& actor) const {
    // An actor wholly outside the frame gives an empty box, which callers pass on as it is.
    return cv::Rect(actor.box(size_)) & cv::Rect({}, size_);
  }

  TrackingRect chooseRect(const Actor& actor) {
    if (choices_.oneIn(3)) return toTrackingRect(visibleBox(actor));
    const auto edge = [&](int limit) {
      // Favours the frame's borders, where off-by-one errors would show.
      return choices_.oneIn(4) ? choices_.among({0, limit, 1, limit - 1})
                               : choices_.intNear(0, limit);
    };
    TrackingRect rect{edge(size_.width), edge(size_.height), edge(size_.width), edge(size_.height)};
    // Equal edges make a rectangle without width, and with the next line a single point.
    if (choices_.oneIn(4)) rect.right = rect.left;
    if (choices_.oneIn(4)) rect.bottom = rect.top;
    // Sorts the edges seven times in eight; otherwise left may exceed right, or top exceed bottom.
    if (!choices_.oneIn(8)) {
      rect = {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
              std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
    }
    return rect;
  }

  void markActor(Tracker& tracker, int index, const Actor& actor) {
    cv::Rect box = visibleBox(actor);
    // Now and then only the centre is given, as a rectangle of no size.
    if (choices_.oneIn(6)) box = {(box.tl() + box.br()) / 2, cv::Size()};
    QUIL_SetTrackingRegion2(nullptr, tracker.handle, toTrackingRect(box), index);
  }

  // Anywhere and at any size, the whole frame included: whatever follows the target has to take
  // the jump.
  void reteach(Tracker& tracker, const Actor& actor, int index) {
    const TrackingRect rect =
        choices_.oneIn(4) ? toTrackingRect(cv::Rect({}, size_)) : chooseRect(actor);
    // The temporary frame lives until the call returns, so its planes stay valid throughout. It
    // counts against the budgets, but the actors do not move.
    QUIL_Update2(tracker.handle, &shoot().record(), rect, choices_.doubleNear(0, 1), index);
  }

  void useProperty(QUIL_Handle handle) {
    const int id = choices_.intNear(0, 12);
    const bool isSize = id == QUIL_PROPERTY_MIN_SIZE || id == QUIL_PROPERTY_MAX_SIZE;
    QUIL_SetProperty(handle, id,
                     isSize ? choices_.doubleNear(0, std::min(size_.width, size_.height))
                            : choices_.doubleNear(-1, 3));
    // The motion property fills three numbers, so a single element would be overrun. The zeros
    // keep the check below true if the call writes nothing.
    std::vector<double> value(id == QUIL_PROPERTY_MOTION ? 3 : 1);
    QUIL_GetProperty(handle, id, value.data());
    // Has to hold even after NaN or infinity was offered just above.
    for (const double number : value) require(std::isfinite(number), "properties are numbers");
  }

  void sendEvent(QUIL_Handle handle) {
    const int id = choices_.intNear(1, 3);
    // Width, height and rate, mostly close to the current view but at times NaN, infinite or
    // negative.
    const double view[] = {choices_.doubleNear(size_.width, size_.width + 1),
                           choices_.doubleNear(size_.height, size_.height + 1),
                           choices_.doubleNear(0.2, 3)};
    QUIL_SendEvent(handle, id, choices_.oneIn(8) ? nullptr : view);
  }

  void changeView() {
    if (choices_.oneIn(2)) {
      // The scene has to be rebuilt after the size and before the next frame, or the two would
      // disagree.
      size_ = chooseSize(choices_);
      changeScene();
    }
    const double rate = choices_.oneIn(2) ? 1 : choices_.doubleNear(0.2, 3);
    // All trackers hear of the new view, because run gives them all the same frame.
    for (Tracker& tracker : trackers_) {
      QUIL_SetCamera(tracker.handle, size_.width, size_.height, rate);
    }
  }

  CameraFrame shoot() {
    std::vector<SceneObject> objects;
    // Drawn from last to first, so the first actor lies on top and hides the others where they
    // overlap.
    for (auto actor = actors_.rbegin(); actor != actors_.rend(); ++actor) {
      actor->look.box = actor->box(size_);
      if (!actor->hidden) objects.push_back(actor->look);
    }
    cv::Mat picture = scene_->draw(objects);
    if (gain_ != 1) picture *= gain_;
    ++frames_;
    pixels_ += size_.area();
    return CameraFrame(picture, format_, rowPadding_);
  }

  void run(int frames) {
    do {
      const CameraFrame frame = shoot();
      // All trackers see the frame before the actors move, so they work on the same positions. The
      // loop body runs at least once.
      for (Tracker& tracker : trackers_) track(tracker, frame.record());
      for (Actor& actor : actors_) actor.move();
    } while (--frames > 0 && frames_ < kFrameBudget && pixels_ < kPixelBudget);
  }

  // Spoils only what the library can check: the planes still hold what the record says they do.
  void trackSpoiltFrame(Tracker& tracker) {
    const CameraFrame frame = shoot();
    FrameBuffer record = frame.record();
    const int plane = choices_.between(0, 2);
    switch (choices_.between(0, 5)) {
      case 0:
        // Any bit pattern may come up, but bit 0x10 is set in all of them.
        record.format = choices_.anyBits<uint32_t>() | 0x10;
        break;
      case 1:
        // Never more than the true width, since the planes hold no further pixels; zero and
        // negative values remain possible. Height and pitch below are limited in the same way.
        record.width = std::min(choices_.intNear(0, record.width), record.width);
        break;
      case 2:
        record.height = std::min(choices_.intNear(0, record.height), record.height);
        break;
      case 3:
        record.plane[plane] = nullptr;
        break;
      case 4:
        record.pitch[plane] = std::min(choices_.intNear(0, 999), record.pitch[plane]);
        break;
      default:
        // Leaves the frame intact and fills the rectangles handed in with arbitrary ones instead.
        for (TrackingRect& rect : tracker.results) rect = chooseRect(actors_[0]);
    }
    track(tracker, record);
  }

  void track(Tracker& tracker, const FrameBuffer& frame) {
    if (QUIL_Tracking(nullptr, tracker.handle, tracker.results.data(), &frame) != QUIL_OK) {
      // A refused frame counts as a loss for each target, so the next find counts as found again.
      tracker.wasLost.fill(true);
      return;
    }
    for (size_t i = 0; i < tracker.results.size(); ++i) {
      const TrackingRect& rect = tracker.results[i];
      const bool found = rect.left < rect.right && rect.top < rect.bottom;
      const bool none = rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
      if (!found && !none) {
        std::fprintf(stderr, "Result %zu: %d, %d, %d, %d\n", i, rect.left, rect.top, rect.right,
                     rect.bottom);
      }
      require(found || none, "every result has area or is all zeros");
      // Each result counts by itself, so a frame with two found targets adds 2.
      depth_.found += found;
      // Stores the new state and yields the old one. Found, none, none, found adds 1 here and 2
      // above. A slot that reported zeros before its target was first marked also counts as lost.
      depth_.foundAgain += std::exchange(tracker.wasLost[i], !found) && found;
    }
  }

  // Must stay ahead of size_, whose initializer draws from it.
  Choices choices_;
  cv::Size size_;
  std::optional<Scene> scene_;
  uint32_t format_ = 0;
  int rowPadding_ = 0;
  double gain_ = 1;
  std::array<Actor, 4> actors_;
  std::array<CountingMemory, 2> memories_;
  std::array<Tracker, 3> trackers_;
  int frames_ = 0;
  double pixels_ = 0;
  HistoryDepth depth_;
};

}  // namespace

HistoryDepth playHistory(const uint8_t* data, size_t size) {
  // Keeps OpenCV's work on the calling thread, so that the same bytes replay the same way.
  cv::setNumThreads(0);
  tcv::setLogSink(watchLog, nullptr, nullptr);
  return History(data, size).play();
}

}  // namespace tolvane::test

// The entry point that libFuzzer calls for each input. Faults abort the process, so returning at
// all means that none was seen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tolvane::test::playHistory(data, size);
  return 0;
}
