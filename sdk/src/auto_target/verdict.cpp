#include "auto_target/verdict.h"

#include <algorithm>
#include <cmath>

#include "auto_target/boxes.h"
#include "tcv/core/geometry.h"

namespace tolvane {
namespace {

// What speaks for a candidate.
struct Evidence {
  bool exceeds(double minStrength, double minMean) const {
    return strength > minStrength && mean > minMean;
  }
  bool isCertain() const { return strength > 1.6 || exceeds(1.4, 180); }
  bool isAcceptable() const { return exceeds(1.5, 160) || exceeds(1.4, 180); }
  bool isWorthAScan() const { return exceeds(1.2, 120) || exceeds(1.1, 140); }

  double strength;  // the contrast, discounted for surroundings that could not be seen
  double mean;
};

bool isOutstanding(const SearchCandidate& candidate) {
  return Evidence{candidate.contrast * candidate.coverage, candidate.meanInside}.exceeds(2.5, 180);
}

bool prefersWide(const Evidence& near, const Evidence& wide) {
  return wide.strength > near.strength &&
         (wide.mean > near.mean || wide.exceeds(1.8, 180) || wide.exceeds(2.0, 160));
}

}  // namespace

Verdict weighCandidates(const SearchCandidate& near, const SearchCandidate& wide) {
  Verdict verdict;
  const auto choose = [&](const SearchCandidate& candidate) {
    verdict.box = tcv::roundEdges(candidate.rect);
    return verdict;
  };
  if (isOutstanding(near)) return choose(near);
  if (isOutstanding(wide)) return choose(wide);

  const Evidence forNear{near.contrast * std::sqrt(near.coverage), near.meanInside};
  const Evidence forWide{wide.contrast * wide.coverage, wide.meanInside};
  verdict.confident = forNear.isCertain() || forWide.isCertain();
  const bool widePreferred = prefersWide(forNear, forWide);
  if ((widePreferred ? forWide : forNear).isAcceptable()) {
    return choose(widePreferred ? wide : near);
  }

  const Evidence best{std::max(forNear.strength, forWide.strength),
                      std::max(forNear.mean, forWide.mean)};
  if (best.isWorthAScan()) {
    verdict.sizeGuess =
        widePreferred ? (near.rect.size() + wide.rect.size()) / 2.0 : near.rect.size();
  }
  if (best.exceeds(1.4, 140)) verdict.box = averageBox(near.rect, wide.rect);
  return verdict;
}

}  // namespace tolvane
