/*
 * Drives expat over the XML text and builds the dictionary tree in its callbacks. onStart opens a
 * node under the top of stack_, onText collects character data into text_, and storeText moves
 * that text into the open node at each tag. onEnd closes the node and collapses a leaf to its
 * string. stack_ holds raw pointers into root_ that are valid only during the constructor's parse,
 * which clears them. The KORUXmlDictionary helpers then read the finished nodes.
 */
#include "passport/KORUXmlDictionary.h"

#include <expat.h>

#include <algorithm>

namespace koru {

namespace {

constexpr const char* kBodyName = "bodyName";
constexpr const char* kText = "text";

// Whitespace-only text gives empty, which storeText drops, so indentation between tags is never
// stored; "  ab " gives "ab".
std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const size_t begin = text.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

// Adds `value` under `key`: set when new, appended to a list, else both become a list.
kit::Value& addUnder(kit::Value& node, const std::string& key, kit::Value value) {
  auto found = node.find(key);
  if (found == node.end()) return node[key] = std::move(value);
  if (found->is_array()) {
    found->push_back(std::move(value));
    return found->back();
  }
  // A second value under one key turns both into a list: key item holding X, adding Y, gives [X,
  // Y] and returns Y.
  kit::Value pair = kit::Value::array({std::move(*found), std::move(value)});
  *found = std::move(pair);
  return found->back();
}

}  // namespace

KORUXmlDictionaryParser::KORUXmlDictionaryParser(std::string_view xml) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  // A creation failure returns with complete_ false and root_ null.
  if (!parser) return;
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, &onStart, &onEnd);
  XML_SetCharacterDataHandler(parser, &onText);
  XML_SetCdataSectionHandler(parser, &onCDataStart, &onCDataEnd);
  // Kept so onStart can stop the parse from inside a callback.
  parser_ = parser;
  // Fed in pieces that fit the parser's int length.
  constexpr size_t kPiece = 1 << 20;
  bool parsed = true;
  do {
    // 2.5 MiB goes in as 1, 1 and 0.5 MiB, with only the last piece flagged final; empty input
    // still makes one final call.
    const size_t length = std::min(xml.size(), kPiece);
    const bool last = length == xml.size();
    if (XML_Parse(parser, xml.data(), static_cast<int>(length), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      // A stop from onStart also fails this call, so a too-deep document leaves the loop here too.
      parsed = false;
      break;
    }
    xml.remove_prefix(length);
  } while (!xml.empty());
  XML_ParserFree(parser);
  parser_ = nullptr;
  // The pointers in stack_ point into root_ and must not outlive this pass.
  stack_.clear();
  complete_ = parsed && !tooDeep_;
  // A null root_ makes dictionaryWithXMLString return none.
  if (!complete_) root_ = kit::Value();
}

bool KORUXmlDictionaryParser::hasChildNodes(const kit::Value& node) {
  if (!node.is_object()) return false;
  for (const auto& [key, value] : node.items()) {
    if (key != kText && key != kBodyName) return true;
  }
  return false;
}

void KORUXmlDictionaryParser::onStart(void* self, const char* name, const char** /*attributes*/) {
  auto* parser = static_cast<KORUXmlDictionaryParser*>(self);
  if (parser->tooDeep_) return;
  // stack_ holds one pointer per open element, so at most kMaxDepth are open; one more stops the
  // parse for good.
  if (parser->stack_.size() >= kMaxDepth) {
    parser->tooDeep_ = true;
    XML_StopParser(static_cast<XML_Parser>(parser->parser_), XML_FALSE);
    return;
  }
  // Text before this tag belongs to the parent: <a>x<b>y</b>z</a> gives a the text list [x, z] and
  // b the string y.
  parser->storeText();
  kit::Value node = {{kBodyName, name}};
  if (parser->stack_.empty()) {
    parser->root_ = std::move(node);
    parser->stack_.push_back(&parser->root_);
    return;
  }
  // Earlier siblings are closed, so moving them into a list leaves no open pointer behind.
  parser->stack_.push_back(&addUnder(*parser->top(), name, std::move(node)));
}

void KORUXmlDictionaryParser::onEnd(void* self, const char* name) {
  auto* parser = static_cast<KORUXmlDictionaryParser*>(self);
  if (parser->tooDeep_) return;
  // Flushes the element's trailing text into it before it closes.
  parser->storeText();
  if (parser->stack_.empty()) return;
  // The root is never collapsed, so <a>x</a> still yields an object with bodyName a and text x.
  kit::Value* ending = parser->top();
  parser->stack_.pop_back();
  // Looked at in place: copying the subtree at every closing tag costs the square of the depth.
  if (hasChildNodes(*ending) || parser->stack_.empty()) return;
  // A leaf is kept as its text.
  *ending = KORUXmlDictionary::innerText(*ending);
  (void)name;
}

void KORUXmlDictionaryParser::onText(void* self, const char* text, int length) {
  auto* parser = static_cast<KORUXmlDictionaryParser*>(self);
  // Text inside CDATA is skipped, not added.
  if (!parser->inCData_) parser->text_.append(text, static_cast<size_t>(length));
}

void KORUXmlDictionaryParser::onCDataStart(void* self) {
  static_cast<KORUXmlDictionaryParser*>(self)->inCData_ = true;
}

void KORUXmlDictionaryParser::onCDataEnd(void* self) {
  static_cast<KORUXmlDictionaryParser*>(self)->inCData_ = false;
}

void KORUXmlDictionaryParser::storeText() {
  const std::string piece = trimmed(text_);
  text_.clear();
  // text_ is cleared even when the piece is dropped, so no text carries over to the next node.
  if (piece.empty() || stack_.empty()) return;
  addUnder(*top(), kText, piece);
}

std::optional<kit::Value> KORUXmlDictionary::dictionaryWithXMLString(std::string_view xml) {
  KORUXmlDictionaryParser parser(xml);
  if (!parser.root().is_object()) return std::nullopt;
  return parser.takeRoot();
}

std::optional<kit::Value> KORUXmlDictionary::childNodes(const kit::Value& node) {
  if (!node.is_object()) return std::nullopt;
  kit::Value copy = node;
  copy.erase(kText);
  copy.erase(kBodyName);
  // No children left gives none rather than an empty object.
  if (copy.empty()) return std::nullopt;
  return copy;
}

std::string KORUXmlDictionary::nodeName(const kit::Value& node) {
  if (!node.is_object()) return {};
  auto found = node.find(kBodyName);
  // Collapsed leaves are strings with no name, so they give empty.
  return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string KORUXmlDictionary::innerText(const kit::Value& node) {
  if (node.is_string()) return node.get<std::string>();
  if (!node.is_object()) return {};
  auto found = node.find(kText);
  if (found == node.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  std::string joined;
  if (found->is_array()) {
    for (const auto& piece : *found) {
      // Pieces are joined with newlines: [x, z] gives x and z on two lines.
      if (!joined.empty()) joined += "\n";
      if (piece.is_string()) joined += piece.get<std::string>();
    }
  }
  return joined;
}

}  // namespace koru
