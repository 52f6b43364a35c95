#pragma once
// Criteria for listing things on the platform: a JSON condition object. Each member is a field
// with a plain value (equality) or an object holding one operator ("$ne", "$gt", "$lt", "$gte",
// "$lte", "$in", "$nin", "$size", "$regex") and its value; "$and" and "$or" join two condition
// objects. A later condition on a field replaces the earlier one. Every condition operation returns
// the query, so calls chain; an empty field name or a null value leaves the query unchanged.

#include <cstdint>
#include <memory>
#include <string>

#include "kit/foundation/Value.h"

namespace orbitra {

class OrbitraQuery {
 public:
  enum Operator { kNe = 0, kGt, kLt, kGte, kLte, kIn, kNin, kSize, kRegex };

  OrbitraQuery() = default;
  virtual ~OrbitraQuery() = default;

  OrbitraQuery& equals(const std::string& key, const kit::Value& value);
  OrbitraQuery& notEqual(const std::string& key, const kit::Value& value);
  OrbitraQuery& greaterThan(const std::string& key, const kit::Value& value);
  OrbitraQuery& lessThan(const std::string& key, const kit::Value& value);
  OrbitraQuery& greaterThanEqualTo(const std::string& key, const kit::Value& value);
  OrbitraQuery& lessThanEqualTo(const std::string& key, const kit::Value& value);
  // `values` must be an array.
  OrbitraQuery& in(const std::string& key, const kit::Value& values);
  OrbitraQuery& notIn(const std::string& key, const kit::Value& values);
  // 0 leaves the query unchanged.
  OrbitraQuery& size(const std::string& key, std::int32_t count);
  OrbitraQuery& regExp(const std::string& key, const std::string& pattern);
  // "^" + text and text + "$"; the text is not escaped, so it is itself a pattern.
  OrbitraQuery& startsWith(const std::string& key, const std::string& text);
  OrbitraQuery& endsWith(const std::string& key, const std::string& text);
  // With a non-empty other query: this query becomes {"$and": [old conditions, other's conditions]}.
  // The other's condition object is joined itself, not copied: conditions it takes later (until its
  // own next join) are part of this query too. Conditions added here after the join go beside "$and".
  OrbitraQuery& andQueryWithSubqueries(const OrbitraQuery& other);
  OrbitraQuery& orQueryWithSubqueries(const OrbitraQuery& other);

  // The condition object as requests send it.
  kit::Value getQuery() const;

  // A copy takes its own top-level condition object; joined objects stay shared.
  OrbitraQuery(const OrbitraQuery& other);
  OrbitraQuery& operator=(const OrbitraQuery& other);

  // Non-zero flag: descending (-1), else ascending (1). Not sent by the user listing.
  void addSort(const std::string& key, std::int32_t descending);
  const kit::Value& getSort() const { return sort_; }

  std::int32_t limit = 0;
  std::int32_t skip = 0;

 protected:
  // One operator condition by number; any other number does nothing.
  OrbitraQuery& put(int op, const std::string& key, const kit::Value& value);

 private:
  // One condition object: plain members, and at most one join of two condition objects.
  struct Conditions {
    kit::Value members = kit::Value::object();
    std::string joinOperator;
    std::shared_ptr<const Conditions> left;
    std::shared_ptr<const Conditions> right;
    bool empty() const { return members.empty() && joinOperator.empty(); }
    kit::Value value() const;
  };

  OrbitraQuery& join(const char* op, const OrbitraQuery& other);
  void set(const std::string& key, kit::Value value);

  std::shared_ptr<Conditions> query_ = std::make_shared<Conditions>();
  kit::Value sort_ = kit::Value::object();
};

// Conditions on the platform's user fields.
class OrbitraUserQuery : public OrbitraQuery {
 public:
  OrbitraUserQuery& equalsUserName(const std::string& name);
  OrbitraUserQuery& notEqualsUserName(const std::string& name);
  // The id as a 64-bit number.
  OrbitraUserQuery& equalsUserId(const std::string& userId);
  // The id as it is written.
  OrbitraUserQuery& notEqualsUserId(const std::string& userId);
  OrbitraUserQuery& equalsPlatform(const std::string& platform);
  OrbitraUserQuery& notEqualsPlatform(const std::string& platform);
  // 0, 1 or 2, sent as decimal text; other values do nothing.
  OrbitraUserQuery& equalsSex(std::int32_t sex);
  OrbitraUserQuery& notEqualsSex(std::int32_t sex);
};

}  // namespace orbitra
