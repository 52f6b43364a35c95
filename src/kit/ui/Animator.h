/*
 * Declares the singleton engine that holds the running view animations and what a changes block
 * has touched. Each Capture gathers, per view, the state before a change and the animated::Field
 * bits touched. Each running Animation pairs a from and a to state per view in Entry records, over
 * one start time, duration and curve. presentation, hasAnimations and cancel find a view's entries
 * through matches.
 */
#pragma once
// The animation engine behind View::animate (internal to the view tree).

#include <memory>
#include <vector>

#include "kit/dispatch/Dispatch.h"
#include "kit/ui/Animation.h"

namespace kit {

class View;

class Animator {
 public:
  static Animator& shared();

  void run(double duration, double delay, AnimationOptions options, const AnimationChanges& changes,
           AnimationCompletion completion);
  // Called by a view before it changes animatable fields.
  void willChange(View& view, unsigned fields);
  AnimatableState presentation(const View& view) const;
  bool hasAnimations(const View& view) const;
  void cancel(View& view);
  size_t runningCount() const { return running_.size(); }

 private:
  // Views are held weakly, with the address kept beside the weak pointer so matches can compare an
  // entry against a view reference.
  struct Entry {
    std::weak_ptr<View> view;
    const View* raw = nullptr;
    unsigned fields = 0;
    // The two states the entry's fields are interpolated between.
    AnimatableState from, to;
  };
  struct Animation {
    Clock::TimePoint start;
    Clock::Duration duration;
    AnimationCurve curve;
    std::vector<Entry> entries;
    AnimationCompletion completion;
    bool interrupted = false;
    TimerHandle timer;  // ends with the animation; the animator outlives both
  };
  struct CaptureEntry {
    std::weak_ptr<View> view;
    const View* raw = nullptr;
    AnimatableState from;
    // animated::Field bits the changes block altered on this view.
    unsigned touched = 0;
  };
  struct Capture {
    AnimationOptions options;
    std::vector<CaptureEntry> entries;
  };

  static bool matches(const std::weak_ptr<View>& weak, const View* raw, const View& view);
  AnimatableState interpolated(const Animation& a, const Entry& e) const;
  void finish(const std::shared_ptr<Animation>& animation, bool finished);
  void dropEmpty();
  void pruneAbandoned();

  std::vector<Capture*> captures_;
  std::vector<std::shared_ptr<Animation>> running_;
  int suppress_ = 0;
};

}  // namespace kit
