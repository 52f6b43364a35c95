/*
 * Checks the access-control list of the platform utilities. It covers the static helpers that
 * grant or revoke read and write bits on an integer, and the public entry kept under "role:*". It
 * also covers per-account entries keyed by user id or role name, and the JSON form an ACL is built
 * from and written back to.
 */
#include <gtest/gtest.h>

#include "platform/utilities/OrbitraACL.h"
#include "platform/utilities/OrbitraObject.h"

using orbitra::OrbitraAccount;
using orbitra::OrbitraACL;

namespace {

// Builds an account of the given kind, id and name through its setters, so each grant test can
// make users, roles and other kinds in one line.
OrbitraAccount account(OrbitraAccount::Kind kind, const std::string& id, const std::string& name) {
  OrbitraAccount a;
  a.setAccounType(kind);
  a.setAccountId(id);
  a.setAccountName(name);
  return a;
}

}  // namespace

// Read is the 2 bit and write the 1 bit. Granting read on 1 gives 3, and revoking write from 3
// gives 2. Values outside 0 to 3 (7, -1, 4) come back unchanged and count as neither readable nor
// writable.
TEST(OrbitraACL, ReadAndWriteGrantsFollowTheBitTable) {
  struct Case {
    bool grant;
    int old;
    int read;
    int write;
  };
  const Case cases[] = {
      {true, 0, 2, 1},  {true, 1, 3, 1},    {true, 2, 2, 3},  {true, 3, 3, 3},
      {true, 7, 7, 7},  {true, -1, -1, -1}, {false, 0, 0, 0}, {false, 1, 1, 0},
      {false, 2, 0, 2}, {false, 3, 1, 2},   {false, 4, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "grant " << c.grant << " old " << c.old);
    EXPECT_EQ(OrbitraACL::setRead(c.grant, c.old), c.read);
    EXPECT_EQ(OrbitraACL::setWrite(c.grant, c.old), c.write);
  }
  for (int v : {4, 7, -1}) {
    EXPECT_FALSE(OrbitraACL::checkReadable(v));
    EXPECT_FALSE(OrbitraACL::checkWritable(v));
  }
}

TEST(OrbitraACL, PublicAccessAppearsAsRoleStarOnlyWhenSet) {
  OrbitraACL acl;
  EXPECT_EQ(acl.toJSONObject(), kit::Value::object());
  acl.setPublicReadable(true);
  EXPECT_EQ(acl.toJSONObject(), (kit::Value{{"role:*", 2}}));
  EXPECT_TRUE(acl.isPublicReadable());
  EXPECT_FALSE(acl.isPublicWritable());
}

TEST(OrbitraACL, AccountGrantsUseTheUserIdOrTheRoleName) {
  const auto user = account(OrbitraAccount::kUser, "1234", "alice");
  const auto role = account(OrbitraAccount::kRole, "r-9", "editors");
  // Kind 5 is neither user nor role, so like the null account it adds no entry.
  const auto other = account(static_cast<OrbitraAccount::Kind>(5), "x", "y");
  OrbitraACL acl;
  acl.setAccountWritable(&user, true);
  acl.setAccountReadable(&user, true);
  acl.setAccountReadable(&role, true);
  acl.setAccountReadable(&other, true);
  acl.setAccountReadable(nullptr, true);
  acl.setPublicReadable(true);
  // The user was granted write and then read, so its entry is 3; the role is keyed by its name,
  // not its id.
  EXPECT_EQ(acl.toJSONObject(), (kit::Value{{"user:1234", 3}, {"role:editors", 2}, {"role:*", 2}}));
  EXPECT_TRUE(acl.isAccountWritable(&user));
  EXPECT_FALSE(acl.isAccountWritable(&role));
  EXPECT_FALSE(acl.isAccountReadable(&other));
  EXPECT_FALSE(acl.isAccountReadable(nullptr));

  // Revoking read from 3 leaves only the write bit, 1.
  acl.setAccountReadable(&user, false);
  EXPECT_EQ(acl.role()["user:1234"], 1);
  EXPECT_FALSE(OrbitraACL::getAccountId(other).has_value());
}

TEST(OrbitraACL, JSONFormRoundTrips) {
  const kit::Value form{{"role:*", 3}, {"user:7", 2}};
  // The constructor moves "role:*" into publicAccess and leaves the other keys in role();
  // toJSONObject joins them again into the same form.
  OrbitraACL acl(form);
  EXPECT_EQ(acl.publicAccess(), 3);
  EXPECT_EQ(acl.role(), (kit::Value{{"user:7", 2}}));
  EXPECT_EQ(acl.toJSONObject(), form);
  const auto seven = account(OrbitraAccount::kUser, "7", "");
  EXPECT_TRUE(acl.isAccountReadable(&seven));
  EXPECT_FALSE(acl.isAccountWritable(&seven));
}
