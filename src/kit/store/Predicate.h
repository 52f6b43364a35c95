#pragma once
// What a fetch asks for: conditions on attributes (all of which must hold), the order, a limit.
// Values are always bound as SQL parameters, so no value can change the query.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

class Predicate {
 public:
  struct Term {
    enum Kind { kEquals, kLike };
    std::string attribute;
    Kind kind = kEquals;
    Value value;                   // kEquals: compared after conversion to the attribute's type; null
                                   // matches an unset attribute. kLike: the pattern text.
    bool caseInsensitive = false;  // kLike only
  };

  // The empty predicate matches every object.
  Predicate() = default;

  static Predicate equals(std::string attribute, Value value);
  // `*` matches any run of characters (also none), `?` exactly one character; every other
  // character, backslash included, matches itself. The whole text must match. Case-sensitive
  // unless asked otherwise; then both sides are compared under full Unicode case folding (the
  // default folding, not the Turkic one): "STRASSE" matches "straße", "ΣΟΦΟΣ" matches "σοφος",
  // "İ" matches "i̇" but not "i". `?` still takes one character of the text, however many
  // characters it folds to.
  static Predicate like(std::string attribute, std::string pattern, bool caseInsensitive = false);

  // Both must hold.
  Predicate operator&&(const Predicate& other) const;

  bool matchesAll() const { return terms_.empty(); }
  const std::vector<Term>& terms() const { return terms_; }

 private:
  std::vector<Term> terms_;
};

struct SortKey {
  SortKey(std::string attribute, bool ascending = true)
      : attribute(std::move(attribute)), ascending(ascending) {}

  std::string attribute;
  bool ascending = true;
};

// Objects of `entity` matching `predicate`, ordered by `sort` (unset values first when ascending;
// ties in the order the objects were first saved), at most `limit` of them.
struct FetchRequest {
  FetchRequest(std::string entity, Predicate predicate = {}, std::vector<SortKey> sort = {},
               std::optional<size_t> limit = std::nullopt)
      : entity(std::move(entity)), predicate(std::move(predicate)), sort(std::move(sort)), limit(limit) {}

  std::string entity;
  Predicate predicate;
  std::vector<SortKey> sort;
  std::optional<size_t> limit;
};

// The `like` comparison on UTF-8 text, character by character.
bool likeMatches(std::string_view text, std::string_view pattern, bool caseInsensitive);

}  // namespace kit
