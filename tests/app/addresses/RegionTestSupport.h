#pragma once
// A temporary device with its own local store, for the region tables and their users.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "addresses/EditAddressController.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/BusyStores.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/ScreenTester.h"
#include "session/CoreDataHelper.h"
#include "support/LockHolder.h"
#include "support/TestSupport.h"

namespace regiontest {

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A small division tree in the packaged format (CR LF between lines).
inline const char* kTree =
    "110000 北京市\r\n"
    "110100 北京市 市辖区\r\n"
    "110101 北京市 市辖区 东城区\r\n"
    "110102 北京市 市辖区 西城区\r\n"
    "130000 河北省\r\n"
    "130100 河北省 石家庄市\r\n"
    "130102 河北省 石家庄市 长安区\r\n"
    "130104 河北省 石家庄市 桥西区\r\n"
    "130105 河北省 石家庄市 新华区\r\n"
    "130200 河北省 唐山市\r\n"
    "130202 河北省 唐山市 路南区\r\n"
    "420000 湖北省\r\n"
    "429000 湖北省 def\r\n"
    "429004 湖北省 def 仙桃市";

// Fills the open address editor as a person would: the name, the phone, the region picker's first
// rows (北京市 市辖区 东城区 in kTree) and the street. False when a field is not on the screen.
inline bool fillAddressEditor(kit::ScreenTester& tester, const std::string& name, const std::string& phone,
                              const std::string& street) {
  if (!tester.focus("请输入姓名")) return false;
  tester.type(name);
  if (!tester.focus("请输入手机号码")) return false;
  tester.type(phone);
  tester.tap(kestrova::EditAddressController::kRegionPlaceholder);
  tester.pump(0.35);
  tester.tap(kit::find::text("完成").first());
  tester.pump(0.35);
  if (!tester.focus(kestrova::EditAddressController::kAddressPlaceholder)) return false;
  tester.type(street);
  return true;
}

inline const char* kList =
    "(1,110000,0,11,'北京市');\n"
    "(2,110100,11,1101,'北京市');\n"
    "(3,130000,0,13,'河北省');\n"
    "(4,130100,13,1301,'石家庄市');\n"
    "(5,130200,13,1302,'唐山市');\n"
    "(6,440000,0,44,'广东省');\n"
    "(7,440100,44,4401,'广州市');";

class StoreDevice {
 public:
  StoreDevice() {
    kit::AppFolders::configure(dir.path(), "com.kestrova.regiontest");
    kit::UserDefaults::resetStandard();
    kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting();
  }
  ~StoreDevice() { kestrova::CoreDataHelper::sharedCoreDataHelper().resetForTesting(); }

  std::filesystem::path file(const std::string& name, const std::string& text) {
    auto path = dir / name;
    writeFile(path, text);
    return path;
  }

  testsupport::TempDir dir;
};

// Another process holds the app's object store (its file must exist) until release(). Reads on
// the main thread then try once without waiting, as they do once a wait for a held store has run
// out, so no test waits on the wall clock.
class HeldStore {
 public:
  HeldStore() {
    kit::BusyStores::resetForTesting(std::chrono::milliseconds(0));
    holder_ = std::make_unique<testsupport::LockHolder>(kestrova::CoreDataHelper::storePath(),
                                                        testsupport::LockHolder::Kind::sqlite);
  }
  ~HeldStore() {
    release();
    kit::BusyStores::resetForTesting();
  }
  HeldStore(const HeldStore&) = delete;
  HeldStore& operator=(const HeldStore&) = delete;

  void release() { holder_.reset(); }

 private:
  std::unique_ptr<testsupport::LockHolder> holder_;
};

}  // namespace regiontest
