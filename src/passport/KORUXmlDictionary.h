#pragma once
// Reads the passport's XML login results into dictionaries. Every element becomes a dictionary with
// "bodyName" (its name), "text" (its text: one string, or a list when it came in pieces) and each
// child element under the child's name (a list when the name repeats). A leaf element is stored as
// its text alone. Attributes, comments, processing instructions and CDATA are not kept.
//
// A document nested deeper than kMaxDepth elements is refused as a whole: login results are a few
// levels deep, and a deeper tree would cost stack in everything that later copies or writes it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"

namespace koru {

class KORUXmlDictionaryParser {
 public:
  static constexpr std::size_t kMaxDepth = 256;

  // Parses at once. Only a document that parses whole is kept: a parse error (text after the
  // document element, a stray markup character, a document cut short) or nesting deeper than
  // kMaxDepth ends the pass and keeps nothing, since a partial tree can read as a different answer.
  explicit KORUXmlDictionaryParser(std::string_view xml);

  // The document element's node; null when no element was read.
  const kit::Value& root() const { return root_; }
  // The same, moved out of the parser.
  kit::Value takeRoot() { return std::move(root_); }
  bool tooDeep() const { return tooDeep_; }
  // False when the document did not parse whole.
  bool complete() const { return complete_; }

 private:
  static void onStart(void* self, const char* name, const char** attributes);
  static void onEnd(void* self, const char* name);
  static void onText(void* self, const char* text, int length);
  static void onCDataStart(void* self);
  static void onCDataEnd(void* self);
  static bool hasChildNodes(const kit::Value& node);
  void storeText();
  kit::Value* top() { return stack_.empty() ? nullptr : stack_.back(); }

  kit::Value root_;
  std::vector<kit::Value*> stack_;
  std::string text_;
  bool inCData_ = false;
  bool tooDeep_ = false;
  bool complete_ = false;
  void* parser_ = nullptr;
};

class KORUXmlDictionary {
 public:
  static std::optional<kit::Value> dictionaryWithXMLString(std::string_view xml);
  // The node without "text" and "bodyName"; none when nothing is left.
  static std::optional<kit::Value> childNodes(const kit::Value& node);
  static std::string nodeName(const kit::Value& node);
  // The node's text, pieces joined by "\n"; empty when it has none.
  static std::string innerText(const kit::Value& node);
};

}  // namespace koru
