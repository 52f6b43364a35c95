#pragma once
// A device as an earlier run of the app left it, logged in.
#include <gtest/gtest.h>

#include <string>

#include "api/SessionMark.h"
#include "api/SessionRecord.h"
#include "passport/KORULoginShareService.h"

namespace sessiontest {

// The passport's current account with its ticket, and the app's session record naming it, as the
// run that logged `uid` in left them; this launch takes it up.
inline void leaveLoggedIn(const std::string& uid) {
  koru::KORULoginModel model;
  model.uid = uid;
  model.uname = "user" + uid;
  model.vruss = "ticket-" + uid;
  ASSERT_TRUE(koru::KORULoginShareService::sharedInstance().saveCurrentLoginModel(model));
  kestrova::SessionRecord::update([&uid](kestrova::SessionRecord& record) { record.uid = uid; });
  ASSERT_TRUE(kestrova::restoreSession());
  ASSERT_NE(kestrova::currentLogin(), nullptr);
}

}  // namespace sessiontest
