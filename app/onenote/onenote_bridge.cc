/*
 * Fetches the notebook list and page contents from OneNote by running generated PowerShell scripts
 * and exchanging files with them in a temporary folder. The list comes from one script run, whose
 * result file is parsed once the script has ended. Pages are streamed: the script writes an XML
 * file and prints a status line per page, and PageLines turns that output into calls of the
 * caller's sink. A page is identified only by its position in the id list, so script, file names
 * and PageLines must count alike. PsBridge supplies the process functions, which outside Windows
 * just report that OneNote is unavailable.
 */
#include "onenote/onenote_bridge.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "base/utf.h"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace vellumor::onenote {

namespace fs = std::filesystem;

namespace {

// A folder of its own under the temporary folder, removed with everything in it when the run
// ends, whatever happens (errors while removing are ignored).
class TempFolder {
 public:
  static base::Result<TempFolder> make(const fs::path& under) {
    std::error_code ec;
    fs::path base = under.empty() ? fs::temp_directory_path(ec) : under;
    if (ec) return base::fail(base::ErrorKind::Io, "No temporary folder: " + ec.message());
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt) {
      // Two 32-bit values as eight hex digits each give 16 characters, plus one for the
      // terminating zero.
      char suffix[17];
      std::snprintf(suffix, sizeof suffix, "%08x%08x", rd(), rd());
      fs::path p = base / ("vellumor_onenote" + std::string(suffix));
      // A false result with no error means the name is already taken; the loop then draws another
      // one, so an existing folder is never adopted and later deleted. A real error ends the
      // attempts at once.
      if (fs::create_directory(p, ec)) {
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
        return TempFolder(p);
      }
      if (ec) return base::fail(base::ErrorKind::Io, "Cannot create a temporary folder: " + ec.message());
    }
    return base::fail(base::ErrorKind::Io, "Cannot create a temporary folder.");
  }
  // The source path is cleared explicitly because a moved-from path has no guaranteed value; if it
  // kept its text, the source's destructor would delete the folder the new object now owns.
  TempFolder(TempFolder&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  TempFolder& operator=(TempFolder&&) = delete;
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // The path as the scripts name it: Windows separators, in UTF-8 as the script text is (the narrow
  // string would be the ANSI code page there).
  std::string windows(const std::string& file) const { return utf8(path_) + "\\" + file; }
  static std::string utf8(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
  }

 private:
  explicit TempFolder(fs::path p) : path_(std::move(p)) {}
  fs::path path_;
};

// An empty file gives an empty string; nullopt is kept for a file that cannot be opened or fails
// while being read. Binary mode keeps the bytes as the script wrote them.
std::optional<std::string> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

}  // namespace

// The list travels through a file in UTF-8 without a byte order mark, so the console's code page
// has no part in it. The file name goes through psQuote because it lands inside script text.
std::string hierarchyScript(const std::string& file) {
  return "$on = New-Object -ComObject OneNote.Application\n"
         "$x = ''\n"
         "$on.GetHierarchy('', 4, [ref]$x)\n"
         "[IO.File]::WriteAllText(" + psQuote(file) + ", $x, (New-Object System.Text.UTF8Encoding $false))\n";
}

// For the id on line i of idsFile (from 0) the script either writes i.xml into folder and then
// prints "OK i", or prints "ERR i" without a file. The file is complete before its line appears,
// so PageLines may open it at once, and the flush after each page keeps lines from waiting in a
// buffer. A failing id is caught inside the loop and does not end the run for the ids after it.
std::string pageScript(const std::string& folder, const std::string& idsFile) {
  // A page is fetched twice and accepted once the full text lacks no objects and has no empty data
  // elements. With 5 objects in the bare text, 3 in the full one and 1 empty element, missing is 2
  // and blank is 1, so the try is rejected and kept as best with the marker, "2" and "-->"
  // appended. A PDF export, deleted right away, comes before the next try. After three tries the
  // latest best is written, and ERR remains only if no fetch got through.
  return "$on = New-Object -ComObject OneNote.Application\n"
         "$objects = '<one:(Image|InkDrawing|InsertedFile|MediaFile)\\b'\n"
         "$empty = '<one:Data\\s*/>|<one:Data>\\s*</one:Data>'\n"
         "$dir = " + psQuote(folder) + "\n"
         "$pdf = $dir + '\\load.pdf'\n"
         "$utf8 = New-Object System.Text.UTF8Encoding $false\n"
         "$i = 0\n"
         "foreach ($id in [IO.File]::ReadAllLines(" + psQuote(idsFile) + ")) {\n"
         "  $content = $null\n"
         "  $best = $null\n"
         "  for ($try = 0; $try -lt 3 -and $content -eq $null; $try++) {\n"
         "    try {\n"
         "      $bare = ''\n"
         "      $full = ''\n"
         "      $on.GetPageContent($id, [ref]$bare, 0)\n"
         "      $on.GetPageContent($id, [ref]$full, 7)\n"
         "      $missing = [regex]::Matches($bare, $objects).Count - [regex]::Matches($full, $objects).Count\n"
         "      $blank = [regex]::Matches($full, $empty).Count\n"
         "      if ($missing + $blank -le 0) { $content = $full }\n"
         "      else { $best = $full + '" + std::string(kMissingMarker) + "' + [Math]::Max(0, $missing) + '-->' }\n"
         "    } catch {}\n"
         "    if ($content -eq $null) {\n"
         "      try { $on.Publish($id, $pdf, 3, '') } catch {}\n"
         "      try { Remove-Item -LiteralPath $pdf -Force -ErrorAction Stop } catch {}\n"
         "    }\n"
         "  }\n"
         "  if ($content -eq $null) { $content = $best }\n"
         "  if ($content -ne $null) {\n"
         "    [IO.File]::WriteAllText($dir + '\\' + $i + '.xml', $content, $utf8)\n"
         "    [Console]::Out.WriteLine('OK ' + $i)\n"
         "  } else {\n"
         "    [Console]::Out.WriteLine('ERR ' + $i)\n"
         "  }\n"
         "  [Console]::Out.Flush()\n"
         "  $i++\n"
         "}\n";
}

// Runs a script to its end and turns a nonzero exit status into an error that carries the script's
// error text. That text may be in any encoding, so it is made valid UTF-8 first, and its trailing
// line breaks are cut so that it fits into one message.
base::Result<void> runScript(const PsBridge& bridge, std::string_view script) {
  if (!bridge.run) return base::fail(base::ErrorKind::NotAvailable, "powershell.exe cannot be started here.");
  auto exit = bridge.run(psArgs(script));
  if (!exit) return base::propagate(exit);
  if (exit->exitCode != 0) {
    std::string text = base::sanitizeUtf8(exit->standardError);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return base::fail(base::ErrorKind::Io, "powershell.exe failed with exit status " +
                                               std::to_string(exit->exitCode) + (text.empty() ? "." : ": " + text));
  }
  return {};
}

// The folder object must outlive both the script and the read, since its destructor deletes the
// result file; the early returns clean up the same way.
base::Result<std::vector<OneNoteBook>> readNotebooks(const PsBridge& bridge) {
  auto folder = TempFolder::make(bridge.temp);
  if (!folder) return base::propagate(folder);
  const std::string file = folder->windows("hierarchy.xml");
  if (auto ran = runScript(bridge, hierarchyScript(file)); !ran) return base::propagate(ran);
  auto text = readFile(folder->path() / "hierarchy.xml");
  if (!text) return base::fail(base::ErrorKind::Io, "OneNote wrote no notebook list.");
  // Checked before parsing so that broken bytes are reported as an encoding problem; the converted
  // text itself is not used.
  if (!base::toUtf16Strict(*text)) return base::fail(base::ErrorKind::Format, "OneNote's notebook list is not UTF-8.");
  return parseOneNoteHierarchy(*text);
}

// Hands pages to sink while the script is still running. An empty id list succeeds without
// starting PowerShell. A failure to start is returned as it is; otherwise the outcome is whatever
// PageLines recorded, which includes a page file that could not be read.
base::Result<void> readPages(const PsBridge& bridge, const std::vector<std::string>& ids, const OneNotePageSink& sink) {
  if (ids.empty()) return {};
  if (!bridge.start) return base::fail(base::ErrorKind::NotAvailable, "powershell.exe cannot be started here.");
  auto folder = TempFolder::make(bridge.temp);
  if (!folder) return base::propagate(folder);
  {
    // The inner block closes the file before the script is started and opens it. Flushing first
    // makes a failed write show up in the stream state while it can still be reported.
    std::ofstream out(folder->path() / "ids.txt", std::ios::binary);
    out << idsFile(ids);
    out.flush();
    if (!out) return base::fail(base::ErrorKind::Io, "The page list for OneNote could not be written.");
  }
  PageLines lines(folder->path(), ids.size(), sink);
  auto started = bridge.start(psArgs(pageScript(TempFolder::utf8(folder->path()), folder->windows("ids.txt"))),
                              [&lines](std::string_view piece) { return lines.feed(piece); });
  if (!started) return base::propagate(started);
  // The output may end without a line break; the rest still held back is handled here, before the
  // result is taken.
  lines.finish();
  return lines.result();
}

// ---- the output lines ----

bool PageLines::feed(std::string_view piece) {
  for (char c : piece) {
    if (stopped_) return false;
    if (c == '\n' && afterCr_) {  // the LF of CR LF
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      // The text is moved out and pending_ cleared before line() runs, so the next line starts
      // empty whatever the sink returns.
      std::string text = std::move(pending_);
      pending_.clear();
      if (!line(text)) stopped_ = true;
      continue;
    }
    // A line longer than any the script prints is junk; keep memory bounded.
    if (pending_.size() < 256) pending_ += c;
  }
  return !stopped_;
}

bool PageLines::finish() {
  if (stopped_ || pending_.empty()) return !stopped_;
  std::string text = std::move(pending_);
  pending_.clear();
  if (!line(text)) stopped_ = true;
  return !stopped_;
}

// Accepts exactly two words, a kind and a decimal index below count_; anything else, such as a
// stray message, is skipped and reading goes on. "OK 3" loads 3.xml, while another kind reaches
// the sink with the index but no XML. The return value says whether to continue.
bool PageLines::line(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::size_t sp = text.find(' ');
  if (sp == std::string_view::npos || text.find(' ', sp + 1) != std::string_view::npos) return true;
  std::string_view kind = text.substr(0, sp), num = text.substr(sp + 1);
  std::size_t index = 0;
  auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), index);
  // The whole word has to be a number: "3x" stops short of the end, an overflowing value sets ec,
  // and an index past the id list would name a page nobody asked for.
  if (num.empty() || ec != std::errc() || p != num.data() + num.size() || index >= count_) return true;
  OneNoteFetched f{index, std::nullopt};
  const fs::path file = folder_ / (std::to_string(index) + ".xml");
  if (kind == "OK") {
    auto xml = readFile(file);
    if (!xml) {
      result_ = base::fail(base::ErrorKind::Io, "A page file of OneNote could not be read.");
      return false;
    }
    f.xml = base::sanitizeUtf8(*xml);
  }
  const bool more = sink_(std::move(f));
  // The page file is deleted as soon as the sink has had its content, even if the sink asks to
  // stop, so that a long run does not pile up files.
  if (kind == "OK") {
    std::error_code ec2;
    fs::remove(file, ec2);
  }
  return more;
}

// ---- the command line ----

std::u16string windowsCommandLine(const std::vector<std::string>& args) {
  std::u16string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += u' ';
    const std::u16string a = base::toUtf16(args[i]);
    const bool quote = a.empty() || a.find_first_of(u" \t\n\v\"") != std::u16string::npos;
    if (!quote) {
      out += a;
      continue;
    }
    out += u'"';
    std::size_t slashes = 0;
    for (char16_t c : a) {
      if (c == u'\\') {
        ++slashes;
        continue;
      }
      // Backslashes before a quote are doubled and the quote escaped; elsewhere they stay.
      out.append(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
      slashes = 0;
      out += c;
    }
    out.append(slashes * 2, u'\\');
    out += u'"';
  }
  return out;
}

#ifdef _WIN32

namespace {

std::wstring powershellPath() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // When the buffer is too small the call returns the size it needs and not a length, hence the
  // upper bound on n.
  std::wstring base = n > 0 && n < MAX_PATH ? std::wstring(dir, n) : std::wstring(L"C:\\Windows\\System32");
  return base + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
}

// Owns both pipe ends and closes what is left on destruction. Whoever closes an end earlier must
// set it to null, or it would be closed twice.
struct Pipe {
  HANDLE read = nullptr, write = nullptr;
  ~Pipe() {
    if (read) CloseHandle(read);
    if (write) CloseHandle(write);
  }
};

// Starts PowerShell by its full path with the argument vector; `out` (when given) receives its
// standard output pipe, `err` its standard error pipe; the rest goes to NUL.
base::Result<PROCESS_INFORMATION> startPs(const std::vector<std::string>& args, Pipe* out, Pipe* err) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_EXISTING, 0, nullptr);
  // Both ends are created inheritable, then the read end is taken back so that the child receives
  // only the end it writes to.
  for (Pipe* p : {out, err})
    if (p && (!CreatePipe(&p->read, &p->write, &sa, 0) || !SetHandleInformation(p->read, HANDLE_FLAG_INHERIT, 0))) {
      if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
      return base::fail(base::ErrorKind::Io, "powershell.exe cannot be started: no pipe.");
    }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul;
  si.hStdOutput = out ? out->write : nul;
  si.hStdError = err ? err->write : nul;
  std::vector<std::string> argv = {"powershell.exe"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::u16string line16 = windowsCommandLine(argv);
  // CreateProcessW may write into the command line buffer, so it is a mutable string of its own.
  // The program path is passed separately, and the first argument is only the name the child sees.
  std::wstring line(line16.begin(), line16.end());
  const std::wstring program = powershellPath();
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &si, &pi);
  // Taken at once, because the CloseHandle calls below may overwrite the error code.
  const DWORD error = GetLastError();
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  // Our copies of the child's ends go, so reads end when the child ends.
  for (Pipe* p : {out, err})
    if (p && p->write) {
      CloseHandle(p->write);
      p->write = nullptr;
    }
  if (!ok) return base::fail(base::ErrorKind::Io, "powershell.exe cannot be started (error " + std::to_string(error) + ").");
  return pi;
}

base::Result<PsExit> runPs(const std::vector<std::string>& args) {
  Pipe err;
  auto pi = startPs(args, nullptr, &err);
  if (!pi) return base::propagate(pi);
  PsExit ended;
  char buf[4096];
  // The error pipe is read to its end before the wait. Waiting first could hang: a child that
  // fills the pipe blocks until someone reads.
  DWORD got = 0;
  while (ReadFile(err.read, buf, sizeof buf, &got, nullptr) && got > 0) ended.standardError.append(buf, got);
  WaitForSingleObject(pi->hProcess, INFINITE);
  // Starts as 1 so that a status that cannot be fetched counts as a failure.
  DWORD code = 1;
  GetExitCodeProcess(pi->hProcess, &code);
  ended.exitCode = static_cast<int>(code);
  CloseHandle(pi->hThread);
  CloseHandle(pi->hProcess);
  return ended;
}

// Passes on standard output in pieces of up to 4096 bytes as they arrive, with no regard for line
// ends; PageLines puts the lines together.
base::Result<void> startPsReading(const std::vector<std::string>& args,
                                  const std::function<bool(std::string_view)>& output) {
  Pipe out;
  auto pi = startPs(args, &out, nullptr);
  if (!pi) return base::propagate(pi);
  char buf[4096];
  DWORD got = 0;
  bool more = true;
  while (more && ReadFile(out.read, buf, sizeof buf, &got, nullptr) && got > 0) more = output({buf, got});
  // A consumer that stopped leaves the script to finish on its own.
  if (more) WaitForSingleObject(pi->hProcess, INFINITE);
  CloseHandle(pi->hThread);
  CloseHandle(pi->hProcess);
  return {};
}

}  // namespace

// The empty last member is the folder to work under; TempFolder::make then takes the system's
// temporary folder.
PsBridge systemPowerShell() { return {runPs, startPsReading, {}}; }

#else

PsBridge systemPowerShell() {
  PsBridge b;
  b.run = [](const std::vector<std::string>&) -> base::Result<PsExit> {
    return base::fail(base::ErrorKind::NotAvailable, "OneNote can only be reached on Windows.");
  };
  b.start = [](const std::vector<std::string>&, const std::function<bool(std::string_view)>&) -> base::Result<void> {
    return base::fail(base::ErrorKind::NotAvailable, "OneNote can only be reached on Windows.");
  };
  return b;
}

#endif

}  // namespace vellumor::onenote
