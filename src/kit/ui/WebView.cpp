/*
 * Shows web pages as a simplified reading of their HTML. navigate asks the delegate, hands any
 * address that is not a page to the application, records history, then either starts an HTTP load
 * or finishes a local page on the next turn of the main queue. HTTP loads never follow redirects
 * themselves: each Location goes through followRedirect, which limits hops, resolves the address,
 * drops headers across origins, asks the delegate again and refuses local targets and
 * https-to-http downgrades. finish stores the request and HTML, readPage turns the HTML into
 * headings, texts and links, and showPage lays these out in a scroll view whose link buttons
 * resolve their href against the current request. evaluateScript runs nothing: it logs the script
 * and answers from a handler, canned answers or the page body.
 */
#include "kit/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "kit/dispatch/Dispatch.h"
#include "kit/net/URL.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Text.h"

namespace kit {

namespace {

// Schemes the view shows itself; everything else belongs to another app.
bool isPageScheme(const std::string& scheme) {
  // Compared as written; schemeOf lowers the scheme first, so "HTTPS" also counts as a page
  // scheme.
  return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "file" || scheme == "data";
}

std::string schemeOf(const std::string& url) {
  // The scheme is the text before the first colon, in lower case: "tel:123" gives "tel". With no
  // colon, or one at the start, it is empty, and an empty scheme is not a page scheme, so navigate
  // hands such an address to the application.
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool isRedirectStatus(int status) {
  // Only these five statuses redirect; any other answer, 300 and 304 included, is shown with its
  // body.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// URL-loading error numbers of the failures a redirect can end in.
constexpr long kBadURLCode = -1000;
constexpr long kTooManyRedirectsCode = -1007;
constexpr long kInsecureRedirectCode = -1022;

bool sameOrigin(const std::string& a, const std::string& b) {
  // Both addresses must parse and agree on scheme, host and port; if either does not parse, they
  // are not the same origin, so a redirect then carries no headers.
  const auto first = parseURL(a);
  const auto second = parseURL(b);
  return first && second && first->scheme == second->scheme && first->host == second->host &&
         first->port == second->port;
}

std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A fixed set of white-space characters, independent of the C locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void appendUtf8(std::string& out, unsigned long code) {
  // Zero, values past 0x10FFFF and surrogates become U+FFFD. Example: 0xE9 takes the two-byte
  // branch and gives 0xC3 0xA9.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Character references replaced by their characters; unknown ones stay as written.
std::string decodeEntities(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.push_back(text[i]);
      continue;
    }
    const size_t semi = text.find(';', i);
    // A reference must end with ';' within 10 characters of the '&'; otherwise the '&' is kept and
    // scanning goes on with the next character.
    if (semi == std::string::npos || semi - i > 10) {
      out.push_back('&');
      continue;
    }
    const std::string name = text.substr(i + 1, semi - i - 1);
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    // Names are matched case-sensitively, so "&AMP;" stays as written.
    if (auto found = named.find(name); found != named.end()) {
      out += found->second;
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits = name.substr(hex ? 2 : 1);
      // At most 7 digits keeps std::stoul in range; larger code points are still replaced by
      // appendUtf8. Example: "&#x41;" gives "A".
      if (digits.empty() || digits.size() > 7 ||
          !std::all_of(digits.begin(), digits.end(),
                       [hex](char c) { return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                                  : std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        out.push_back('&');
        continue;
      }
      appendUtf8(out, std::stoul(digits, nullptr, hex ? 16 : 10));
    } else {
      out.push_back('&');
      continue;
    }
    // Jumps to the ';' so the loop's increment resumes just after the whole reference.
    i = semi;
  }
  return out;
}

// Runs of white space as one space, none at either end.
std::string collapsed(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (isSpace(c)) {
      // The flag is only set once something was written, so leading white space is dropped, and
      // trailing white space never produces a space. Example: "  a \n b  " gives "a b".
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

// One tag of the page: its name in lower case, whether it closes, and its href when it has one.
struct Tag {
  std::string name;
  bool closing = false;
  std::optional<std::string> href;
};

// Reads the tag starting at `at` ('<'); `end` receives the position after it.
std::optional<Tag> readTag(const std::string& html, size_t at, size_t& end) {
  // Fails when there is no name ("< b", "<!DOCTYPE"), a quoted value is unterminated, or no '>'
  // follows; the caller decides what the '<' was.
  size_t i = at + 1;
  Tag tag;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const size_t nameStart = i;
  while (i < html.size() && std::isalnum(static_cast<unsigned char>(html[i]))) ++i;
  if (i == nameStart) return std::nullopt;
  tag.name = lowered(html.substr(nameStart, i - nameStart));
  // Attributes, with quoted values that may hold '>'.
  while (i < html.size() && html[i] != '>') {
    // Skipping '/' lets a self-closing form such as "<br/>" parse.
    if (isSpace(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    const size_t attrStart = i;
    while (i < html.size() && !isSpace(html[i]) && html[i] != '=' && html[i] != '>') ++i;
    const std::string attr = lowered(html.substr(attrStart, i - attrStart));
    while (i < html.size() && isSpace(html[i])) ++i;
    // An attribute without '=' has no value and is passed over.
    if (i >= html.size() || html[i] != '=') continue;
    ++i;
    while (i < html.size() && isSpace(html[i])) ++i;
    std::string value;
    if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
      const char quote = html[i++];
      const size_t close = html.find(quote, i);
      if (close == std::string::npos) return std::nullopt;
      value = html.substr(i, close - i);
      i = close + 1;
    } else {
      const size_t valueStart = i;
      while (i < html.size() && !isSpace(html[i]) && html[i] != '>') ++i;
      value = html.substr(valueStart, i - valueStart);
    }
    // Only href is kept, with its entities decoded; when it appears twice the last one wins.
    if (attr == "href") tag.href = decodeEntities(value);
  }
  if (i >= html.size()) return std::nullopt;
  // `end` is only written on success.
  end = i + 1;
  return tag;
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool isHeading(const std::string& name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

// Elements whose text is shown.
bool showsText(const std::string& name) {
  return isHeading(name) ||
         isOneOf(name, {"body", "p", "div", "li", "span", "a", "td", "th", "label", "b", "strong", "em", "i",
                        "small", "section", "article", "header", "footer", "main", "center", "dd", "dt", "font",
                        "caption", "button"});
}

// Elements that start a new line.
bool breaksLine(const std::string& name) {
  return isHeading(name) || isOneOf(name, {"p", "div", "li", "br", "tr", "ul", "ol", "table", "section", "article",
                                           "header", "footer", "main", "form", "center", "dd", "dt", "hr", "body"});
}

// Elements whose content is never shown.
bool hidesContent(const std::string& name) {
  return isOneOf(name, {"head", "script", "style", "title", "noscript", "template", "textarea", "select"});
}

}  // namespace

// Text is kept only inside at least one shown element and outside hidden content; both counters
// are clamped at zero, so stray closing tags cannot drive them negative.
std::vector<WebView::PageItem> WebView::readPage(const std::string& html) {
  std::vector<PageItem> items;
  std::string buffer;
  bool bufferIsHeading = false;
  int shown = 0, headings = 0;
  std::optional<std::string> hiddenUntil;  // the closing tag that ends hidden content
  std::optional<PageItem> link;
  auto flush = [&] {
    // Entities are decoded after buffering, and the text counts as a heading when any non-space
    // character arrived inside a heading element.
    std::string text = collapsed(decodeEntities(buffer));
    if (!text.empty()) items.push_back({bufferIsHeading ? PageItem::Heading : PageItem::Text, std::move(text), {}});
    buffer.clear();
    bufferIsHeading = false;
  };
  for (size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      // Text outside every shown element, such as text before <body>, is dropped.
      if (!hiddenUntil && shown > 0) {
        if (link) {
          link->text.push_back(html[i]);
        } else {
          if (headings > 0 && !isSpace(html[i])) bufferIsHeading = true;
          buffer.push_back(html[i]);
        }
      }
      ++i;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      const size_t close = html.find("-->", i + 4);
      // An unterminated comment swallows the rest of the page.
      i = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    size_t end = i + 1;
    auto tag = readTag(html, i, end);
    if (!tag) {
      // Not a tag ("a < b", "<!DOCTYPE ...>"): skip a declaration, else keep the character as text.
      if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
        const size_t close = html.find('>', i);
        i = close == std::string::npos ? html.size() : close + 1;
      } else if (i + 1 < html.size() && (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/')) {
        // Parsing stops here; whatever the buffer and an open link already hold is still emitted
        // after the loop.
        break;  // a tag cut off by the end of the page
      } else {
        if (!hiddenUntil && shown > 0) (link ? link->text : buffer).push_back('<');
        ++i;
      }
      continue;
    }
    i = end;
    // Inside hidden content every tag is ignored except a closing tag of the same name, e.g.
    // "</script>".
    if (hiddenUntil) {
      if (tag->closing && tag->name == *hiddenUntil) hiddenUntil.reset();
      continue;
    }
    if (!tag->closing && hidesContent(tag->name)) {
      hiddenUntil = tag->name;
      continue;
    }
    // An <a> without href is not a link: its text joins the ordinary text.
    if (tag->name == "a") {
      if (!tag->closing && tag->href) {
        flush();
        link = PageItem{PageItem::Link, {}, *tag->href};
      } else if (tag->closing && link) {
        link->text = collapsed(decodeEntities(link->text));
        // A link with no text shows its href instead.
        if (link->text.empty()) link->text = link->href;
        items.push_back(std::move(*link));
        link.reset();
      }
    }
    // Line-breaking tags inside a link do not flush, so the link stays a single item.
    if (breaksLine(tag->name) && !link) flush();
    // "a" is among the shown elements, so link text is counted as visible.
    if (showsText(tag->name)) shown = std::max(0, shown + (tag->closing ? -1 : 1));
    if (isHeading(tag->name)) headings = std::max(0, headings + (tag->closing ? -1 : 1));
  }
  if (link) {
    link->text = collapsed(decodeEntities(link->text));
    if (link->text.empty()) link->text = link->href;
    items.push_back(std::move(*link));
  }
  flush();
  return items;
}

std::optional<std::string> WebView::resolveLink(const std::string& href, const std::string& pageURL) {
  const std::string link = collapsed(href);
  // Checked after white space is collapsed and case is lowered, so " JavaScript:x" is refused too.
  if (lowered(link).rfind("javascript:", 0) == 0) return std::nullopt;
  if (link.empty()) return pageURL;
  // An address of its own: a scheme before any path, query or fragment.
  const size_t colon = link.find(':');
  // A scheme counts only before any '/', '?' or '#': "mailto:x" is returned as is, while "a/b:c"
  // is resolved as a path.
  if (colon != std::string::npos && colon > 0 && link.find_first_of("/?#") > colon &&
      std::isalpha(static_cast<unsigned char>(link[0]))) {
    return link;
  }
  const size_t schemeEnd = pageURL.find("://");
  // A page address without "://" (about:blank, data:) has no origin, so the relative link comes
  // back unchanged.
  if (schemeEnd == std::string::npos) return link;
  const size_t pathStart = pageURL.find_first_of("/?#", schemeEnd + 3);
  // The origin is the scheme, host and port, up to the first '/', '?' or '#'.
  const std::string origin = pageURL.substr(0, pathStart);
  if (link.rfind("//", 0) == 0) return pageURL.substr(0, schemeEnd + 1) + link;
  const std::string withoutFragment = pageURL.substr(0, pageURL.find('#'));
  // A fragment replaces the page's fragment and keeps its query.
  if (link[0] == '#') return withoutFragment + link;
  const std::string withoutQuery = withoutFragment.substr(0, withoutFragment.find('?'));
  if (link[0] == '?') return withoutQuery + link;
  std::string path;
  if (link[0] == '/') {
    path = link;
  } else {
    const std::string pagePath = pathStart == std::string::npos ? "/" : withoutQuery.substr(origin.size());
    path = (pagePath.empty() ? std::string("/") : pagePath.substr(0, pagePath.rfind('/') + 1)) + link;
  }
  // Dot segments of the path (not of its query).
  const size_t queryAt = path.find_first_of("?#");
  const std::string tail = queryAt == std::string::npos ? "" : path.substr(queryAt);
  std::vector<std::string> segments;
  std::string rest = path.substr(0, queryAt);
  // Segments start after the leading slash; ".." drops the previous segment but never climbs above
  // the root, and a final "." or ".." leaves an empty segment so the result ends in '/'. Example:
  // "/a/b/../c/." gives segments a, c, "" and so "/a/c/".
  size_t start = 1;
  while (start <= rest.size()) {
    const size_t slash = rest.find('/', start);
    const std::string segment = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const bool last = slash == std::string::npos;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    if (last) break;
    start = slash + 1;
  }
  std::string resolved = origin;
  for (const auto& segment : segments) {
    resolved += '/';
    resolved += segment;
  }
  if (segments.empty()) resolved += '/';
  resolved += tail;
  return resolved;
}

std::string WebView::bodyOf(const std::string& html) {
  // Searching a lowered copy finds the tags in any case; positions match the original because
  // lowering changes no lengths.
  const std::string lower = lowered(html);
  size_t open = lower.find("<body");
  if (open == std::string::npos) return html;
  open = lower.find('>', open);
  if (open == std::string::npos) return html;
  const size_t close = lower.rfind("</body");
  // With no closing tag, or one before the opening tag, the body runs to the end; with no <body>
  // tag or no '>' after it, the whole HTML is returned.
  return html.substr(open + 1, close == std::string::npos || close < open ? std::string::npos : close - open - 1);
}

void WebView::showPage() {
  // Each call rebuilds the page view from pageItems_, replacing the previous one.
  if (pageView_) pageView_->removeFromSuperview();
  auto scroll = std::make_shared<ScrollView>(bounds());
  scroll->setAutoresizingMask(autoresizing::FlexibleSize);
  scroll->setBackgroundColor(Color::clear());
  pageView_ = scroll;
  insertSubview(pageView_, 0);
  const double margin = 15, spacing = 12;
  const double width = std::max(0.0, bounds().width() - 2 * margin);
  // Texts are measured a little narrower than they are shown, so a line that only just fits by the
  // measure is never cut when drawn.
  const double measureWidth = std::max(1.0, width - 12);
  double y = 20;
  // The buttons hold the view only weakly; they live inside its own subtree, so a strong capture
  // would keep it alive forever.
  std::weak_ptr<View> weak = shared_from_this();
  for (const auto& item : pageItems_) {
    if (item.kind == PageItem::Link) {
      const Font font = Font::system(16);
      // A link is at least 40 high, or its text height plus 16: a 19-high title gives max(40, 35)
      // = 40.
      const double height = std::max(40.0, textSize(item.text, font, Size{measureWidth, kUnlimited}).height + 16);
      auto button = std::make_shared<Button>(Rect(margin, y, width, height));
      button->setTitle(item.text);
      button->setTitleColor(Color::hex(0x1a6fd6));
      button->setTitleColor(Color::hex(0x0d4a94), controlstate::Highlighted);
      button->titleLabel()->setFont(font);
      button->setContentHorizontalAlignment(HorizontalAlignment::Left);
      button->setAutoresizingMask(autoresizing::FlexibleWidth);
      const std::string href = item.href;
      button->addAction(ControlEvent::TouchUpInside, [weak, href](Control&) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        // The link is resolved against the request shown at the time of the tap.
        const std::string base = self->request_ ? self->request_->url : std::string();
        if (auto url = resolveLink(href, base)) self->followLinkFromPage(*url);
      });
      scroll->addSubview(button);
      y += height + spacing / 2;
      continue;
    }
    const bool heading = item.kind == PageItem::Heading;
    const Font font = heading ? Font::boldSystem(20) : Font::system(15);
    const double height = textSize(item.text, font, Size{measureWidth, kUnlimited}).height;
    auto label = std::make_shared<Label>(Rect(margin, y, width, height));
    label->setText(item.text);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setTextColor(heading ? Color::hex(0x333333) : Color::hex(0x666666));
    label->setAutoresizingMask(autoresizing::FlexibleWidth);
    scroll->addSubview(label);
    y += height + spacing;
  }
  // The content ends 20 below the last item.
  scroll->setContentSize(Size{bounds().width(), y + 20});
}

WebView::WebView(const Rect& frame) : View(frame) { setBackgroundColor(Color::white()); }

WebView::~WebView() {
  // Clearing the delegates first keeps the cancelled load from calling back into a destroyed view.
  if (loading_) loading_->clearDelegatesAndCancel();
}

void WebView::loadRequest(const WebRequest& request) { navigate(request, WebNavigationType::Other, true); }

void WebView::followLinkFromPage(const std::string& url, WebNavigationType type) {
  // A link followed from the page is recorded in history like a new load.
  navigate(WebRequest{url, {}}, type, true);
}

void WebView::reload() {
  // Reload and back/forward pass record = false, so history is left as it is.
  if (request_) navigate(*request_, WebNavigationType::Reload, false);
}

void WebView::goBack() {
  if (!canGoBack()) return;
  // The index moves before navigating, and navigate then leaves history untouched.
  --index_;
  navigate(history_[index_], WebNavigationType::BackForward, false);
}

void WebView::goForward() {
  if (!canGoForward()) return;
  ++index_;
  navigate(history_[index_], WebNavigationType::BackForward, false);
}

void WebView::addToHistory(const WebRequest& request) {
  // Entries ahead of the current one are dropped: with [A, B, C] at index 0, adding D gives [A, D]
  // at index 1.
  if (!history_.empty()) history_.resize(index_ + 1);
  history_.push_back(request);
  index_ = history_.size() - 1;
}

void WebView::navigate(const WebRequest& request, WebNavigationType type, bool record) {
  // Holds the view alive across delegate calls that might release it.
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->webViewShouldStartLoad(*this, request, type)) return;
  const std::string scheme = schemeOf(request.url);
  if (!isPageScheme(scheme)) {
    // Phone numbers, mail and other apps' addresses leave the app instead of loading here.
    Application::shared().openURL(request.url);
    return;
  }
  // The old load is cancelled before anything is recorded, so its completion cannot finish over
  // the new page.
  stopLoading();
  if (record) addToHistory(request);
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  if (scheme == "http" || scheme == "https") {
    startNetworkLoad(request);
    return;
  }
  // Local pages have no content of their own here; they finish on the next turn of the loop.
  auto weakSelf = std::weak_ptr<View>(keep);
  // about:, file: and data: pages finish with empty HTML, after webViewDidStartLoad has already
  // been sent.
  mainQueue().async([weakSelf, request] {
    if (auto self = std::static_pointer_cast<WebView>(weakSelf.lock())) self->finish(request, {});
  });
}

void WebView::startNetworkLoad(const WebRequest& request, int hops) {
  auto http = HttpRequest::make(request.url);
  for (const auto& [name, value] : request.headers) http->addHeader(name, value);
  // Each hop gets a fresh request with the same settings.
  http->setDefaultResponseEncoding(TextEncoding::kUTF8);
  // Each hop is the delegate's to allow, as on a phone: the client hands the redirect back.
  http->setFollowsRedirects(false);
  std::weak_ptr<View> weak = shared_from_this();
  http->setCompletion([weak, request, hops](HttpRequest& answer) {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    if (!self) return;
    // The finished request is dropped first, so a redirect's next load or a later stopLoading does
    // not cancel it.
    self->loading_.reset();
    if (isRedirectStatus(answer.responseStatusCode())) {
      // A redirect without a usable Location is shown as an ordinary answer, body and all.
      if (auto location = answer.responseHeader("Location"); location && !location->empty()) {
        self->followRedirect(request, *location, hops + 1);
        return;
      }
    }
    WebRequest shown = request;
    // The page is recorded under the address the response reports, when it reports one.
    if (!answer.responseURL().empty()) shown.url = answer.responseURL();
    self->finish(shown, answer.responseString());
  });
  http->setFailure([weak](HttpRequest& answer) {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    if (!self) return;
    self->loading_.reset();
    // A failure without an error object is reported with a default HttpError.
    const HttpError error = answer.error().value_or(HttpError{});
    self->fail(Error{kWebViewErrorDomain, error.urlErrorCode(), error.message});
  });
  loading_ = http;
  // sent_ grows by one entry for every request sent, each redirect hop included.
  sent_.push_back(request);
  http->startAsynchronous();
}

void WebView::followRedirect(const WebRequest& from, const std::string& location, int hops) {
  auto keep = shared_from_this();
  // hops counts the redirects taken; the load fails once it exceeds HttpRequest::kMaxRedirects.
  if (hops > HttpRequest::kMaxRedirects) {
    fail(Error{kWebViewErrorDomain, kTooManyRedirectsCode, "too many redirects"});
    return;
  }
  // The Location is resolved against the address that sent the redirect, so a relative one works.
  const auto target = resolveLink(location, from.url);
  if (!target) {
    fail(Error{kWebViewErrorDomain, kBadURLCode, "redirect to an address that is not one"});
    return;
  }
  // The page's own headers go on to its own origin only: another site learns none of them.
  WebRequest hop{*target, sameOrigin(from.url, *target) ? from.headers : HttpHeaders{}};
  // A refused hop simply stops: neither finish nor fail is reported.
  if (auto d = delegate(); d && !d->webViewShouldStartLoad(*this, hop, WebNavigationType::Other)) return;
  const std::string scheme = schemeOf(hop.url);
  if (!isPageScheme(scheme)) {
    Application::shared().openURL(hop.url);
    return;
  }
  if (scheme != "http" && scheme != "https") {
    fail(Error{kWebViewErrorDomain, kBadURLCode, "redirect to a local page refused"});
    return;
  }
  // Only a downgrade is refused; http to https is allowed.
  if (schemeOf(from.url) == "https" && scheme == "http") {
    fail(Error{kWebViewErrorDomain, kInsecureRedirectCode, "redirect from https to plain http refused"});
    return;
  }
  startNetworkLoad(hop, hops);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  // Without a base URL the page is about:blank, so relative links on it resolve to themselves.
  const WebRequest request{baseURL.empty() ? std::string("about:blank") : baseURL, {}};
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->webViewShouldStartLoad(*this, request, WebNavigationType::Other)) return;
  stopLoading();
  addToHistory(request);
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  std::weak_ptr<View> weak = keep;
  // The HTML is copied into the task and shown on the next turn of the main queue.
  mainQueue().async([weak, request, html] {
    if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->finish(request, html);
  });
}

void WebView::stopLoading() {
  if (!loading_) return;
  loading_->clearDelegatesAndCancel();
  loading_.reset();
}

void WebView::finish(const WebRequest& request, std::string html) {
  // The request, HTML and items are replaced before the page is rebuilt, so showPage and the link
  // buttons see the new page.
  request_ = request;
  html_ = std::move(html);
  pageItems_ = readPage(html_);
  showPage();
  setNeedsDisplay();
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::fail(const Error& error) {
  if (auto d = delegate()) d->webViewDidFailLoad(*this, error);
}

std::string WebView::evaluateScript(const std::string& script) {
  // Every script is logged; the handler answers first, then an exact match in answers_, then the
  // known body, else an empty string.
  scripts_.push_back(script);
  if (scriptHandler_) {
    if (auto answer = scriptHandler_(script)) return *answer;
  }
  auto it = answers_.find(script);
  if (it != answers_.end()) return it->second;
  // The page's body is known without running anything.
  if (script == "document.body.innerHTML") return bodyOf(html_);
  return std::string();
}

}  // namespace kit
