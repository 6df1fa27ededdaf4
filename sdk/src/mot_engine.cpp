// MotEngine: lifecycle, targets, properties and events. The tracking pass is in
// mot_engine_pass.cpp.
#include "mot_engine.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tcv/base/error.h"
#include "tcv/core/rounding.h"
#include "tcv/fourcc/cvt.h"
#include "tracker/hist_engine.h"
#include "tracker/lite_engine.h"
#include "tracker/scale_engine.h"
#include "tracker/track_engine5.h"

namespace tolvane {
namespace {

constexpr int kMaxFaces = 4;

// The head of the list of all trackers, by which a stale or wild handle is known without reading
// it.
MotEngine* firstLiving = nullptr;

// The option that a property stands for; null if it is not one of an engine's plain flags.
bool* optionOf(BaseEngine& engine, int id) {
  // setProperty and getProperty both look here first, so a flag added here can be written and read
  // at once. Null sends them on to the properties that are not plain flags.
  switch (id) {
    case QUIL_PROPERTY_SIZE_CHANGE:
      return &engine.sizeChange;
    case QUIL_PROPERTY_LEARN_WHILE_HELD:
      return &engine.learnWhileHeld;
    case QUIL_PROPERTY_REJECT_POOR_TARGET:
      return &engine.rejectPoorTarget;
    case QUIL_PROPERTY_REFINE_NEW_TARGET:
      return &engine.refineNewTarget;
    case QUIL_PROPERTY_OPTION_6:
      return &engine.option6;
    case QUIL_PROPERTY_SECOND_FILTER:
      return &engine.secondFilter;
    case QUIL_PROPERTY_REPORT_SMOOTHED:
      return &engine.reportSmoothed;
    default:
      return nullptr;
  }
}

}  // namespace

// Several ids may share a class: the two lite ids differ only in the flag passed to the
// constructor.
std::unique_ptr<BaseEngine> createEngine(int id) {
  switch (id) {
    case QUIL_ENGINE_HISTOGRAM:
      return std::make_unique<HistEngine>();
    case QUIL_ENGINE_COMBINED:
    case QUIL_ENGINE_DEFAULT:
      return std::make_unique<TrackEngine5>();
    case QUIL_ENGINE_LITE:
    case QUIL_ENGINE_LITE_LINEAR:
      return std::make_unique<LiteEngine>(id == QUIL_ENGINE_LITE_LINEAR);
    case QUIL_ENGINE_SCALE:
      return std::make_unique<ScaleEngine>();
    default:
      return nullptr;
  }
}

// A count out of range is clamped, not refused. An unknown id records an error for each target and
// leaves engines empty while count stays above zero, so a valid index alone does not prove that
// there is an engine.
MotEngine::MotEngine(void* memoryHandle, int engineId, int targetCount,
                     decltype(createEngine)* makeEngine)
    : memoryHandle_(memoryHandle), count(std::clamp<int>(targetCount, 0, QUIL_MAX_TARGETS)) {
  faceDetector.init(memoryHandle, kMaxFaces);
  slots.resize(count);
  for (int index = 0; index < count; ++index) {
    if (std::unique_ptr<BaseEngine> engine = makeEngine(engineId)) {
      engine->primary = index == 0;
      engines.push_back(std::move(engine));
    } else {
      TCV_ERROR(tcv::kBadArgument, "Unknown tracking engine ID (%d)", engineId);
    }
  }
  // Puts this tracker at the head, with the former head behind it. Coming last, it keeps a tracker
  // whose constructor throws out of the list, as no destructor would run to take it out.
  nextLiving_ = std::exchange(firstLiving, this);
}

MotEngine::~MotEngine() {
  // link is the pointer that leads to the current tracker, be it the head or a neighbour's
  // nextLiving_, so removing the first one is no special case. The walk needs no null test because
  // a constructed tracker is in the list.
  MotEngine** link = &firstLiving;
  while (*link != this) link = &(*link)->nextLiving_;
  *link = nextLiving_;
}

bool MotEngine::isValid(const MotEngine* tracker) {
  // Only addresses are compared, and what is read afterwards is reached through the list. A null
  // pointer runs off the end and gives false, while a tracker without engines passes, since all_of
  // is true of nothing.
  const MotEngine* living = firstLiving;
  while (living && living != tracker) living = living->nextLiving_;
  return living && std::all_of(living->engines.begin(), living->engines.end(),
                               [](auto& engine) { return engine->tag == BaseEngine::kTag; });
}

bool MotEngine::initialize(int width, int height) {
  // Stops at the first engine that fails, leaving those after it uninitialized. Without engines
  // the result is true.
  return std::all_of(engines.begin(), engines.end(),
                     [&](auto& engine) { return engine->initialize(width, height); });
}

// Records the error under the caller's name, so a caller has only to return.
bool MotEngine::checkIndex(int index, const char* function) const {
  if (index >= 0 && index < count) return true;
  tcv::error(tcv::kBadArgument, function, __FILE__, __LINE__,
             "Invalid tracking index %d (maximum: %d)", index, count);
  return false;
}

void MotEngine::set(const TrackingRect& rect, int index) {
  if (!checkIndex(index, __func__)) return;
  // Only four zero edges match this, which is why the message can print zeros outright. Other
  // rectangles are left for setTarget to judge.
  if (toRect(rect) == cv::Rect2d()) {
    const tcv::String text = tcv::format("Rect ((%d, %d), %dx%d)", 0, 0, 0, 0);
    TCV_ERROR(tcv::kBadArgument, "Invalid input rc =%s (idx: %d)", text.c_str(), index);
    return;
  }
  // The test for no engines must come before the subscript. If the engine refuses the target, the
  // active flag and the slot stay as they were.
  if (engines.empty() || !engines[index]->setTarget(toRect(rect))) return;
  active[index] = true;
  slots[index] = {};
}

void MotEngine::stop(int index) {
  // Only the flag changes; the engine is not told.
  if (checkIndex(index, __func__)) active[index] = false;
}

void MotEngine::updateEmpty(int index) {
  // Unlike stop, this leaves the index active. An active index has an engine, so engines needs no
  // test of its own.
  if (checkIndex(index, __func__) && active[index]) engines[index]->markLost();
}

void MotEngine::update(const FrameBuffer* frame, const TrackingRect& rect, double learningRate,
                       int index) {
  if (!frame) {
    TCV_ERROR(tcv::kNullPointer, "Null frame buffer pointer");
    return;
  }
  tcv::FourccBuffer buffer;
  // The frame is converted last, so no work is spent on a target that is not being tracked.
  if (!checkIndex(index, __func__) || !active[index] || !tcv::cvt(*frame, buffer)) return;
  engines[index]->update(buffer, toRect(rect), learningRate);
}

void MotEngine::setProperty(int id, double value) {
  // A property uses one reading of the value or the other: 0.5 truncates to the number 0, yet
  // turns a flag on.
  const int number = tcv::truncToInt(value);
  const bool flag = value > 0;
  for (int index = 0; index < static_cast<int>(engines.size()); ++index) {
    BaseEngine& engine = *engines[index];
    if (bool* option = optionOf(engine, id)) {
      *option = flag;
    } else if (id == QUIL_PROPERTY_PRIMARY_INDEX) {
      // Setting one engine clears the others. A number that matches no index leaves none of them
      // primary.
      engine.primary = index == number;
    } else if (id == QUIL_PROPERTY_MIN_SIZE) {
      engine.setMinMaxSize(number, -1);
    } else if (id == QUIL_PROPERTY_MAX_SIZE) {
      engine.setMinMaxSize(-1, number);
    } else if (id == QUIL_PROPERTY_REFINE_AFTER_TRACK) {
      // This belongs to the tracker, not to an engine, so further rounds just write the same value
      // again.
      refineAfterTrack = flag;
    } else {
      TCV_ERROR(tcv::kBadArgument, "Invalid property id (%d) to set for this engine instance", id);
      // Leaving at the first engine records one error instead of one for each target. Without
      // engines the loop never runs, and even an unknown id goes unreported.
      return;
    }
  }
}

void MotEngine::getProperty(int id, double* value) const {
  if (!value) {
    TCV_ERROR(tcv::kNullPointer, "Null value pointer");
    return;
  }
  // The caller's value stays untouched here, and no error is recorded.
  if (engines.empty()) return;

  // The first engine can answer for the rest because setProperty gives them all the same flags and
  // size limits. The primary index differs between engines and cannot be read back: it ends in the
  // error below.
  BaseEngine& engine = *engines.front();
  if (const bool* option = optionOf(engine, id)) {
    *value = *option;
  } else if (id == QUIL_PROPERTY_MIN_SIZE) {
    *value = engine.minSize;
  } else if (id == QUIL_PROPERTY_MAX_SIZE) {
    *value = engine.maxSize;
  } else if (id == QUIL_PROPERTY_MOTION) {
    engine.getMotion(value);
  } else if (id == QUIL_PROPERTY_REFINE_AFTER_TRACK) {
    *value = refineAfterTrack;
  } else {
    TCV_ERROR(tcv::kBadArgument, "Invalid property id (%d) to set for this engine instance", id);
  }
}

void MotEngine::setRoiSizeRate(double rate) {
  constexpr double kMaxRate = 10;
  // Both ends are allowed. NaN fails the comparisons and so reaches the error.
  if (rate >= 0 && rate <= kMaxRate) {
    roiSizeRate = rate;
  } else {
    TCV_ERROR(tcv::kOutOfRange, "Invalid size rate %f, required between 0 and %f", rate, kMaxRate);
  }
}

void MotEngine::sendEvent(int id, const void* value) {
  if (engines.empty()) return;
  // Only this event reads the value, so the two mode events may come with a null one.
  if (id == QUIL_EVENT_VIEW_CHANGE) {
    changeView(value);
  } else if (id == QUIL_EVENT_MODE_ON || id == QUIL_EVENT_MODE_OFF) {
    for (auto& engine : engines) {
      engine->eventCount = 1;
      engine->eventMode = id == QUIL_EVENT_MODE_ON;
    }
  } else {
    TCV_ERROR(tcv::kNotImplemented, "Event id (%d) is not supported in this engine instance", id);
  }
}

void MotEngine::changeView(const void* value) {
  constexpr double kMinViewRate = 0.2;
  constexpr double kMaxViewRate = 3.0;
  if (!value) {
    TCV_ERROR(tcv::kNullPointer, "Null value pointer");
    return;
  }

  ViewChange view;
  std::memcpy(&view, value, sizeof view);  // a void pointer promises no alignment
  // Written as a negated range so that NaN is refused; testing for too small or too large would
  // let it through.
  if (!(view.rate >= kMinViewRate && view.rate <= kMaxViewRate)) {
    TCV_ERROR(tcv::kOutOfRange, "Invalid view rate %f, required between %f and %f", view.rate,
              kMinViewRate, kMaxViewRate);
    return;
  }
  // Engines are told whether or not their targets are active, so one that gets its target later
  // knows the view as well.
  for (auto& engine : engines) {
    engine->checkPreviewSize(tcv::truncToInt(view.width), tcv::truncToInt(view.height), view.rate);
  }
}

}  // namespace tolvane
