#pragma once
// A row of segments with titles; tapping one selects it and sends ValueChanged.

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Control.h"
#include "kit/ui/Label.h"

namespace kit {

class SegmentedControl : public Control {
 public:
  static constexpr int kNoSegment = -1;

  explicit SegmentedControl(std::vector<std::string> titles = {});

  size_t numberOfSegments() const { return segments_.size(); }
  void insertSegment(const std::string& title, size_t index);
  void removeSegment(size_t index);
  void removeAllSegments();
  void setTitle(const std::string& title, size_t segment);
  std::string titleForSegment(size_t segment) const;
  void setSegmentEnabled(bool enabled, size_t segment);
  bool isSegmentEnabled(size_t segment) const;
  // 0 = share the width equally with the others.
  void setWidth(double width, size_t segment);

  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);  // sends no action
  // A momentary control does not keep the selection shown.
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool momentary) { momentary_ = momentary; }

  // The segment's box in own coordinates.
  Rect segmentRect(size_t segment) const;
  const std::shared_ptr<Label>& segmentLabel(size_t segment) const { return segments_.at(segment).label; }

  void layoutSubviews() override;

 protected:
  void endTracking(const Touch& touch) override;

 private:
  struct Segment {
    std::shared_ptr<Label> label;
    bool enabled = true;
    double width = 0;
  };
  void styleLabels();
  std::vector<Segment> segments_;
  int selected_ = kNoSegment;
  bool momentary_ = false;
};

}  // namespace kit
