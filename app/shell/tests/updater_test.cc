/*
 * Exercises the updater from version comparison to replacing the program file on exit. A fixture
 * test gets its own key pair, local HTTPS server and temporary directories. serve() signs whatever
 * manifest it is given, so a test that wants a bad signature or a failed download must replace
 * that answer after calling it. Results are judged by the returned notice, the files left in the
 * updates directory and the requests the server saw. Building a second Updater on the same
 * directory stands for the next program start, possibly under another version.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include "https_server.h"
#include "shell/app_lifecycle.h"
#include "shell/startup.h"
#include "shell/updater.h"
#include "test_support.h"

namespace vellumor::shell {
namespace {

using namespace std::chrono_literals;
using testing::FakeLoop;
using testing::HttpsServer;
using testing::readText;
using testing::ScopedEnv;
using testing::TempDir;
using testing::writeText;
namespace fs = std::filesystem;

TEST(IsNewerTest, ComparesThreeNumericComponents) {
  // Components compare as numbers, so 10 beats 9 in "0.4.10", and a missing one counts as zero. A
  // "+" suffix is ignored: "1.0.0+7" equals "1.0.0". If either side is unreadable the answer is
  // false, so an odd version never triggers an update. The last row shows that isNewer accepts a
  // suffix containing a path, which is why isSafeVersion is a separate check.
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"0.4.10", "0.4.9", true},  {"0.5", "0.4.9", true},      {"0.4.1", "0.4.1", false},
      {"1.0.0+7", "1.0.0", false}, {"1.0.1+7", "1.0.0", true},  {"0.4.1.5", "0.4.1", false},
      {"0.5-beta", "0.4", false},  {"0.4", "0.5-beta", false},  {"0.4.9", "0.4.10", false},
      {"1", "0.9.9", true},        {"", "0.4.1", false},        {"0.5", "", false},
      {"1..0", "0.1", false},      {" 1.0", "0.1", false},      {"1.0.0+/../x", "0.4.1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isNewer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(IsNewerTest, SafeVersionsForFileNames) {
  // "A.b" passes because this check is about characters that may stand in a file name, not about
  // being a version number.
  for (const char* ok : {"0.5.0", "1.0.0+7", "2.0.0-rc1", "A.b"}) EXPECT_TRUE(isSafeVersion(ok)) << ok;
  // The version becomes part of the download's file name, so separators, "..", white space and an
  // empty text are refused.
  for (const char* bad : {"", "1.0.0+/../x", "1..2", "a/b", "1 2", "1\\2", "..", "x\n"})
    EXPECT_FALSE(isSafeVersion(bad)) << bad;
}

TEST(UpdateInfoTest, ReadsLenientlyAndWritesCompactlyInKeyOrder) {
  auto info = UpdateInfo::fromJson(
      R"({"sha256":"ABCDEF","highlights":[{"title":"T","text":"X"},1,{"title":2,"text":"y"},{"title":"Ü","text":""}],"url":"u","version":"0.5.0","other":1})");
  ASSERT_TRUE(info);
  // The digest is lower-cased on reading, which lets later comparisons be plain text comparisons.
  EXPECT_EQ(info->sha256, "abcdef");
  // Of the four list elements, the bare number and the one with a numeric title are skipped; an
  // empty text is still valid.
  ASSERT_EQ(info->highlights.size(), 2u);
  EXPECT_EQ(info->highlights[1], (Highlight{"Ü", ""}));
  EXPECT_EQ(info->toJson(),
            R"({"version":"0.5.0","url":"u","sha256":"abcdef","highlights":[{"title":"T","text":"X"},{"title":"Ü","text":""}]})");
  EXPECT_EQ(UpdateInfo::fromJson(info->toJson()), info);

  // A null list is accepted, but a highlights value of another type, such as a string, rejects the
  // whole record.
  EXPECT_TRUE(UpdateInfo::fromJson(R"({"version":"1","url":"u","sha256":"s","highlights":null})"));
  for (const char* bad : {R"({"version":"1","url":"u","sha256":"s","highlights":"new"})",
                          R"({"version":1,"url":"u","sha256":"s"})", R"({"version":"1","url":"u"})",
                          R"(["version"])", "not json", ""})
    EXPECT_FALSE(UpdateInfo::fromJson(bad)) << bad;
  // A damaged record on disk nested as deep as the read limit allows.
  const std::string deep = std::string(400000, '[') + std::string(400000, ']');
  // The outermost value is an array and not an object, so it is refused; the reader must also get
  // through 400,000 levels without exhausting the stack.
  EXPECT_FALSE(UpdateInfo::fromJson(deep));
  auto nested = UpdateInfo::fromJson(R"({"version":"1","url":"u","sha256":"s","highlights":)" + deep + "}");
  ASSERT_TRUE(nested);  // a list whose one element is not a highlight
  EXPECT_TRUE(nested->highlights.empty());
}

std::string sha256Hex(const std::string& bytes) {
  unsigned char out[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Two hex characters per byte and the terminating zero: 32 bytes need 65 characters.
  char hex[2 * sizeof out + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

// One update server per test with its own certificate and key pair.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init returns 1 when the library is already initialised, as in later tests of the same
    // process, so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(publicKey.data(), secretKey);
    server = std::make_unique<HttpsServer>(certs.path());
    ASSERT_TRUE(server->ok()) << "could not start the test HTTPS server";
    // At over 300,000 bytes the program is larger than the manifest limit of 100,000, so these
    // tests also show that the download is not held to that limit.
    program = "#!/bin/sh\necho new program\n" + std::string(300000, 'x');
  }

  // The version plays the part of the running program. An empty one switches the updater off.
  UpdaterSettings settings(std::string version = "0.4.1") {
    UpdaterSettings s;
    s.version = std::move(version);
    s.manifestUrl = server->url("/latest.json");
    s.publicKey = publicKey;
    s.updatesDir = updates.path();
    s.caFile = server->caFile();
    return s;
  }

  std::string sign(const std::string& manifest) {
    // The signature is served as 64 raw bytes, not as hex or base64.
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(), secretKey);
    return sig;
  }

  // The text is joined without escaping, and highlights is raw JSON, so callers can insert values
  // of the wrong type. The windows entry has no digest and must not disturb reading the linux one.
  std::string manifest(const std::string& url, const std::string& digest,
                       const std::string& highlights = R"([{"title":"Pages","text":"Faster"}])",
                       const std::string& version = "0.5.0") {
    return R"({"version":")" + version + R"(","highlights":)" + highlights + R"(,"windows":{"url":"x"},"linux":{"url":")" +
           url + R"(","sha256":")" + digest + R"("}})";
  }

  void serve(const std::string& m) {
    server->set("/latest.json", {200, m});
    // Signing the exact text being served means that a refusal comes from the manifest's content
    // and not from its signature.
    server->set("/latest.json.sig", {200, sign(m)});
    server->set("/Vellumor-0.5.0.AppImage", {200, program});
  }
  void serveGood() { serve(manifest(server->url("/Vellumor-0.5.0.AppImage"), sha256Hex(program))); }

  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(updates.path())) out.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before tests compare them.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Members are destroyed in reverse order, so the server goes before the directory that holds its
  // certificate.
  TempDir certs, updates;
  std::unique_ptr<HttpsServer> server;
  std::array<uint8_t, 32> publicKey{};
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  std::string program;
};

TEST_F(UpdaterTest, AGoodManifestGivesTheProgramFileAndTheUpdateRecords) {
  serveGood();
  std::optional<UpdateNotice> notice = Updater(settings()).run();
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->ready);
  EXPECT_EQ(notice->info.version, "0.5.0");
  ASSERT_EQ(notice->info.highlights.size(), 1u);
  // The exact list also proves that no temporary download file is left behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"Vellumor-0.5.0.AppImage", "pending.json", "whatsnew.json"}));
  EXPECT_EQ(readText(updates / "Vellumor-0.5.0.AppImage"), program);
  // The record on disk is flatter than the manifest: url and sha256 of the linux entry move to the
  // top level, and the windows entry is gone.
  const std::string expected = R"({"version":"0.5.0","url":")" + server->url("/Vellumor-0.5.0.AppImage") +
                               R"(","sha256":")" + sha256Hex(program) +
                               R"(","highlights":[{"title":"Pages","text":"Faster"}]})";
  EXPECT_EQ(readText(updates / "pending.json"), expected);
  EXPECT_EQ(readText(updates / "whatsnew.json"), expected);
  // The order matters: manifest and signature are both fetched before the program is requested.
  EXPECT_EQ(server->paths(),
            (std::vector<std::string>{"/latest.json", "/latest.json.sig", "/Vellumor-0.5.0.AppImage"}));

  // The next start offers the verified download without any request.
  size_t before = server->requests();
  std::optional<UpdateNotice> again = Updater(settings()).run();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->ready);
  EXPECT_EQ(server->requests(), before);

  // After the update the same records are news about the running version.
  std::optional<UpdateNotice> news = Updater(settings("0.5.0")).run();
  ASSERT_TRUE(news);
  // ready is false because the version in whatsnew.json now equals the running one, so there is
  // nothing left to install.
  EXPECT_FALSE(news->ready);
  EXPECT_EQ(server->requests(), before);
}

TEST_F(UpdaterTest, ManifestSizeLimitIsExact) {
  const std::string base = manifest(server->url("/Vellumor-0.5.0.AppImage"), sha256Hex(program));
  for (size_t size : {size_t{100000}, size_t{100001}}) {
    // Trailing spaces leave the JSON valid, and serve() signs the padded text, so the size alone
    // decides: 100000 bytes pass and 100001 do not.
    std::string m = base + std::string(size - base.size(), ' ');
    ASSERT_EQ(m.size(), size);
    serve(m);
    EXPECT_EQ(Updater(settings()).check().has_value(), size == 100000) << size;
  }
}

TEST_F(UpdaterTest, ManifestsThatMustBeIgnored) {
  const std::string file = server->url("/Vellumor-0.5.0.AppImage");
  const std::string digest = sha256Hex(program);
  // The rows with a full manifest each spoil one property and keep the rest valid. The localhost
  // row uses the same port under another host name, and the short digest has 63 characters instead
  // of 64.
  struct Case {
    const char* name;
    std::string manifest;
  } cases[] = {
      {"plain http", manifest("http://127.0.0.1:" + std::to_string(server->port()) + "/Vellumor-0.5.0.AppImage", digest)},
      {"another host", manifest("https://localhost:" + std::to_string(server->port()) + "/Vellumor-0.5.0.AppImage", digest)},
      {"short digest", manifest(file, digest.substr(1))},
      {"digest not hex", manifest(file, std::string(64, 'g'))},
      {"highlights not a list", manifest(file, digest, R"("new")")},
      {"not newer", manifest(file, digest, "[]", "0.4.1")},
      {"unreadable version", manifest(file, digest, "[]", "0.5-beta")},
      {"version unsafe as a file name", manifest(file, digest, "[]", "1.0.0+/../x")},
      {"not an object", "[1,2]"},
      {"no linux entry", R"({"version":"0.5.0"})"},
      {"linux entry not an object", R"({"version":"0.5.0","linux":"x"})"},
      {"bad UTF-8", "{\"version\":\"0.5.0\xff\"}"},
  };
  for (const Case& c : cases) {
    serve(c.manifest);
    EXPECT_FALSE(Updater(settings()).run()) << c.name;
    EXPECT_TRUE(files().empty()) << c.name;
  }
  // Nothing but manifests and signatures was asked for.
  for (const std::string& p : server->paths()) EXPECT_NE(p, "/Vellumor-0.5.0.AppImage");
}

TEST_F(UpdaterTest, SignaturesMustVerify) {
  serveGood();
  // This signs the same text that serveGood() has just served, so the cut, extended and flipped
  // rows start from a signature that would verify.
  const std::string good = sign(manifest(server->url("/Vellumor-0.5.0.AppImage"), sha256Hex(program)));
  struct Case {
    const char* name;
    HttpsServer::Answer sig;
  } cases[] = {
      {"63 bytes", {200, good.substr(0, 63)}},
      {"65 bytes", {200, good + "x"}},
      {"flipped bit", {200, std::string(1, static_cast<char>(good[0] ^ 1)) + good.substr(1)}},
      {"over 1,000 bytes", {200, std::string(1001, 'x')}},
      {"missing", {404, ""}},
  };
  for (const Case& c : cases) {
    // Only the signature answer changes; the valid manifest and program stay in place.
    server->set("/latest.json.sig", c.sig);
    EXPECT_FALSE(Updater(settings()).run()) << c.name;
    EXPECT_TRUE(files().empty()) << c.name;
  }
  // A different key pair's signature does not verify either.
  std::array<uint8_t, 32> otherKey{};
  unsigned char otherSecret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(otherKey.data(), otherSecret);
  serveGood();
  UpdaterSettings s = settings();
  // The server still signs with the fixture's secret key, so only the key the updater expects is
  // different.
  s.publicKey = otherKey;
  EXPECT_FALSE(Updater(s).run());
  EXPECT_TRUE(files().empty());
}

TEST_F(UpdaterTest, UpperCaseDigestIsAccepted) {
  std::string digest = sha256Hex(program);
  // toupper is undefined for negative values, hence the cast to unsigned char first.
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  serve(manifest(server->url("/Vellumor-0.5.0.AppImage"), digest));
  std::optional<UpdateInfo> info = Updater(settings()).check();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->sha256, sha256Hex(program));
}

TEST_F(UpdaterTest, ADigestMismatchWritesNothing) {
  // The manifest is signed correctly, but its digest belongs to a program one byte longer, so the
  // refusal can come only after the download.
  serve(manifest(server->url("/Vellumor-0.5.0.AppImage"), sha256Hex(program + "!")));
  EXPECT_FALSE(Updater(settings()).run());
  EXPECT_TRUE(files().empty());
  // A failed download (HTTP error) neither.
  serveGood();
  // This must follow serveGood(), which sets a good answer for the same path.
  server->set("/Vellumor-0.5.0.AppImage", {500, "oops"});
  EXPECT_FALSE(Updater(settings()).run());
  EXPECT_TRUE(files().empty());
}

TEST_F(UpdaterTest, NewsBeatsPendingAndDismissingNewsDeletesIt) {
  serveGood();
  ASSERT_TRUE(Updater(settings()).run());
  // Running 0.5.0 with a pending 0.6.0 downloaded: the news of 0.5.0 comes first.
  UpdateInfo next{"0.6.0", server->url("/Vellumor-0.6.0.AppImage"), sha256Hex("six"), {}};
  writeText(updates / "Vellumor-0.6.0.AppImage", "six");
  writeText(updates / "pending.json", next.toJson());
  // The first run left whatsnew.json for 0.5.0. Seen from a program at 0.5.0 that record is news,
  // while pending.json describes a newer version; both apply, and the news must win.
  UpdateState state(Updater(settings("0.5.0")));
  state.setNotice(state.updater().run());
  ASSERT_TRUE(state.notice());
  EXPECT_FALSE(state.notice()->ready);
  EXPECT_EQ(state.notice()->info.version, "0.5.0");
  state.dismiss();
  EXPECT_FALSE(state.notice());
  // With this record gone, the next run falls through to the pending update.
  EXPECT_FALSE(fs::exists(updates / "whatsnew.json"));
  std::optional<UpdateNotice> pending = state.updater().run();
  ASSERT_TRUE(pending);
  EXPECT_TRUE(pending->ready);
  EXPECT_EQ(pending->info.version, "0.6.0");
  // Dismissing a ready notice deletes nothing.
  state.setNotice(pending);
  state.dismiss();
  EXPECT_TRUE(fs::exists(updates / "pending.json"));
  EXPECT_TRUE(fs::exists(updates / "Vellumor-0.6.0.AppImage"));
}

TEST_F(UpdaterTest, ADamagedPendingFileIsNotOfferedAndIsReplaced) {
  serveGood();
  ASSERT_TRUE(Updater(settings()).run());
  // The file no longer matches the digest in pending.json, so the run must clear it and fetch it
  // again instead of offering it.
  writeText(updates / "Vellumor-0.5.0.AppImage", "damaged");
  writeText(updates / "stale.exe", "old");
  // A directory with a matching extension shows that the cleaning removes files only.
  fs::create_directories(updates / "keep.AppImage");
  size_t before = server->requests();
  std::optional<UpdateNotice> notice = Updater(settings()).run();
  ASSERT_TRUE(notice);  // cleaned, checked and downloaded again
  EXPECT_GT(server->requests(), before);
  EXPECT_EQ(readText(updates / "Vellumor-0.5.0.AppImage"), program);
  EXPECT_FALSE(fs::exists(updates / "stale.exe"));
  EXPECT_TRUE(fs::is_directory(updates / "keep.AppImage"));
  // A pending record that is not JSON is cleaned too.
  writeText(updates / "pending.json", "{broken");
  EXPECT_TRUE(Updater(settings()).run());
}

TEST_F(UpdaterTest, SwitchedOffMakesNoRequest) {
  serveGood();
  EXPECT_FALSE(Updater(settings("")).run());
  // The empty version stops the install on exit as well as the update round.
  EXPECT_FALSE(Updater(settings("")).installOnExit());
  EXPECT_EQ(server->requests(), 0u);
  EXPECT_TRUE(files().empty());
}

TEST_F(UpdaterTest, UnderVellumorHomeNoRequestIn10Seconds) {
  serveGood();
  FakeLoop loop;
  // The settings would work as they stand; the non-empty first argument alone makes appConfigFor
  // give an updater that stays off. Ten seconds is well past the six-second start delay.
  AppLifecycle app(loop, Updater(appConfigFor("/tmp/x", settings()).updater));
  loop.advance(10s);
  EXPECT_EQ(server->requests(), 0u);
  EXPECT_FALSE(app.updates().notice());
}

TEST_F(UpdaterTest, TheUpdateRoundStartsSixSecondsAfterStart) {
  serveGood();
  FakeLoop loop;
  // An empty first argument leaves the updater on. The lifecycle refers to the loop, so it is
  // declared after it and destroyed first.
  AppLifecycle app(loop, Updater(appConfigFor("", settings()).updater));
  int changes = 0;
  app.updates().addListener([&] { ++changes; });
  // One millisecond short of the delay there must be no request; the next step reaches 6000 ms
  // exactly.
  loop.advance(5999ms);
  EXPECT_EQ(server->requests(), 0u);
  loop.advance(1ms);
  ASSERT_TRUE(loop.waitForPost());  // the round's result, handed back to the loop
  ASSERT_TRUE(app.updates().notice());
  EXPECT_TRUE(app.updates().notice()->ready);
  // The whole round reports to listeners once, although it makes three requests.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(server->requests(), 3u);
}

// Starts from a finished download and an old program file, so its tests cover only the install
// step.
class InstallTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    serveGood();
    ASSERT_TRUE(Updater(settings()).run());
    target = dir / "prog";
    writeText(target, "old program");
    // Without execute bits at the start, the bits checked later must come from the install.
    chmod(target.c_str(), 0644);
  }
  TempDir dir;
  std::string target;
};

TEST_F(InstallTest, ReplacesTheProgramFileAndMakesItExecutable) {
  // The AppImage runtime sets APPIMAGE to the path of the running image, which is the file to
  // replace.
  ScopedEnv env("APPIMAGE", target);
  EXPECT_TRUE(Updater(settings()).installOnExit());
  EXPECT_EQ(readText(target), program);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0111u);
  // The sibling ".new" file must not remain once the install is done.
  EXPECT_FALSE(fs::exists(target + ".new"));
  // The records stay; the installed version is no longer newer for the new program.
  EXPECT_TRUE(fs::exists(updates / "pending.json"));
  // The pending 0.5.0 is not newer than a running 0.5.0, which keeps the new program from
  // installing the same file again at each exit.
  EXPECT_FALSE(Updater(settings("0.5.0")).installOnExit());
}

TEST_F(InstallTest, RefusesWithoutAnAppImageOrAVerifiedFile) {
  {
    // The inner blocks end one override before the next one begins.
    ScopedEnv env("APPIMAGE", std::nullopt);
    EXPECT_FALSE(Updater(settings()).installOnExit());
  }
  {
    ScopedEnv env("APPIMAGE", "");
    EXPECT_FALSE(Updater(settings()).installOnExit());
  }
  ScopedEnv env("APPIMAGE", target);
  // The download was valid when it was stored, so this shows that the install verifies the file
  // again and leaves the old program untouched on a mismatch.
  writeText(updates / "Vellumor-0.5.0.AppImage", program + "tampered");
  EXPECT_FALSE(Updater(settings()).installOnExit());
  EXPECT_EQ(readText(target), "old program");
  EXPECT_FALSE(fs::exists(target + ".new"));
}

}  // namespace
}  // namespace vellumor::shell
