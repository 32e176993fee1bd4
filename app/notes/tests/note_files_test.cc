/*
 * Checks how a note folder is read and written: the markdown and ink files of each page, the
 * manifest that lists the pages, and the root folder for notes. NoteFiles::of turns a folder and a
 * page entry into file paths, and the load and save calls work on those. Each markdown file ends
 * with a marker line naming its ink file, added on saving and removed on loading. Most tests write
 * raw text into a temporary folder and compare either the parsed value or the exact bytes.
 */
#include "note_files.h"

#include <gtest/gtest.h>

#include "ink_model.h"
#include "test_support.h"

namespace vellumor::notes {
namespace {

using testing::readText;
using testing::TempDir;
using testing::writeText;

NoteFiles filesOf(const std::filesystem::path& folder, const PageEntry& e) {
  auto f = NoteFiles::of(folder, e);
  EXPECT_TRUE(f.has_value());
  return *f;
}

// Builds the entry by hand with a fixed id, so the file names and the marker text are known in
// advance.
PageEntry flowPage(const std::string& id) {
  PageEntry e;
  e.id = id;
  e.md = "pages/" + id + ".md";
  e.ink = "pages/" + id + ".ink.json";
  return e;
}

TEST(PageText, ReadingStripsTheMarker) {
  TempDir dir;
  const NoteFiles f = filesOf(dir.path(), flowPage("ab12cd34"));
  ASSERT_EQ(f.inkMarker(), "<!-- ink: ab12cd34.ink.json -->");
  struct Case {
    std::string file;
    std::string text;
  };
  // One blank line before the marker goes with it, in either line ending style, so "word" comes
  // back bare. With just a line end before the marker that line end belongs to the text and stays.
  // A marker naming another ink file is ordinary text, and a lone carriage return is not
  // rewritten.
  for (const Case& c : {
           Case{"word\r\n\r\n<!-- ink: ab12cd34.ink.json -->\r\n", "word"},
           Case{"two\nlines\n", "two\nlines\n"},
           Case{"<!-- ink: ab12cd34.ink.json -->\n", ""},
           Case{"<!-- ink: ab12cd34.ink.json -->", ""},
           Case{"x\n<!-- ink: ab12cd34.ink.json -->\n", "x\n"},
           Case{"x\n\n<!-- ink: other.ink.json -->\n", "x\n\n<!-- ink: other.ink.json -->\n"},
           Case{"lone\rreturn\r", "lone\rreturn\r"},
       }) {
    writeText(*f.markdownFile(), c.file);
    auto text = f.loadText();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text) << c.file;
  }
}

TEST(PageText, NotUtf8IsAnError) {
  TempDir dir;
  const NoteFiles f = filesOf(dir.path(), flowPage("ab12cd34"));
  // 0xE9 followed by a line feed is an incomplete UTF-8 sequence, so the load must fail rather
  // than hand back altered text.
  writeText(*f.markdownFile(), "caf\xe9\n");
  auto text = f.loadText();
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().kind, ErrorKind::Format);
}

TEST(PageText, SavingAddsTheMarkerLine) {
  TempDir dir;
  const NoteFiles f = filesOf(dir.path(), flowPage("0badf00d"));
  // An empty text gets no blank line before the marker, so the file is the marker line alone.
  ASSERT_TRUE(f.saveText(""));
  EXPECT_EQ(readText(*f.markdownFile()), "<!-- ink: 0badf00d.ink.json -->\n");
  ASSERT_TRUE(f.saveText("a"));
  EXPECT_EQ(readText(*f.markdownFile()), "a\n\n<!-- ink: 0badf00d.ink.json -->\n");
  EXPECT_EQ(*f.loadText(), "a");
  // No temporary file may remain beside the page after a save.
  EXPECT_FALSE(std::filesystem::exists(dir / "pages/0badf00d.md.tmp"));
}

// The editor's bullets and task boxes go to the file as markdown list markers; fences stay.
TEST(PageText, SavingStoresListMarkers) {
  TempDir dir;
  const NoteFiles f = filesOf(dir.path(), flowPage("0badf00d"));
  // The two private-use characters stand for an open and a ticked box in the editor. The bullet
  // inside the code fence must come through untouched, because there it is the user's own text.
  ASSERT_TRUE(f.saveText("\u2022 one\n\uE45E open\n\uE186 done\n```\n\u2022 kept\n```"));
  EXPECT_EQ(readText(*f.markdownFile()),
            "- one\n- [ ] open\n- [x] done\n```\n\u2022 kept\n```\n\n<!-- ink: 0badf00d.ink.json -->\n");
}

TEST(PageText, PagesWithoutMarkdown) {
  TempDir dir;
  const NoteFiles f = filesOf(dir.path(), PageEntry::canvas());
  EXPECT_FALSE(f.markdownFile());
  EXPECT_EQ(*f.loadText(), "");
  // Saving text to a page that has no markdown file succeeds but writes nothing; the text is
  // dropped without an error.
  ASSERT_TRUE(f.saveText("ignored"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // The ink path is required, so a missing one is refused when the paths are built, before any
  // file is touched.
  PageEntry noInk = flowPage("x");
  noInk.ink.reset();
  auto bad = NoteFiles::of(dir.path(), noInk);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, ErrorKind::Format);
}

TEST(PageInk, SaveCreatesTheMissingMarkdownFirst) {
  TempDir dir;
  const NoteFiles f = filesOf(dir.path(), flowPage("11112222"));
  Stroke s(0xFF102030u);
  s.points = {{1, 2}};
  s.widths = {3};
  // Saving ink on a page that has no markdown file yet also creates that file, holding just the
  // marker.
  ASSERT_TRUE(f.save(Doc().withStrokes({s})));
  EXPECT_EQ(readText(*f.markdownFile()), "<!-- ink: 11112222.ink.json -->\n");
  auto back = f.load();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->strokes(), std::vector<Stroke>{s});

  // An existing text is left alone by a later ink save.
  ASSERT_TRUE(f.saveText("kept"));
  ASSERT_TRUE(f.save(Doc()));
  EXPECT_EQ(*f.loadText(), "kept");
}

TEST(PageInk, MissingFileIsEmptyBadFileIsAnError) {
  TempDir dir;
  const NoteFiles f = filesOf(dir.path(), flowPage("aaaa0000"));
  auto none = f.load();
  // A page that was not drawn on has no ink file, so absence must load as an empty document and
  // not as an error.
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());

  // This is valid JSON without the expected content. The error must name the file, so that a
  // reader of the message knows which page is damaged.
  writeText(f.inkFile(), R"({"v":1})");
  auto bad = f.load();
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, ErrorKind::Format);
  EXPECT_NE(bad.error().message.find("aaaa0000.ink.json"), std::string::npos);
}

TEST(PageInk, PdfPagesReadBoxesAsWide) {
  TempDir dir;
  const auto entry = PageEntry::pdfPage("source/note.pdf", 0);
  const NoteFiles f = filesOf(dir.path(), entry);
  EXPECT_TRUE(f.sheet());
  // The box says nothing about being wide. It is read as wide because the entry is a PDF page, for
  // which sheet() is true.
  writeText(f.inkFile(), R"({"strokes":[],"texts":[{"x":1,"y":2,"t":"a","s":12}]})");
  EXPECT_TRUE(f.load()->texts()[0].wide());
  EXPECT_FALSE(filesOf(dir.path(), flowPage("b")).sheet());
}

TEST(PageEntries, NewEntries) {
  // Side pages derive their id and both paths from the parent's id, so the two sets of files sit
  // together without clashing.
  const auto side = PageEntry::sideOf("1234abcd");
  EXPECT_EQ(side.id, "1234abcds");
  EXPECT_EQ(side.md, "pages/1234abcd.side.md");
  EXPECT_EQ(side.ink, "pages/1234abcd.side.ink.json");
  EXPECT_EQ(side.kind, PageKind::flow);
  TempDir dir;
  EXPECT_EQ(filesOf(dir.path(), side).inkMarker(), "<!-- ink: 1234abcd.side.ink.json -->");

  const auto flow = PageEntry::flow();
  EXPECT_EQ(flow.md, "pages/" + flow.id + ".md");
  EXPECT_EQ(flow.ink, "pages/" + flow.id + ".ink.json");
  const auto canvas = PageEntry::canvas();
  EXPECT_EQ(canvas.kind, PageKind::canvas);
  EXPECT_FALSE(canvas.md);
}

Result<Manifest> manifestFrom(const TempDir& dir, const std::string& json) {
  writeText(dir / "vellumor.json", json);
  return Manifest::read(dir.path());
}

TEST(ManifestFile, WritesCompactInKeyOrder) {
  TempDir dir;
  Manifest m;
  m.title = "Physics";
  m.autoTitle = true;
  PageEntry pdf;
  pdf.id = "0000abcd";
  pdf.kind = PageKind::pdf;
  pdf.ink = "pages/0000abcd.ink.json";
  pdf.src = "source/note.pdf";
  pdf.index = 3;
  pdf.side = std::make_shared<const PageEntry>(PageEntry::sideOf("0000abcd"));
  m.pages = {pdf};
  ASSERT_TRUE(m.write(dir.path()));
  // The whole text is compared, so key order and the lack of spaces are part of the format. Fields
  // without a value are left out, as with "md" here.
  EXPECT_EQ(readText(dir / "vellumor.json"),
            R"({"v":2,"title":"Physics","auto":true,"pages":[{"id":"0000abcd","kind":"pdf",)"
            R"("ink":"pages/0000abcd.ink.json","src":"source/note.pdf","index":3,"side":{)"
            R"("id":"0000abcds","kind":"flow","md":"pages/0000abcd.side.md",)"
            R"("ink":"pages/0000abcd.side.ink.json"}}]})");
  auto back = Manifest::read(dir.path());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pages, m.pages);
  EXPECT_EQ(back->title, "Physics");
  EXPECT_TRUE(back->autoTitle);

  Manifest plain;
  plain.pages = {flowPage("p")};
  EXPECT_EQ(plain.toJsonText(),
            R"({"v":2,"pages":[{"id":"p","kind":"flow","md":"pages/p.md","ink":"pages/p.ink.json"}]})");
}

TEST(ManifestFile, LegacyAndLenientFields) {
  TempDir dir;
  // A folder without a manifest counts as an old single-page note with fixed file names.
  auto missing = Manifest::read(dir.path());
  ASSERT_TRUE(missing.has_value());
  ASSERT_EQ(missing->pages.size(), 1u);
  EXPECT_EQ(missing->pages[0].id, "p1");
  EXPECT_EQ(missing->pages[0].md, "note.md");
  EXPECT_EQ(missing->pages[0].ink, "note.ink.json");

  // An empty page list falls back to the same single page, and the title written beside it is
  // dropped as well.
  auto emptyPages = manifestFrom(dir, R"({"v":2,"title":"T","pages":[]})");
  EXPECT_EQ(emptyPages->pages[0].id, "p1");
  EXPECT_FALSE(emptyPages->title) << "the legacy note has no title";

  // A blank title counts as none and the string "true" is not a true flag. "map" is read as a
  // canvas, while an unknown or absent kind becomes a flow page. A side that is not an object is
  // ignored, and a null path counts as absent.
  auto lenient = manifestFrom(dir, R"({"title":"   ","auto":"true","pages":[
      {"id":"a","kind":"map","ink":"pages/a.ink.json"},
      {"id":"b","kind":"sheet","ink":"b"},
      {"id":"c","ink":"c","side":7},
      {"id":"d","kind":"pdf","ink":"d","src":"s.pdf","index":0,"md":null}]})");
  ASSERT_TRUE(lenient.has_value()) << lenient.error().message;
  EXPECT_FALSE(lenient->title);
  EXPECT_FALSE(lenient->autoTitle);
  ASSERT_EQ(lenient->pages.size(), 4u);
  EXPECT_EQ(lenient->pages[0].kind, PageKind::canvas);
  EXPECT_EQ(lenient->pages[1].kind, PageKind::flow);
  EXPECT_EQ(lenient->pages[2].kind, PageKind::flow);
  EXPECT_FALSE(lenient->pages[2].side);
  EXPECT_EQ(lenient->pages[3].index, 0);

  auto titled = manifestFrom(dir, R"({"title":" Notes ","pages":[{"id":"a"}]})");
  EXPECT_EQ(titled->title, " Notes ") << "kept as written";
}

TEST(ManifestFile, MalformedIsAnError) {
  // These errors are not forgiven: a page list of the wrong type or absent, a page that is no
  // object or has no id, a fractional index, a numeric path, a top-level array and text that stops
  // early.
  for (const char* json : {R"({"pages":{}})", R"({"title":"x"})", R"({"pages":[1]})",
                           R"({"pages":[{"kind":"flow"}]})", R"({"pages":[{"id":"a","index":1.5}]})",
                           R"({"pages":[{"id":"a","md":3}]})", R"([])", R"({"pages":[)"}) {
    TempDir dir;
    auto m = manifestFrom(dir, json);
    ASSERT_FALSE(m.has_value()) << json;
    EXPECT_EQ(m.error().kind, ErrorKind::Format) << json;
  }
}

TEST(ManifestFile, DeepNestingIsAnErrorNotACrash) {
  // A parser recursing once per bracket could run out of stack at this depth, which would end the
  // process instead of returning an error.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_FALSE(Manifest::parse(deep).has_value());
  EXPECT_FALSE(docFromInkFile(deep, false).has_value());
  // Here the JSON is well formed and the nesting is in the page entries themselves, so reading
  // sides within sides needs a limit too.
  std::string sides = R"({"pages":[)";
  for (int i = 0; i < 5000; ++i) sides += R"({"id":"a","side":)";
  sides += R"({"id":"b"})" + std::string(5000, '}') + "]}";
  auto m = Manifest::parse(sides);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().kind, ErrorKind::Format);
}

TEST(NotesRoot, HandedInOrDocuments) {
  TempDir dir;
  auto handed = NoteFiles::folder(dir / "a/b/notes");
  ASSERT_TRUE(handed.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/notes"));

  const auto docs = dir / "Documents";
  // With no folder handed in, an old root under the documents folder is renamed, contents
  // included, rather than copied.
  writeText(docs / "class_pages/old/vellumor.json", "{}");
  auto renamed = NoteFiles::folder(std::nullopt, docs);
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(*renamed, docs / "Vellumor");
  EXPECT_TRUE(std::filesystem::exists(docs / "Vellumor/old/vellumor.json"));
  EXPECT_FALSE(std::filesystem::exists(docs / "class_pages"));

  // Once the new root exists an old one is left where it is.
  writeText(docs / "class_pages/x", "");
  ASSERT_TRUE(NoteFiles::folder(std::nullopt, docs));
  EXPECT_TRUE(std::filesystem::exists(docs / "class_pages/x"));
}

}  // namespace
}  // namespace vellumor::notes
