// The default engine. It joins the point tracker, a colour-name correlation filter, the colour
// histogram, the segmentation and the scale filter, and keeps snapshots of them to fall back on.
#pragma once

#include "tracker/cc_csf.h"
#include "tracker/cc_tracker.h"
#include "tracker/corr_engine_base.h"
#include "tracker/scale_estimate.h"
#include "tracker/seg.h"
#include "tracker/trackexpert.h"

namespace tolvane {

struct HeldStep;
struct LostStep;

// A detection on the correlation response blended with the segmentation's density map.
struct MergedDetection {
  bool found = false;  // if not, the rest is 0
  cv::Rect2d rect;
  double psr = 0;
  double peak = 0;
};

// How like a patch is to what a filter model has learnt; 0 if the patch cannot be cut.
struct ModelScores {
  double colour = 0;
  double main = 0;
};

class TrackEngine5 final : public CorrEngineBase {
 public:
  TrackEngine5();

  bool update(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, double learningRate) override;
  bool refineResult(const tcv::FourccBuffer& frame, cv::Rect& rect) override;
  bool scoreResult(const cv::Rect2d& rect, ResultScore& score) override;
  double scoreRegion(const tcv::FourccBuffer& frame, const cv::Rect2d& rect, bool second) override;

  // In thumb pixels. The similarity is that in the prepared region, or 0 for a weight of 0.
  double regionSimilarity(const cv::Rect2d& rect, double weight);
  tcv::Vector<cv::Rect2d> avoidRectsInThumb() const;

 private:
  // Until then the models have seen too little of the target to be trusted over the flow.
  static constexpr int kYoungFrames = 30;

  struct ExpertMatch {
    TrackExpert* expert;
    double score;
  };

  bool train(ThumbBuffer& thumb, cv::Rect2d& rect) override;
  bool heldStep(ThumbBuffer& thumb, cv::Rect2d& rect) override;
  bool lostStep(ThumbBuffer& thumb, cv::Rect2d& rect) override;
  void updateModel(ThumbBuffer& thumb, const cv::Rect2d& rect) override;

  // Puts the expert's models to use: in place, or with `copy` by way of the live ones.
  void restore(TrackExpert* expert, bool copy);
  // The expert whose histogram is most like the one last measured, if a region is `prepared`.
  ExpertMatch findClosest(bool prepared) const;

  // On the region that the histogram tracker last prepared.
  cv::Rect2d toSample(const cv::Rect2d& rect) const { return retriever_.scaler.toSample(rect); }
  cv::Rect2d fromSample(const cv::Rect2d& rect) const { return retriever_.scaler.toFrame(rect); }
  bool prepareAround(const tcv::FourccBuffer& image, const cv::Rect2d& rect, double margin);
  bool calcProbability(const cv::Rect2d& rect);
  bool updateSeg(const cv::Rect2d& rect, bool fullBackground);
  double colourNameScore(const cv::Rect2d& rect) const;
  double coverageRatio() const;
  MergedDetection detectMerged(const cv::Rect2d& target);

  // The held step finds the position (track_engine5_held.cpp),
  HeldStep beginStep(const ThumbBuffer& thumb, const cv::Rect2d& rect);
  void proposePosition(HeldStep& step);
  void searchByColour(HeldStep& step);
  cv::Rect2d pickSegCandidate(const HeldStep& step);
  void commitProposal(HeldStep& step);
  void correlate(HeldStep& step);
  void overrideByFlow(HeldStep& step) const;
  void confirmBySegmentation(HeldStep& step);
  void recentreOnMask(HeldStep& step);
  double similarityAt(const HeldStep& step, const cv::Rect2d& rect);

  // judges it (track_engine5_verdict.cpp),
  void refreshAnchor(const HeldStep& step);
  void checkExperts(HeldStep& step);
  void resolveWait(HeldStep& step);
  void testForOcclusion(const HeldStep& step);
  void acceptYoungTarget(HeldStep& step);
  void runRecovery(HeldStep& step);
  void applyRecoveryRules(HeldStep& step);
  bool isRecovering() const { return recoveryCount_ >= 0; }

  // corrects the size (track_engine5_size.cpp)
  void correctSize(HeldStep& step);
  bool resizeByFlow(HeldStep& step, const ModelScores& current);
  bool resizeByScaleFilter(HeldStep& step, const ModelScores& current);
  bool resizeBySegmentation(HeldStep& step);
  bool flowAgreesWith(double scale) const;
  ModelScores modelScoresAt(const HeldStep& step, const cv::Rect2d& rect);

  // and learns from it (track_engine5_learn.cpp).
  void learn(const HeldStep& step);
  bool isEveryNthHeldFrame(int n) const { return (heldFrames() + 1) % n == 0; }

  // The lost step (track_engine5_lost.cpp).
  TrackExpert* expertToTry() const;
  bool findAgain(const ThumbBuffer& thumb, cv::Rect2d& rect);
  void correlate(const ThumbBuffer& thumb, LostStep& step);
  void measureColours(LostStep& step);
  bool passesColourNameTests(const LostStep& step) const;
  bool passesFaceTest(const LostStep& step) const;

  // For refineResult alone.
  CorrFilterModel refineModel_;
  CcTracker ccTracker_{false, "CC"};
  cv::Rect2d lastRefined_;  // frame pixels
  bool refineReady_ = false;

  // Whether the last held step came shortly after a view change, an event, or either.
  bool viewActive_ = false;
  bool eventActive_ = false;
  bool transition_ = false;

  TrackExpertPool pool_;
  CsfTracker csfTracker_{"Csf"};
  ScaleEstimator scaleEstimator_;
  SegModel seg_;

  double accScale_ = 1;  // the flow's change of scale since the size was last corrected

  // Held steps since
  int poolCheckCount_ = 0;   // the experts were checked,
  int segResizeCount_ = 0;   // the segmentation corrected the size,
  int scaleCorrCount_ = 0;   // accScale_ did,
  int scaleCheckCount_ = 0;  // the scale filter did,
  int scaleLearnCount_ = 0;  // the scale filter learnt,
  int recoveryCount_ = -1;   // the target came to be held on weak evidence; -1 if it is not.

  // Models what lies just below the target, which tells one person's face from another's.
  CsfTracker csfBelow_{"Csf"};
  CorrFilterModel csfBelowModel_;

  tcv::Vector<ScoredRect> segCandidates_;

  // The region around a face that scoreRegion samples from the whole frame.
  SearchRegionScaler claimRegion_;
};

}  // namespace tolvane
