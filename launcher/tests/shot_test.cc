// The headless tool renders the real appcode's first screen, the home list: its pixels, not just a file.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Png {
  cairo_surface_t* surface = nullptr;
  explicit Png(const fs::path& p) : surface(cairo_image_surface_create_from_png(p.c_str())) {}
  ~Png() { cairo_surface_destroy(surface); }
  bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
  uint32_t rgb(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
  }
  bool near(int x, int y, uint32_t want, int tolerance = 6) const {
    uint32_t v = rgb(x, y);
    for (int shift : {16, 8, 0})
      if (std::abs(int((v >> shift) & 0xff) - int((want >> shift) & 0xff)) > tolerance) return false;
    return true;
  }
  // Pixels in the logical rectangle (scaled) whose channels add up to less than `below`.
  int darkIn(int x0, int y0, int x1, int y1, double scale, int below) const {
    int n = 0;
    for (int y = int(y0 * scale); y < int(y1 * scale); ++y)
      for (int x = int(x0 * scale); x < int(x1 * scale); ++x) {
        uint32_t v = rgb(x, y);
        if (int((v >> 16) & 0xff) + int((v >> 8) & 0xff) + int(v & 0xff) < below) ++n;
      }
    return n;
  }
};

class ShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = fs::temp_directory_path() / ("vellumor-shot-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(tmp_);
    fs::create_directories(tmp_);
  }
  void TearDown() override { fs::remove_all(tmp_); }

  int shoot(const std::string& options, const std::string& args) {
    std::string command = std::string("'") + VELLUMOR_SHOT + "' " + options + " --out '" + (tmp_ / "shot.png").string() +
                          "' --env VELLUMOR_ARGS_LOG='" + (tmp_ / "args.txt").string() + "' --env VELLUMOR_HOME='" +
                          (tmp_ / "home").string() + "' -- " + args + " 2>'" +
                          (tmp_ / "err.txt").string() + "'";
    return std::system(command.c_str());
  }
  std::string read(const char* name) {
    std::ifstream in(tmp_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path tmp_;
};

// A library with one folder and one note: the desk layout shows the tab strip, the sidebar of
// places, the head with its accent "New" button, then the folder's tile and the note's tile.
void makeLibrary(const fs::path& home) {
  fs::create_directories(home / "notes" / "Physics");
  std::ofstream(home / "notes" / "Lab report.pdf") << "%PDF-1.4\n%%EOF\n";
}

// The PDFs named on the command line reach the entry in order; the screen is drawn at the
// given size and scale.
TEST_F(ShotTest, HomeScreenAtTheGivenSizeAndScale) {
  makeLibrary(tmp_ / "home");
  ASSERT_EQ(shoot("--size 900x540 --scale 2", "'/tmp/a b.pdf' /tmp/c.pdf"), 0) << read("err.txt");
  Png png(tmp_ / "shot.png");
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.width(), 1800);
  EXPECT_EQ(png.height(), 1080);
  EXPECT_TRUE(png.near(20, 20, 0xf3f5f7)) << "the tab strip";
  EXPECT_TRUE(png.near(40, 600, 0xfafbfc)) << "the sidebar";
  EXPECT_TRUE(png.near(1780, 1060, 0xffffff)) << "the page fills the rest";
  EXPECT_GT(png.darkIn(24, 60, 140, 180, 2, 450), 200) << "the sidebar's places";
  EXPECT_GT(png.darkIn(312, 400, 420, 420, 2, 300), 200) << "the folder's name under its tile";
  EXPECT_GT(png.darkIn(684, 400, 800, 420, 2, 300), 200) << "the note's name under its tile";
  int accent = 0;
  for (int y = 95 * 2; y < 128 * 2; ++y)
    for (int x = 760 * 2; x < 840 * 2; ++x) accent += png.near(x, y, 0x4f7cf7, 40);
  EXPECT_GT(accent, 100) << "the head's New button";
  EXPECT_EQ(png.darkIn(670, 450, 880, 530, 2, 450), 0) << "nothing below the tiles";
  // The named PDFs do not exist: the problem message stands at the foot, fully faded in.
  EXPECT_TRUE(png.near(2 * 450, 2 * 520, 0x1b1d21, 12)) << "the snack bar";
  EXPECT_GT(png.darkIn(300, 430, 640, 525, 2, 120), 20000) << "the snack bar";
  EXPECT_EQ(read("args.txt"), "/tmp/a b.pdf\n/tmp/c.pdf\n");
}

TEST_F(ShotTest, WithoutArgumentsTheEntryGetsNone) {
  makeLibrary(tmp_ / "home");
  ASSERT_EQ(shoot("--size 1280x720", ""), 0) << read("err.txt");
  Png png(tmp_ / "shot.png");
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.width(), 1280);
  EXPECT_EQ(png.height(), 720);
  EXPECT_GT(png.darkIn(24, 116, 140, 134, 1, 300), 50) << "the sidebar's places";
  EXPECT_EQ(read("args.txt"), "");
}

// Replayed pen strokes reach the editor as a pen with pressure, and a real-time sleep lets the
// autosave write them: the ink shows in the picture and is in the note folder afterwards. The
// next start reopens the note, where the eraser end's stroke takes the ink away again.
TEST_F(ShotTest, PenAndEraserStrokesReplayIntoANoteAndAreSaved) {
  fs::create_directories(tmp_ / "home");
  auto inkFile = [&] {
    std::string ink;
    for (const auto& e : fs::recursive_directory_iterator(tmp_ / "home" / "notes"))
      if (e.path().filename() == "note.ink.json") {
        std::ifstream in(e.path());
        std::stringstream b;
        b << in.rdbuf();
        ink = b.str();
      }
    return ink;
  };
  const std::string steps = "--size 1280x800 --settle-ms 300 --input '" + (tmp_ / "steps.txt").string() + "'";
  // The wait lets the note be made and opened (file work), the sleep lets it reveal its page.
  std::ofstream(tmp_ / "steps.txt") << "click 771 483\n"  // "New note" on the empty home screen
                                       "wait 1500\nsleep 600\n"
                                       "stroke pen 300 300 @0.1 400 320 450 380 @1 500 300\n"
                                       "sleep 1500\n";
  ASSERT_EQ(shoot(steps, ""), 0) << read("err.txt");
  {
    Png inked(tmp_ / "shot.png");
    ASSERT_TRUE(inked.ok());
    EXPECT_GT(inked.darkIn(300, 290, 500, 390, 1, 200), 150) << "the stroke is drawn";
  }
  const std::string saved = inkFile();
  EXPECT_NE(saved.find("\"strokes\":[{"), std::string::npos) << saved;

  std::ofstream(tmp_ / "steps.txt") << "stroke eraser 450 300 450 420\nsleep 1500\n";
  ASSERT_EQ(shoot(steps, ""), 0) << read("err.txt");
  Png erased(tmp_ / "shot.png");
  ASSERT_TRUE(erased.ok());
  EXPECT_EQ(erased.darkIn(300, 290, 500, 390, 1, 200), 0) << "the eraser took it";
  const std::string after = inkFile();
  EXPECT_NE(after.find("\"strokes\":[]"), std::string::npos) << after;
}

// A first line whose 40th byte falls inside "ü": the note's automatic title is cut by the
// library's rule at 40 characters, never in the middle of a character.
TEST_F(ShotTest, TheAutomaticTitleOfALongFirstLineKeepsItsCharactersWhole) {
  fs::create_directories(tmp_ / "home");
  const std::string line = "Chemie: Verbrennungsreaktionsgleichungs\u00fcbungen und L\u00f6sungen";
  ASSERT_GE(static_cast<unsigned char>(line[39]), 0xC0) << "the 40th byte starts the \u00fc";
  std::ofstream(tmp_ / "steps.txt") << "wait 300\nclick 771 490\nwait 1500\nclick 300 208 1 touch\nwait 300\ntype "
                                    << line << "\nsleep 2000\n";
  ASSERT_EQ(shoot("--size 1280x720 --settle-ms 300 --input '" + (tmp_ / "steps.txt").string() + "'", ""), 0)
      << read("err.txt");
  std::string manifest;
  for (const auto& e : fs::recursive_directory_iterator(tmp_ / "home" / "notes"))
    if (e.path().filename() == "vellumor.json") {
      std::ifstream in(e.path());
      std::stringstream b;
      b << in.rdbuf();
      manifest = b.str();
    }
  EXPECT_NE(manifest.find("\"title\":\"Chemie: Verbrennungsreaktionsgleichungs\u00fc\""), std::string::npos)
      << manifest;
}

// A 3x3 matrix in page text: its line grows to hold it, so the lines above and below keep clear
// of it, on the page and in the open text field alike.
TEST_F(ShotTest, AMatrixInPageTextKeepsClearOfTheLinesAboveAndBelow) {
  const fs::path note = tmp_ / "home" / "notes" / "Matrix";
  fs::create_directories(note);
  std::ofstream(note / "vellumor.json")
      << R"({"v":2,"title":"Matrix","auto":false,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})";
  std::ofstream(note / "note.md") << "Line above the matrix\n"
                                     "$\\begin{pmatrix}1&2&3\\\\4&5&6\\\\7&8&9\\end{pmatrix}$ and text\n"
                                     "Line below the matrix\n";
  std::ofstream(tmp_ / "steps.txt") << "wait 300\nclick 395 290\nwait 1500\nshot " << (tmp_ / "page.png").string()
                                    << "\nclick 600 214 1 touch\nwait 300\n";  // the text field opens
  ASSERT_EQ(shoot("--size 1280x720 --input '" + (tmp_ / "steps.txt").string() + "'", ""), 0) << read("err.txt");
  for (const char* name : {"page.png", "shot.png"}) {
    Png png(tmp_ / name);
    ASSERT_TRUE(png.ok()) << name;
    // Rows of the text column holding ink, gathered into bands parted by clear rows.
    std::vector<std::pair<int, int>> bands;
    for (int y = 185; y < 360; ++y) {
      if (png.darkIn(70, y, 300, y + 1, 1, 300) == 0) continue;
      if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
      else bands.push_back({y, y});
    }
    ASSERT_EQ(bands.size(), 3u) << name << ": the line above, the matrix's line and the line below";
    EXPECT_LT(bands[0].second - bands[0].first, 25) << name;
    EXPECT_GT(bands[1].second - bands[1].first, 50) << name << ": the matrix, whole";
    EXPECT_LT(bands[2].second - bands[2].first, 25) << name;
  }
}

// Typing steadily, a word every 300 ms with never a second's pause, and the app killed 5 s
// into it: the first words are in the note folder, not only what came before a pause.
TEST_F(ShotTest, SteadyTypingIsOnDiskWhenTheAppIsKilled) {
  std::ofstream steps(tmp_ / "steps.txt");
  // The picture before the first word tells the test when typing starts, so a slow start on a
  // loaded machine does not eat into the five seconds.
  steps << "wait 300\nclick 771 490\nwait 1500\nclick 300 208 1 touch\nwait 300\nshot " << (tmp_ / "typing.png").string()
        << "\n";
  for (int i = 0; i < 60; ++i) steps << "type word" << i << " \nsleep 300\n";
  steps.close();
  fs::create_directories(tmp_ / "home");
  const std::string command = std::string("exec '") + VELLUMOR_SHOT + "' --size 1280x720 --input '" +
                              (tmp_ / "steps.txt").string() + "' --out '" + (tmp_ / "shot.png").string() +
                              "' --env VELLUMOR_HOME='" + (tmp_ / "home").string() + "' 2>'" +
                              (tmp_ / "err.txt").string() + "'";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The note's folder comes with the "New note" tap, just before the typing starts.
  const fs::path notes = tmp_ / "home" / "notes";
  auto noteFolder = [&]() -> std::optional<fs::path> {
    std::error_code ec;
    if (!fs::is_directory(notes, ec)) return std::nullopt;
    for (const auto& e : fs::directory_iterator(notes, ec))
      if (e.is_directory()) return e.path();
    return std::nullopt;
  };
  std::optional<fs::path> folder;
  std::error_code ec;
  for (int i = 0; i < 600 && !(fs::exists(tmp_ / "typing.png", ec) && (folder = noteFolder())); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!folder) kill(pid, SIGKILL);
  ASSERT_TRUE(folder) << read("err.txt");
  std::this_thread::sleep_for(std::chrono::seconds(5));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the replay ended before the kill: " << read("err.txt");
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);

  std::string written;
  for (const auto& e : fs::recursive_directory_iterator(*folder))
    if (e.path().extension() == ".md") {
      std::ifstream in(e.path());
      std::stringstream b;
      b << in.rdbuf();
      written += b.str();
    }
  EXPECT_NE(written.find("word0 word1 word2"), std::string::npos) << "on disk: " << written;
}

// A note whose first line holds a formula: its card shows the formula typeset (a small
// fraction), not its LaTeX source.
TEST_F(ShotTest, ANoteCardShowsTheFormulaOfItsFirstLine) {
  const fs::path note = tmp_ / "home" / "notes" / "Frac";
  fs::create_directories(note);
  std::ofstream(note / "vellumor.json")
      << R"({"v":2,"title":"Frac","auto":false,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})";
  std::ofstream(note / "note.md") << "Half $\\frac{a}{b}$\n";
  ASSERT_EQ(shoot("--size 1280x720", ""), 0) << read("err.txt");
  Png png(tmp_ / "shot.png");
  ASSERT_TRUE(png.ok());
  EXPECT_GT(png.darkIn(320, 192, 346, 212, 1, 300), 10) << "the word before the formula";
  EXPECT_GT(png.darkIn(346, 192, 362, 214, 1, 450), 4) << "the fraction";
  EXPECT_EQ(png.darkIn(362, 190, 475, 216, 1, 450), 0) << "no LaTeX source after it";
}

// A card being typed in a canvas when the window closes: the app's close-out keeps the card
// and its text in the canvas file.
TEST_F(ShotTest, ACanvasCardBeingTypedIsSavedWhenTheWindowCloses) {
  fs::create_directories(tmp_ / "home");
  // Real-time rests after each step that waits on the file queue, so a loaded machine (the whole
  // suite running beside it) still has the canvas open before the double click.
  std::ofstream(tmp_ / "steps.txt") << "wait 300\nclick 771 490\nwait 1500\nsleep 500\n"
                                       "click 1078 76\nwait 400\nclick 1034 243\nwait 1500\nsleep 2000\n"  // Add, "Add a canvas"
                                       "click 640 400 2\nwait 300\nsleep 1000\ntype Unsaved words\nsleep 2000\nclose\n";
  ASSERT_EQ(shoot("--size 1280x720 --input '" + (tmp_ / "steps.txt").string() + "'", ""), 0) << read("err.txt");
  std::string canvas;
  for (const auto& e : fs::recursive_directory_iterator(tmp_ / "home" / "notes"))
    if (e.path().extension() == ".canvas") {
      std::ifstream in(e.path());
      std::stringstream b;
      b << in.rdbuf();
      canvas += b.str();
    }
  EXPECT_NE(canvas.find("\"type\": \"text\""), std::string::npos) << canvas;
  EXPECT_NE(canvas.find("\"text\": \"Unsaved words\""), std::string::npos) << canvas;
}

// A new note's page text with a formula typed through the formula button: once the text is no
// longer edited (Escape twice), the page draws the formula's ink where the open field drew it.
TEST_F(ShotTest, PageTextShowsItsFormulaWhenNotEdited) {
  std::ofstream steps(tmp_ / "steps.txt");
  steps << "wait 300\nclick 771 490\nwait 1500\nclick 300 208 1 touch\nwait 300\nshot " << (tmp_ / "typing.png").string()
        << "\n";
  for (char c : std::string("Formula: ")) steps << "type " << c << "\n";
  steps << "click 709 152\nwait 200\n";  // the format strip's formula button
  for (char c : std::string("x^2+y^2=z^2")) steps << "type " << c << "\n";
  steps << "key Escape\nwait 300\nshot " << (tmp_ / "editing.png").string() << "\n";
  steps << "key Escape\nwait 300\nsleep 1500\n";  // the autosave
  steps.close();
  ASSERT_EQ(shoot("--size 1280x720 --input '" + (tmp_ / "steps.txt").string() + "'", ""), 0) << read("err.txt");
  Png editing(tmp_ / "editing.png"), shown(tmp_ / "shot.png");
  ASSERT_TRUE(editing.ok() && shown.ok());
  EXPECT_GT(shown.darkIn(70, 195, 145, 228, 1, 300), 40) << "the words before the formula";
  // The formula: x, y and z with their squares, right of "Formula:".
  const int ink = editing.darkIn(146, 190, 300, 230, 1, 380);
  ASSERT_GT(ink, 60) << "the formula while the text is edited";
  int same = 0, moved = 0;
  for (int y = 190; y < 230; ++y)
    for (int x = 146; x < 300; ++x) {
      const bool a = editing.darkIn(x, y, x + 1, y + 1, 1, 380) > 0, b = shown.darkIn(x, y, x + 1, y + 1, 1, 380) > 0;
      same += a && b;
      moved += a != b;
    }
  EXPECT_GT(same, ink * 9 / 10) << "the formula's ink stays where it stood";
  EXPECT_LT(moved, ink / 10);
  // What was typed went into a formula, not into the text as its letters.
  std::string md;
  for (const auto& e : fs::recursive_directory_iterator(tmp_ / "home" / "notes"))
    if (e.path().filename() == "note.md") {
      std::ifstream in(e.path());
      std::stringstream b;
      b << in.rdbuf();
      md += b.str();
    }
  EXPECT_NE(md.find("Formula: $x^{2}+y^{2}=z^{2}$"), std::string::npos) << md;
}

// A note renamed on the home screen right after its tab was left (its close-out may still run),
// opened again and typed in: the editor shows the new name, every word is in the note, and
// closing the window writes it back under the new name, not the old one.
TEST_F(ShotTest, ANoteRenamedFromTheHomeScreenKeepsItsNameAndItsWords) {
  const fs::path note = tmp_ / "home" / "notes" / "Lab";
  fs::create_directories(note);
  std::ofstream(note / "vellumor.json")
      << R"({"v":2,"title":"Lab","auto":false,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})";
  std::ofstream(note / "note.md") << "Start\n";
  // Real-time rests after the steps that wait on the file queue (opening, the autosave).
  std::ofstream(tmp_ / "steps.txt") << "wait 300\nclick 396 290\nwait 1500\nsleep 1500\n"  // the note's tile
                                       "click 300 210 1 touch\nwait 300\nsleep 300\ntype before\nsleep 1500\n"
                                       "click 65 22\nwait 200\n"                 // the home tab
                                       "click 347 419\nwait 200\nclick 390 467\nwait 200\n"  // its menu, "Rename"
                                       "type Optics\nkey Return\nwait 600\nsleep 1500\n"
                                       "click 396 290\nwait 1500\nsleep 1500\n"  // opened again
                                       "click 300 210 1 touch\nwait 300\nsleep 300\ntype after\nsleep 1500\n"
                                       "close\n";
  ASSERT_EQ(shoot("--size 1280x720 --input '" + (tmp_ / "steps.txt").string() + "'", ""), 0) << read("err.txt");
  std::vector<std::string> inNotes;
  for (const auto& e : fs::directory_iterator(tmp_ / "home" / "notes"))
    if (e.path().filename().string()[0] != '.') inNotes.push_back(e.path().filename().string());
  EXPECT_EQ(inNotes, std::vector<std::string>{"Optics.pdf"}) << "renamed back or left twice";
  std::string md, manifests;
  for (const auto& e : fs::recursive_directory_iterator(tmp_ / "home" / "state")) {
    std::ifstream in(e.path());
    std::stringstream b;
    b << in.rdbuf();
    if (e.path().filename() == "note.md") md += b.str();
    if (e.path().filename() == "vellumor.json") manifests += b.str();
  }
  EXPECT_NE(md.find("Startbeforeafter"), std::string::npos) << md;
  EXPECT_NE(manifests.find("\"title\":\"Optics\""), std::string::npos) << manifests;
  // The editor wrote the title it showed: the old one nowhere.
  EXPECT_EQ(manifests.find("\"title\":\"Lab\""), std::string::npos) << manifests;
}

}  // namespace
