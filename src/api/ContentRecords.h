#pragma once
// The app's static content read from the configuration files: update offer, launch image,
// notices and help-centre entries.

#include <atomic>
#include <string>

namespace kestrova {

class UpdateItem {
 public:
  std::string versionString;
  bool forceUpdate = false;
  std::string jumpUrl;
};

class LaunchImageItem {
 public:
  std::string imgUrl;
  std::string expierdDate;  // "yyyy-MM-dd"
  std::string timeStamp;
  bool displayFlag = false;
  float displayTime = 0;
};

class HelpItem {
 public:
  std::string item_name;
  std::string urlString;
};

class NoticeItem {
 public:
  // A forum notice rather than an ordinary one: its id starts with "movra_".
  bool isAd() const { return noticeId.starts_with("movra_"); }

  // Written by the parser on a work thread, read by screens on the main thread.
  bool isNeedDisplay() const { return isNeedDisplay_.load(); }
  void setIsNeedDisplay(bool on) { isNeedDisplay_.store(on); }
  bool isNative() const { return isNative_.load(); }
  void setIsNative(bool on) { isNative_.store(on); }

  std::string noticeId;
  std::string title;
  std::string desc;
  std::string date;
  std::string imageURL;
  std::string link;

 private:
  std::atomic<bool> isNeedDisplay_{false};
  std::atomic<bool> isNative_{false};
};

}  // namespace kestrova
