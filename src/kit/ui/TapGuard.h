#pragma once
// One tap, one request. A control that sends something that changes state (pay, sell, order,
// confirm, bind, submit, upload, save, delete) acts once until its answer arrives: a second tap in
// the meantime does nothing. The screen owns the guard, so when the screen is gone the guard goes
// with it and a late answer finds nothing to release.
//
//   void Form::clickPay() {
//     if (!payGuard_.enter()) return;      // a request is already out
//     send(..., [weak](...) { if (auto s = weak.lock()) { s->payGuard_.release(); ... } });
//   }

namespace kit {

class TapGuard {
 public:
  // True when the control may act now; the guard then stays shut until release().
  [[nodiscard]] bool enter() {
    if (busy_) return false;
    busy_ = true;
    return true;
  }
  // The answer arrived (or the action ended without sending): the control may act again.
  void release() { busy_ = false; }
  bool isBusy() const { return busy_; }

 private:
  bool busy_ = false;
};

}  // namespace kit
