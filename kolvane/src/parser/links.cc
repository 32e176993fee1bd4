// Commands that point outside the formula: links, HTML attributes and pictures. None is trusted:
// each shows only its content (or an error node for a picture) and warns. Nothing here opens a
// file or a URL.
#include <algorithm>

#include "detail/environments.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// Never admits, whatever the command or the URL.
bool trusted(LatexParser& p, const Token& t, const std::u16string* = nullptr) {
  p.nonstrict(u"untrusted", t.text + u" is not trusted; its content is shown without it", t.span);
  return false;
}

// The raw argument with TeX's escapes of URL characters undone.
std::u16string urlArg(LatexParser& p) {
  std::u16string raw = p.rawStringArg();
  std::u16string out;
  constexpr std::u16string_view kEscaped = u"#$%&~_^{}\\";
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == u'\\' && i + 1 < raw.size() && kEscaped.find(raw[i + 1]) != std::u16string_view::npos) ++i;
    out += raw[i];
  }
  return out;
}

NodePtr href(LatexParser& p, const Token& t) {
  std::u16string url = urlArg(p);
  NodePtr body = p.mathArgument(t);
  trusted(p, t, &url);
  return body;
}

NodePtr url(LatexParser& p, const Token& t) {
  std::u16string text = urlArg(p);
  auto font = std::make_unique<FontNode>(t.span);
  font->setFont(u"texttt");
  font->body = std::make_unique<TextNode>(text, t.span);
  NodePtr node = std::move(font);
  if (p.mode == Mode::math) {
    std::vector<NodePtr> items;
    items.push_back(std::move(node));
    auto group = std::make_unique<TextGroupNode>(t.span);
    group->body = std::make_unique<RowNode>(std::move(items), t.span);
    node = std::move(group);
  }
  trusted(p, t, &text);
  return node;
}

NodePtr html(LatexParser& p, const Token& t) {
  p.rawStringArg();  // the attribute value is dropped
  NodePtr body = p.mathArgument(t);
  trusted(p, t);
  return body;
}

NodePtr includegraphics(LatexParser& p, const Token& t) {
  p.rawStringArg(true);
  std::u16string target = urlArg(p);
  trusted(p, t, &target);
  const int start = std::clamp(t.span.start, 0, p.length());
  const int end = std::clamp(std::max(t.span.end, nextRawStart(p)), start, p.length());
  std::u16string_view source = std::u16string_view(p.text()).substr(start, end - start);
  while (!source.empty() && source.back() <= u' ') source.remove_suffix(1);
  return std::make_unique<ErrorNode>(u"untrusted", std::u16string(source), SourceSpan(start, end));
}

}  // namespace

void addLinkHandlers(HandlerRegistry& r) {
  r["_href"] = href;
  r["_url"] = url;
  r["_html"] = html;
  r["_includegraphics"] = includegraphics;
}

}  // namespace kolvane
