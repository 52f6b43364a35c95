#pragma once
// The one drawing view of a list row. A row kind creates its subviews in initSubviews and places and
// fills them from `data` and `displayInfo` in update.
#include <any>
#include <atomic>
#include <memory>

#include "kit/ui/View.h"
#include "ui/CellDisplayInfo.h"

namespace kestrova {

class CellContentView : public kit::View {
 public:
  explicit CellContentView(const kit::Rect& frame = kit::Rect()) : kit::View(frame) {}

  // Creates a content view of type T with the frame and lets it build its subviews once.
  template <class T = CellContentView>
  static std::shared_ptr<T> create(const kit::Rect& frame) {
    auto view = std::make_shared<T>(frame);
    view->initSubviews();
    return view;
  }

  virtual void initSubviews() {}
  virtual void update() {}

  const std::any& data() const { return data_; }
  void setData(std::any data) { data_ = std::move(data); }
  const std::shared_ptr<CellDisplayInfo>& displayInfo() const { return displayInfo_; }
  void setDisplayInfo(std::shared_ptr<CellDisplayInfo> info) { displayInfo_ = std::move(info); }
  // A row kind reads its own display-info subclass.
  template <class T>
  std::shared_ptr<T> displayInfoAs() const {
    return std::dynamic_pointer_cast<T>(displayInfo_);
  }

  bool hilighted() const { return hilighted_; }
  // Overridden by a row kind whose pressed look differs.
  virtual void setHilighted(bool hilighted) { hilighted_ = hilighted; }

 private:
  std::any data_;
  std::shared_ptr<CellDisplayInfo> displayInfo_;
  std::atomic<bool> hilighted_{false};
};

}  // namespace kestrova
