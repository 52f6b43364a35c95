/*
 * Builds the condition object from chained calls. Each field goes through set(), which writes one
 * member of the top condition object. Joins wrap the current object and the other query's object
 * in a new one holding "$and" or "$or", and getQuery renders the tree recursively.
 */
#include "platform/modules/users/OrbitraQuery.h"

#include "kit/foundation/Text.h"

namespace orbitra {

namespace {

const char* operatorName(int op) {
  // Indexed by the Operator enum, so kNe is 0 and kRegex is 8; any other number gets no name.
  static const char* const kNames[] = {"$ne", "$gt", "$lt", "$gte", "$lte", "$in", "$nin", "$size", "$regex"};
  if (op < 0 || op >= static_cast<int>(std::size(kNames))) return nullptr;
  return kNames[op];
}

}  // namespace

OrbitraQuery::OrbitraQuery(const OrbitraQuery& other)
    : limit(other.limit), skip(other.skip), query_(std::make_shared<Conditions>(*other.query_)), sort_(other.sort_) {}

OrbitraQuery& OrbitraQuery::operator=(const OrbitraQuery& other) {
  if (this == &other) return *this;
  limit = other.limit;
  skip = other.skip;
  query_ = std::make_shared<Conditions>(*other.query_);
  sort_ = other.sort_;
  return *this;
}

kit::Value OrbitraQuery::Conditions::value() const {
  kit::Value out = members;
  // Example: members {"a":1} with an "$or" join render as {"a":1,"$or":[left,right]}, with each
  // side rendered the same way.
  if (!joinOperator.empty()) out[joinOperator] = kit::Value::array({left->value(), right->value()});
  return out;
}

kit::Value OrbitraQuery::getQuery() const { return query_->value(); }

void OrbitraQuery::set(const std::string& key, kit::Value value) {
  // One condition per field: a plain member named like the join replaces it.
  if (key == query_->joinOperator) {
    query_->joinOperator.clear();
    query_->left.reset();
    query_->right.reset();
  }
  query_->members[key] = std::move(value);
}

OrbitraQuery& OrbitraQuery::put(int op, const std::string& key, const kit::Value& value) {
  const char* name = operatorName(op);
  // Example: greaterThan("age", 18) then lessThan("age", 30) leaves {"age": {"$lt": 30}}, since
  // set replaces the field's earlier object.
  if (!name || key.empty() || value.is_null()) return *this;
  set(key, kit::Value{{name, value}});
  return *this;
}

OrbitraQuery& OrbitraQuery::equals(const std::string& key, const kit::Value& value) {
  if (!key.empty() && !value.is_null()) set(key, value);
  return *this;
}

OrbitraQuery& OrbitraQuery::notEqual(const std::string& key, const kit::Value& value) {
  return put(kNe, key, value);
}
OrbitraQuery& OrbitraQuery::greaterThan(const std::string& key, const kit::Value& value) {
  return put(kGt, key, value);
}
OrbitraQuery& OrbitraQuery::lessThan(const std::string& key, const kit::Value& value) {
  return put(kLt, key, value);
}
OrbitraQuery& OrbitraQuery::greaterThanEqualTo(const std::string& key, const kit::Value& value) {
  return put(kGte, key, value);
}
OrbitraQuery& OrbitraQuery::lessThanEqualTo(const std::string& key, const kit::Value& value) {
  return put(kLte, key, value);
}

OrbitraQuery& OrbitraQuery::in(const std::string& key, const kit::Value& values) {
  // A non-array value is ignored here, before put's own checks.
  return values.is_array() ? put(kIn, key, values) : *this;
}

OrbitraQuery& OrbitraQuery::notIn(const std::string& key, const kit::Value& values) {
  return values.is_array() ? put(kNin, key, values) : *this;
}

OrbitraQuery& OrbitraQuery::size(const std::string& key, std::int32_t count) {
  // A count of 0 is dropped; negative counts are passed on as given.
  return count == 0 ? *this : put(kSize, key, count);
}

OrbitraQuery& OrbitraQuery::regExp(const std::string& key, const std::string& pattern) {
  return put(kRegex, key, pattern);
}

OrbitraQuery& OrbitraQuery::startsWith(const std::string& key, const std::string& text) {
  // Example: startsWith("name", "a.b") sends "^a.b", where the dot matches any character.
  return put(kRegex, key, "^" + text);
}

OrbitraQuery& OrbitraQuery::endsWith(const std::string& key, const std::string& text) {
  return put(kRegex, key, text + "$");
}

OrbitraQuery& OrbitraQuery::join(const char* op, const OrbitraQuery& other) {
  // An empty other query (no members, no join) leaves this query as it is.
  if (other.query_->empty()) return *this;
  // The other's object itself: what it is given later shows in this query as well.
  auto joined = std::make_shared<Conditions>();
  joined->joinOperator = op;
  // The left side is this query's former object and the right side is the other's; both are
  // shared, not copied.
  joined->left = query_;
  joined->right = other.query_;
  query_ = std::move(joined);
  return *this;
}

OrbitraQuery& OrbitraQuery::andQueryWithSubqueries(const OrbitraQuery& other) { return join("$and", other); }
OrbitraQuery& OrbitraQuery::orQueryWithSubqueries(const OrbitraQuery& other) { return join("$or", other); }

void OrbitraQuery::addSort(const std::string& key, std::int32_t descending) {
  if (key.empty()) return;
  // Any non-zero flag gives -1, so addSort("t", 5) stores {"t": -1}, while 0 gives 1. A repeated
  // key replaces its direction.
  sort_[key] = descending != 0 ? -1 : 1;
}

OrbitraUserQuery& OrbitraUserQuery::equalsUserName(const std::string& name) {
  if (!name.empty()) equals("username", name);
  return *this;
}

OrbitraUserQuery& OrbitraUserQuery::notEqualsUserName(const std::string& name) {
  if (!name.empty()) notEqual("username", name);
  return *this;
}

OrbitraUserQuery& OrbitraUserQuery::equalsUserId(const std::string& userId) {
  // The id text is passed through the kit's integer parser, so the value sent is a number rather
  // than the text.
  if (!userId.empty()) equals("user_id", kit::integerValueOfText(userId));
  return *this;
}

OrbitraUserQuery& OrbitraUserQuery::notEqualsUserId(const std::string& userId) {
  if (!userId.empty()) notEqual("user_id", userId);
  return *this;
}

OrbitraUserQuery& OrbitraUserQuery::equalsPlatform(const std::string& platform) {
  if (!platform.empty()) equals("media_type", platform);
  return *this;
}

OrbitraUserQuery& OrbitraUserQuery::notEqualsPlatform(const std::string& platform) {
  if (!platform.empty()) notEqual("media_type", platform);
  return *this;
}

OrbitraUserQuery& OrbitraUserQuery::equalsSex(std::int32_t sex) {
  // Example: equalsSex(1) sends "1" as text; 3 or -1 change nothing.
  if (sex >= 0 && sex <= 2) equals("sex", std::to_string(sex));
  return *this;
}

OrbitraUserQuery& OrbitraUserQuery::notEqualsSex(std::int32_t sex) {
  if (sex >= 0 && sex <= 2) notEqual("sex", std::to_string(sex));
  return *this;
}

}  // namespace orbitra
