/*
 * Covers the parts of the OneNote desktop bridge that run without OneNote: parsing the notebook
 * listing, quoting and encoding for PowerShell, and relaying fetched pages. The listing becomes
 * notebooks with a flat list of sections, each keeping the names of its enclosing groups. Page
 * content travels through numbered files in a folder, announced by OK and ERR lines whose numbers
 * are page indexes. The first test pins that on this platform the bridge reports itself as not
 * available.
 */
#include "onenote/onenote_desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "../detail/base64.h"

namespace vellumor::onenote {
namespace {

namespace fs = std::filesystem;

TEST(OneNoteDesktop, IsNeverAvailableHere) {
  EXPECT_FALSE(oneNoteAvailable());
  auto books = oneNoteNotebooks();
  ASSERT_FALSE(books);
  EXPECT_EQ(books.error().kind, base::ErrorKind::NotAvailable);
}

// Pages p2, p5 and p6 must vanish: one is marked as deleted itself, one sits in a deleted section
// and one in the recycle bin group. That leaves p1, p3 and p4 in four sections, as the empty
// section Last is kept.
TEST(OneNoteDesktop, HierarchySkipsTheRecycleBinAndFlattensGroups) {
  auto books = parseOneNoteHierarchy(R"(<?xml version="1.0"?>
<one:Notebooks xmlns:one="x">
  <one:Notebook name="Physics" ID="{nb1}">
    <one:Section name="Mechanics" ID="s1">
      <one:Page ID="p1" name="Forces" lastModifiedTime="2024-01-01T00:00:00.000Z"/>
      <one:Page ID="p2" name="Gone" isInRecycleBin="true"/>
    </one:Section>
    <one:SectionGroup name="Year 1">
      <one:SectionGroup>
        <one:Section name="Optics"><one:Page ID="p3"/></one:Section>
      </one:SectionGroup>
      <one:Section><one:Page ID="p4" name="Waves"/></one:Section>
    </one:SectionGroup>
    <one:Section name="Old" isInRecycleBin="true"><one:Page ID="p5"/></one:Section>
    <one:SectionGroup name="OneNote_RecycleBin" isRecycleBin="true">
      <one:Section name="Deleted Pages"><one:Page ID="p6"/></one:Section>
    </one:SectionGroup>
    <one:Section name="Last"/>
  </one:Notebook>
  <one:Notebook/>
</one:Notebooks>)");
  ASSERT_TRUE(books) << books.error().message;
  ASSERT_EQ(books->size(), 2u);
  const OneNoteBook& b = (*books)[0];
  EXPECT_EQ(b.name, "Physics");
  EXPECT_EQ(b.id, "{nb1}");
  ASSERT_EQ(b.sections.size(), 4u);
  EXPECT_EQ(b.sections[0].name, "Mechanics");
  ASSERT_EQ(b.sections[0].pages.size(), 1u);
  EXPECT_EQ(b.sections[0].pages[0].modified, "2024-01-01T00:00:00.000Z");
  EXPECT_EQ(b.sections[1].name, "Optics");
  // Groups run from the outermost inwards, and a group without a name is called "Group". Sections
  // and notebooks without a name get a default in the same way.
  EXPECT_EQ(b.sections[1].groups, (std::vector<std::string>{"Year 1", "Group"}));
  EXPECT_EQ(b.sections[2].name, "Section");
  EXPECT_EQ(b.sections[2].groups, (std::vector<std::string>{"Year 1"}));
  EXPECT_EQ(b.sections[3].name, "Last");
  EXPECT_EQ(b.pageCount(), 3u);
  EXPECT_EQ((*books)[1].name, "Notebook");
  EXPECT_EQ((*books)[1].pageCount(), 0u);

  EXPECT_EQ(parseOneNoteHierarchy("<a").error().message, "unclosed tag");
}

TEST(OneNoteDesktop, CommandLinePieces) {
  EXPECT_EQ(psQuote(R"(C:\Users\O'Brien\x)"), R"('C:\Users\O''Brien\x')");
  // Every quote mark that ends a single-quoted string stands doubled; other characters as they are.
  EXPECT_EQ(psQuote("C:\\Users\\O\u2019Brien"), "'C:\\Users\\O\u2019\u2019Brien'");
  // U+2018, U+201A and U+201B are doubled because PowerShell also takes them as single quotes; the
  // double quote U+201C and the accented letter pass through unchanged.
  EXPECT_EQ(psQuote("\u2018a\u201A\u201Bb\u201C\u00E9"), "'\u2018\u2018a\u201A\u201A\u201B\u201Bb\u201C\u00E9'");
  auto args = psArgs("A\u0101");
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[4], "-EncodedCommand");
  auto bytes = detail::decodeBase64(args[5]);
  ASSERT_TRUE(bytes);
  // PowerShell expects the encoded command as Base64 over UTF-16LE, low byte first: A becomes 41
  // 00 and U+0101 becomes 01 01.
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{'A', 0, 0x01, 0x01}));
  EXPECT_EQ(idsFile({"a", "b", "c"}), "a\r\nb\r\nc");
  EXPECT_EQ(idsFile({}), "");
}

TEST(OneNoteDesktop, PageLinesAreRelayedAndJunkSkipped) {
  std::string tmpl = (fs::temp_directory_path() / "onenote-lines-XXXXXX").string();
  // mkdtemp writes the final name over the X characters in place, so the folder path can be taken
  // from tmpl only after this call.
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  fs::path dir = tmpl;
  std::ofstream(dir / "0.xml") << "<one:Page/>";
  std::ofstream(dir / "2.xml") << "<two/>";
  std::vector<OneNoteFetched> got;
  auto sink = [&](OneNoteFetched f) {
    got.push_back(std::move(f));
    return true;
  };
  // Lines may end in CRLF, CR or LF and may have spaces around them. With 3 pages the valid
  // indexes are 0 to 2, so "OK 9" and "ERR -1" are dropped, as are "OK x" and "OK 1 2". What
  // remains is OK 0, ERR 1 and OK 2, and ERR 1 arrives as a page without XML.
  auto r = relayPageLines("junk\r\nOK 0\r\nOK x\nOK 1 2\n  ERR 1  \rOK 9\nERR -1\nOK 2", dir, 3, sink);
  ASSERT_TRUE(r);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].index, 0u);
  EXPECT_EQ(got[0].xml, "<one:Page/>");
  EXPECT_EQ(got[1].index, 1u);
  EXPECT_FALSE(got[1].xml);
  EXPECT_EQ(got[2].xml, "<two/>");
  EXPECT_FALSE(fs::exists(dir / "0.xml"));  // taken, then deleted

  // No 1.xml was written. An OK line whose file cannot be read ends the relay with an error,
  // unlike a junk line, which is skipped.
  auto missing = relayPageLines("OK 1", dir, 3, sink);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, base::ErrorKind::Io);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vellumor::onenote
