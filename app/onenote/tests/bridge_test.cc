// The bridge's runs against a stand-in for PowerShell that does what the scripts ask: it reads
// the script back from the command line, writes the files the script names and prints its
// lines, in pieces that split lines anywhere.
#include "onenote/onenote_bridge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/utf.h"
#include "detail/base64.h"
#include "testing/temp_dir.h"

namespace vellumor::onenote {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns, which the check of the id file compares exactly.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The script as PowerShell decodes it from the arguments.
std::string scriptOf(const std::vector<std::string>& args) {
  EXPECT_EQ(args.size(), 6u);
  // EXPECT only records a failure, so this return is what keeps the indexing below within bounds.
  if (args.size() != 6) return "";
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand"}));
  auto bytes = detail::decodeBase64(args[5]);
  EXPECT_TRUE(bytes && bytes->size() % 2 == 0);
  if (!bytes) return "";
  std::u16string units;
  // The encoded command is UTF-16 with the low byte first: bytes 19 20 become U+2019.
  for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
    units += static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8));
  return base::toUtf8(units);
}

// The single-quoted literal after `marker`, as PowerShell reads it, as a path of this system: any
// of ' and the curly ‘ ’ ‚ ‛ ends it, and one of them written twice stands for itself.
fs::path literalAfter(const std::string& script, const std::string& marker) {
  std::size_t at = script.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  if (at == std::string::npos) return {};
  // Only a straight quote is accepted as the opening mark, although a curly one may close the
  // literal.
  at = script.find('\'', at + marker.size());
  auto quoteAt = [&](std::size_t i) -> std::size_t {  // the quote mark's length at i, or 0
    if (i >= script.size()) return 0;
    if (script[i] == '\'') return 1;
    const auto u = [&](std::size_t k) { return k < script.size() ? static_cast<unsigned char>(script[k]) : 0u; };
    // In UTF-8 the four curly marks are E2 80 98 to E2 80 9B, three bytes each, so the length
    // returned tells the two kinds apart.
    return u(i) == 0xE2 && u(i + 1) == 0x80 && u(i + 2) >= 0x98 && u(i + 2) <= 0x9B ? 3 : 0;
  };
  std::string out;
  for (std::size_t i = at + 1; i < script.size(); ++i) {
    if (std::size_t q = quoteAt(i)) {
      // Only the same mark twice is an escaped quote; two different marks end the literal at the
      // first. For 'a''b' the result is a'b.
      if (quoteAt(i + q) == q && script.compare(i, q, script, i + q, q) == 0) {
        out += script.substr(i, q);
        // Skips both marks, less the one step the loop adds itself.
        i += 2 * q - 1;
        continue;
      }
      break;
    }
    out += script[i];
  }
  // Only the last separator is changed, the one between the folder and the file name; the folder's
  // own path already has this system's form.
  std::size_t slash = out.rfind('\\');  // the scripts join with Windows separators
  if (slash != std::string::npos) out[slash] = '/';
  return out;
}

// Gives each test an empty folder to hand to the bridge as its temp, so that anything left behind
// shows up.
class Bridge : public ::testing::Test {
 protected:
  // A temporary folder whose name holds apostrophes, straight and curly, and an accent, as a
  // pupil's might.
  vellumor::testing::TempDir dir{"onenote-bridge"};
  // Must stay declared after dir, as its initialiser reads dir's path.
  fs::path temp = dir.path() / "Pupil's O\u2019Bri\u00E9n temp";
  void SetUp() override { fs::create_directories(temp); }
  bool tempEmpty() const { return fs::is_empty(temp); }
};

TEST_F(Bridge, NotebooksComeFromTheFileTheScriptWrites) {
  PsBridge b;
  b.temp = temp;
  fs::path folder;
  b.run = [&](const std::vector<std::string>& args) -> base::Result<PsExit> {
    const std::string script = scriptOf(args);
    EXPECT_NE(script.find("New-Object -ComObject OneNote.Application"), std::string::npos);
    EXPECT_NE(script.find("$on.GetHierarchy('', 4, [ref]$x)"), std::string::npos);
    const fs::path file = literalAfter(script, "WriteAllText(");
    // Kept outside the lambda so the test can check, after the call, that this very folder is
    // gone.
    folder = file.parent_path();
    EXPECT_EQ(file.filename(), "hierarchy.xml");
    EXPECT_EQ(folder.parent_path(), temp) << "the apostrophe survives the quoting";
    EXPECT_EQ(folder.filename().string().rfind("vellumor_onenote", 0), 0u);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // run reports success.
    std::ofstream(file) << R"(<one:Notebooks xmlns:one="x"><one:Notebook ID="{n}" name="Physics">)"
                           R"(<one:Section name="Optics"><one:Page ID="p1" name="Lenses"/></one:Section>)"
                           R"(</one:Notebook></one:Notebooks>)";
    return PsExit{0, ""};
  };
  auto books = readNotebooks(b);
  ASSERT_TRUE(books) << books.error().message;
  // An assertion that stops the test, since the lines below index into the list.
  ASSERT_EQ(books->size(), 1u);
  EXPECT_EQ((*books)[0].name, "Physics");
  EXPECT_EQ((*books)[0].sections[0].pages[0].name, "Lenses");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(tempEmpty());
}

// Each case breaks a different step: starting, the exit status, the file, its encoding, its XML.
// All must end in an error with the temp folder empty.
TEST_F(Bridge, NotebookFailuresNameTheirCauseAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    PsRun run;
    // An empty message means that only the failure itself is checked, not its wording.
    std::string message;
  } cases[] = {
      {"non-zero exit", [](const std::vector<std::string>&) -> base::Result<PsExit> { return PsExit{2, "Class not registered\r\n"}; },
       "powershell.exe failed with exit status 2: Class not registered"},
      {"cannot start",
       [](const std::vector<std::string>&) -> base::Result<PsExit> { return base::fail(base::ErrorKind::Io, "no such program"); },
       "no such program"},
      {"no file written", [](const std::vector<std::string>&) -> base::Result<PsExit> { return PsExit{0, ""}; },
       "OneNote wrote no notebook list."},
      {"not UTF-8",
       [](const std::vector<std::string>& args) -> base::Result<PsExit> {
         std::ofstream(literalAfter(scriptOf(args), "WriteAllText(")) << "<a>\xff\xfe</a>";
         return PsExit{0, ""};
       },
       "OneNote's notebook list is not UTF-8."},
      {"damaged XML",
       [](const std::vector<std::string>& args) -> base::Result<PsExit> {
         std::ofstream(literalAfter(scriptOf(args), "WriteAllText(")) << "<one:Notebooks></a";
         return PsExit{0, ""};
       },
       ""},
  };
  for (const auto& c : cases) {
    // The middle member is the streaming start function, left empty because reading notebooks goes
    // through run.
    PsBridge b{c.run, {}, temp};
    auto books = readNotebooks(b);
    ASSERT_FALSE(books) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(books.error().message, c.message) << c.what;
    }
    EXPECT_TRUE(tempEmpty()) << c.what;
  }
}

// Covers the streamed protocol: normal delivery, a consumer that stops, a missing page file and an
// empty id list.
TEST_F(Bridge, PagesArriveAsTheScriptPrintsThem) {
  PsBridge b;
  b.temp = temp;
  // Joined up, the pieces hold a line end cut between \r and \n, an "OK 2" cut in two, and lines
  // that must be ignored: plain junk, index 9 with only four ids, and malformed numbers. The last
  // "ERR 3" has no line end and must still count.
  std::vector<std::string> pieces = {"OK 0\r", "\nERR 1\nOK", " 2\r\njunk line\nOK 9\nOK x\r", "OK 1 2\nERR 3"};
  b.start = [&](const std::vector<std::string>& args, const std::function<bool(std::string_view)>& output) -> base::Result<void> {
    const std::string script = scriptOf(args);
    const fs::path ids = literalAfter(script, "ReadAllLines(");
    // The ids are separated by CRLF with none after the last, and no byte order mark comes first,
    // as the whole content is compared.
    EXPECT_EQ(slurp(ids), "{a}\r\n{b}\r\n{c}\r\n{d}");
    const fs::path folder = ids.parent_path();
    EXPECT_EQ(literalAfter(script, "$dir = ").string() + "/", folder.string() + "/");
    EXPECT_NE(script.find("GetPageContent($id, [ref]$bare, 0)"), std::string::npos);
    EXPECT_NE(script.find("GetPageContent($id, [ref]$full, 7)"), std::string::npos);
    EXPECT_NE(script.find("'<!--vellumor-missing:' + [Math]::Max(0, $missing) + '-->'"), std::string::npos);
    EXPECT_NE(script.find("$on.Publish($id, $pdf, 3, '')"), std::string::npos);
    // Only pages 0 and 2 get files, matching their OK lines; 1 and 3 are reported as ERR and
    // should arrive without XML.
    std::ofstream(folder / "0.xml") << "<page a/>";
    std::ofstream(folder / "2.xml") << "<page c/>";
    for (const auto& p : pieces)
      if (!output(p)) break;
    return {};
  };
  std::vector<std::pair<std::size_t, std::optional<std::string>>> got;
  auto r = readPages(b, {"{a}", "{b}", "{c}", "{d}"}, [&](OneNoteFetched f) {
    got.push_back({f.index, f.xml});
    return true;
  });
  ASSERT_TRUE(r) << r.error().message;
  // ERR pages are delivered too, with no XML, so the consumer hears about each of the four ids.
  EXPECT_EQ(got, (std::vector<std::pair<std::size_t, std::optional<std::string>>>{
                     {0, "<page a/>"}, {1, std::nullopt}, {2, "<page c/>"}, {3, std::nullopt}}));
  EXPECT_TRUE(tempEmpty());

  // A consumer that stops: the stream stops reading, and the folder goes all the same.
  got.clear();
  r = readPages(b, {"{a}", "{b}", "{c}", "{d}"}, [&](OneNoteFetched f) {
    got.push_back({f.index, f.xml});
    return false;
  });
  // Stopping early is the consumer's choice and counts as success, not as an error.
  EXPECT_TRUE(r);
  EXPECT_EQ(got.size(), 1u);
  EXPECT_TRUE(tempEmpty());

  // A page file missing after its "OK" ends the stream with a read error.
  pieces = {"OK 1\n", "OK 0\n"};
  got.clear();
  r = readPages(b, {"{a}", "{b}", "{c}", "{d}"}, [&](OneNoteFetched f) {
    got.push_back({f.index, f.xml});
    return true;
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, base::ErrorKind::Io);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(tempEmpty());

  // No ids: nothing starts.
  bool started = false;
  b.start = [&](const std::vector<std::string>&, const std::function<bool(std::string_view)>&) -> base::Result<void> {
    started = true;
    return {};
  };
  // An empty list is a success, reached without starting a process.
  EXPECT_TRUE(readPages(b, {}, [](OneNoteFetched) { return true; }));
  EXPECT_FALSE(started);
}

TEST(BridgeCommandLine, ArgumentsSurviveTheWindowsSplitting) {
  struct Case {
    std::vector<std::string> args;
    std::u16string want;
  } cases[] = {
      {{"powershell.exe", "-NoProfile", "QQBCAA=="}, u"powershell.exe -NoProfile QQBCAA=="},
      {{"a b", ""}, u"\"a b\" \"\""},
      {{"say \"hi\""}, u"\"say \\\"hi\\\"\""},
      {{"C:\\dir\\"}, u"C:\\dir\\"},
      {{"C:\\my dir\\"}, u"\"C:\\my dir\\\\\""},
      {{"a\\\\\"b c"}, u"\"a\\\\\\\\\\\"b c\""},
      {{"\u00e9t\u00e9"}, u"\u00e9t\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsCommandLine(c.args), c.want) << c.args[0];
}

// Holds on systems other than Windows, where the bridge can still be called but answers with
// NotAvailable.
TEST(BridgeCommandLine, ElsewhereThereIsNoPowerShell) {
  PsBridge b = systemPowerShell();
  auto run = b.run({"-NoProfile"});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, base::ErrorKind::NotAvailable);
  EXPECT_FALSE(oneNoteAvailable());
}

}  // namespace
}  // namespace vellumor::onenote
