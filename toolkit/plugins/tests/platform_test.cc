/*
 * Drives the platform calls first with no plugin and then against small fakes for the file
 * chooser, the link launcher and the printer. The fakes answer inside the call, so a test can read
 * the result as soon as it returns. What is checked is the layer between caller and plugin: which
 * requests it refuses itself, which it passes on, and how answers, cancellations and errors come
 * back. Plugins are installed for the whole process, so the fixture clears them after a test. The
 * URL rules and dialog requests are tested as plain functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_chooser.h"
#include "platform/printing.h"
#include "platform/url_launcher.h"

namespace toolkit::platform {
namespace {

// Every test leaves the process without plugins, as a headless run is.
class PlatformTest : public ::testing::Test {
 protected:
  // Runs after the locals of the test body are gone. A RecordingLauncher still points at such a
  // local by then, so it has to be taken out before another test could call it.
  void TearDown() override {
    installFileChooser(nullptr);
    installUrlLauncher(nullptr);
    installDocumentPrinter(nullptr);
  }
};

TEST_F(PlatformTest, WithoutPluginsEveryCallAnswersNotAvailableAtOnce) {
  // A success is stored as Internal, so a call that unexpectedly works shows up as a wrong entry.
  // The callbacks write to this local by reference, which fits because they are expected to run
  // before their call returns.
  std::vector<ErrorKind> kinds;
  openPdf([&](PathResult r) { kinds.push_back(r ? ErrorKind::Internal : r.error().kind); });
  openPicture([&](PathResult r) { kinds.push_back(r ? ErrorKind::Internal : r.error().kind); });
  saveAs("a.pdf", "application/pdf", [&](PathResult r) { kinds.push_back(r ? ErrorKind::Internal : r.error().kind); });
  // The job is valid, with a page and a renderer, and the PDF shared below exists. Bad jobs and
  // missing files count as Unsupported, and this test is after NotAvailable.
  PrintJob job{"Note", {{595, 842}}, [](int, int, int, PageDelivery deliver) { deliver(std::nullopt); }};
  printDocument(job, [&](Result<PrintOutcome> r) { kinds.push_back(r ? ErrorKind::Internal : r.error().kind); });
  std::string pdf = (std::filesystem::temp_directory_path() / "platform_test_share.pdf").string();
  std::ofstream(pdf) << "%PDF-1.4\n";
  sharePdf(pdf, [&](Result<bool> r) { kinds.push_back(r ? ErrorKind::Internal : r.error().kind); });
  std::filesystem::remove(pdf);
  Result<void> link = openUrl("https://example.org/");
  kinds.push_back(link ? ErrorKind::Internal : link.error().kind);

  // One entry for each of the six calls above. A callback that had not run yet would leave the
  // list short and fail the comparison.
  EXPECT_EQ(kinds, std::vector<ErrorKind>(6, ErrorKind::NotAvailable));
  EXPECT_FALSE(hasFileChooser());
  EXPECT_FALSE(hasUrlLauncher());
  EXPECT_FALSE(hasDocumentPrinter());
}

struct UrlCase {
  const char* url;
  bool accepted;
};

class UrlCheck : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlCheck, AcceptsOnlyTheFourSchemes) {
  EXPECT_EQ(checkUrl(GetParam().url).has_value(), GetParam().accepted) << GetParam().url;
}

// The accepted rows show that a scheme may be in capitals. The refused ones cover a scheme that is
// empty or starts with a digit, a web address without // or without a host, a mail link without an
// address, and blanks or control characters. In the last row the hex escape ends at 7f because m
// is not a hex digit, so the string holds the DEL character.
INSTANTIATE_TEST_SUITE_P(Links, UrlCheck,
                         ::testing::Values(UrlCase{"https://example.org/a?b=c#d", true},
                                           UrlCase{"HTTP://example.org", true},
                                           UrlCase{"mailto:someone@example.org", true},
                                           UrlCase{"file:///home/pupil/note.pdf", true},
                                           UrlCase{"javascript:alert(1)", false},
                                           UrlCase{"ftp://example.org/", false},
                                           UrlCase{"smb://server/share", false},
                                           UrlCase{"/etc/passwd", false},
                                           UrlCase{"example.org", false},
                                           UrlCase{"", false},
                                           UrlCase{":x", false},
                                           UrlCase{"1http://example.org", false},
                                           UrlCase{"https:example.org", false},
                                           UrlCase{"https://", false},
                                           UrlCase{"https:///path", false},
                                           UrlCase{"mailto:", false},
                                           UrlCase{"https://example.org/a b", false},
                                           UrlCase{"https://example.org/\n--option", false},
                                           UrlCase{"https://exa\x7fmple.org", false}));

class RecordingLauncher : public UrlLauncher {
 public:
  explicit RecordingLauncher(std::vector<std::string>* seen) : seen_(seen) {}
  Result<void> launch(const std::string& url) override {
    // Recorded before the failure is chosen, so a failed launch still counts as having reached the
    // plugin.
    seen_->push_back(url);
    if (url.find("fail") != std::string::npos) return fail(ErrorKind::Io, "no browser");
    return {};
  }

 private:
  std::vector<std::string>* seen_;
};

TEST_F(PlatformTest, RefusedLinksNeverReachThePlugin) {
  std::vector<std::string> seen;
  installUrlLauncher(std::make_unique<RecordingLauncher>(&seen));
  EXPECT_TRUE(openUrl("https://example.org/").has_value());
  // Refused by the URL check, so it is absent from the recorded list. The Io error further down
  // comes from the launcher and has to arrive with its kind unchanged.
  Result<void> refused = openUrl("javascript:alert(1)");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Unsupported);
  Result<void> failed = openUrl("https://example.org/fail");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ErrorKind::Io);
  EXPECT_EQ(seen, (std::vector<std::string>{"https://example.org/", "https://example.org/fail"}));
}

struct SaveCase {
  const char* name;
  const char* label;
  const char* extension;
};

class SaveGroup : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveGroup, IsNamedAfterTheLastExtension) {
  SaveFileRequest r = saveAsRequest(GetParam().name, "application/pdf");
  ASSERT_EQ(r.groups.size(), 1u);
  EXPECT_EQ(r.groups[0].label, GetParam().label);
  EXPECT_EQ(r.groups[0].extensions, std::vector<std::string>{GetParam().extension});
  EXPECT_EQ(r.groups[0].mimeTypes, std::vector<std::string>{"application/pdf"});
  EXPECT_EQ(r.suggestedName, GetParam().name);
  EXPECT_EQ(r.confirmButtonText, "Save");
}

INSTANTIATE_TEST_SUITE_P(Names, SaveGroup,
                         ::testing::Values(SaveCase{"report.final.pdf", "PDF", "pdf"},
                                           SaveCase{"vellumor-selection.png", "PNG", "png"},
                                           SaveCase{"notes", "NOTES", "notes"}));

TEST(OpenGroups, PdfAndPictureDialogsOfferTheirExtensions) {
  OpenFileRequest pdf = pdfRequest();
  ASSERT_EQ(pdf.groups.size(), 1u);
  EXPECT_EQ(pdf.groups[0].label, "PDF");
  EXPECT_EQ(pdf.groups[0].extensions, std::vector<std::string>{"pdf"});
  OpenFileRequest picture = pictureRequest();
  ASSERT_EQ(picture.groups.size(), 1u);
  EXPECT_EQ(picture.groups[0].label, "Pictures");
  EXPECT_EQ(picture.groups[0].extensions,
            (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp", "bmp"}));
}

class ScriptedChooser : public FileChooser {
 public:
  explicit ScriptedChooser(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  void openFile(const OpenFileRequest& r, PathCallback done) override {
    lastTitle = r.title;
    done(answer_);
  }
  void saveFile(const SaveFileRequest& r, PathCallback done) override {
    lastTitle = r.suggestedName;
    done(answer_);
  }
  std::string lastTitle;

 private:
  std::optional<std::string> answer_;
};

TEST_F(PlatformTest, ChooserAnswersReachTheCallerAndCancelGivesNoPath) {
  installFileChooser(std::make_unique<ScriptedChooser>("/tmp/a.pdf"));
  std::optional<std::string> got;
  openPdf([&](PathResult r) {
    ASSERT_TRUE(r);
    got = *r;
  });
  EXPECT_EQ(got, "/tmp/a.pdf");

  installFileChooser(std::make_unique<ScriptedChooser>(std::nullopt));
  // An empty path is also what a variable would hold if the callback had not run, so the cancel
  // case needs its own flag.
  bool answered = false;
  saveAs("x.png", "image/png", [&](PathResult r) {
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_value());
    answered = true;
  });
  EXPECT_TRUE(answered);
}

class CountingPrinter : public DocumentPrinter {
 public:
  void print(PrintJob, PrintCallback done) override {
    ++prints;
    done(PrintOutcome::Printed);
  }
  void share(const std::string&, ShareCallback done) override {
    ++shares;
    done(true);
  }
  int prints = 0;
  int shares = 0;
};

TEST_F(PlatformTest, BadJobsAndMissingFilesAreRefusedBeforeThePlugin) {
  auto owned = std::make_unique<CountingPrinter>();
  // Ownership moves away on the next line; the plain pointer is for reading the counters until
  // TearDown removes the printer.
  CountingPrinter* printer = owned.get();
  installDocumentPrinter(std::move(owned));
  auto render = [](int, int, int, PageDelivery deliver) { deliver(std::nullopt); };
  const std::string pdf = (std::filesystem::temp_directory_path() / "platform_test_print.pdf").string();
  std::ofstream(pdf) << "%PDF-1.4\n";
  // The zero width sits on the second page, so checking the first page alone is not enough.
  // Ordered comparisons with NaN are false, so a check such as height <= 0 would let the NaN job
  // through. /tmp exists but is a folder, so existence alone does not make a path acceptable.
  std::vector<PrintJob> bad = {
      PrintJob{"empty", {}, render},
      PrintJob{"no renderer", {{595, 842}}, nullptr},
      PrintJob{"zero", {{595, 842}, {0, 842}}, render},
      PrintJob{"negative", {{-1, 842}}, render},
      PrintJob{"nan", {{595, std::nan("")}}, render},
      PrintJob{"inf", {{595, HUGE_VAL}}, render},
      PrintJob{"relative pdf", {{595, 842}}, render, "a.pdf"},
      PrintJob{"missing pdf", {{595, 842}}, render, "/nonexistent/a.pdf"},
      PrintJob{"folder as pdf", {{595, 842}}, render, "/tmp"},
  };
  for (PrintJob& job : bad) {
    std::string name = job.jobName;
    printDocument(std::move(job), [&](Result<PrintOutcome> r) {
      ASSERT_FALSE(r) << name;
      EXPECT_EQ(r.error().kind, ErrorKind::Unsupported) << name;
    });
  }
  EXPECT_EQ(printer->prints, 0);
  // Two valid jobs prove that the printer can be reached, so the zero above comes from the
  // refusals. The PDF path may be left out, but when given it has to be absolute and name an
  // existing file.
  printDocument(PrintJob{"fine", {{595, 842}, {842, 595}}, render},
                [](Result<PrintOutcome> r) { EXPECT_TRUE(r); });
  printDocument(PrintJob{"with its pdf", {{595, 842}}, render, pdf}, [](Result<PrintOutcome> r) { EXPECT_TRUE(r); });
  EXPECT_EQ(printer->prints, 2);
  std::filesystem::remove(pdf);

  for (const char* path : {"", "relative.pdf", "/nonexistent/dir/x.pdf", "/tmp"}) {
    sharePdf(path, [&](Result<bool> r) {
      ASSERT_FALSE(r) << path;
      EXPECT_EQ(r.error().kind, ErrorKind::Unsupported) << path;
    });
  }
  EXPECT_EQ(printer->shares, 0);
}

}  // namespace
}  // namespace toolkit::platform
