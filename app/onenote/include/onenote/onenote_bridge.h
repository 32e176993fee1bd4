// The bridge's moving parts behind the entry points of onenote_desktop.h: the two PowerShell
// scripts, the command line, and the runs that own a temporary folder each. The process start
// is a parameter, so everything but the start itself is the same on every system and is tested
// with a stand-in for PowerShell; only Windows has the real start (and the program to talk to).
//
// Blocking: call from a background thread, never the UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "onenote/onenote_desktop.h"

namespace vellumor::onenote {

struct PsExit {
  int exitCode = 0;
  std::string standardError;
};

// Starts powershell.exe with the argument list (no shell), waits for it and collects its
// standard error. Fails when it cannot be started.
using PsRun = std::function<base::Result<PsExit>(const std::vector<std::string>& args)>;
// Starts powershell.exe with the argument list and hands its standard output to `output` in
// pieces as they come, until the output ends or `output` answers false (the process is then
// left to finish on its own). Fails when it cannot be started.
using PsStart = std::function<base::Result<void>(const std::vector<std::string>& args,
                                                 const std::function<bool(std::string_view piece)>& output)>;

struct PsBridge {
  PsRun run;
  PsStart start;
  // Where the runs' temporary folders go; empty: the system's temporary folder.
  std::filesystem::path temp;
};

// Writes the hierarchy of every notebook (down to pages) to `file`, UTF-8 without a BOM.
std::string hierarchyScript(const std::string& file);
// Writes each page listed in `idsFile` to "<i>.xml" in `folder` and prints "OK i" / "ERR i".
std::string pageScript(const std::string& folder, const std::string& idsFile);

// Runs a script; a non-zero exit fails with the script's error output and the status.
base::Result<void> runScript(const PsBridge& bridge, std::string_view script);

// The notebooks: runs the hierarchy script in a new temporary folder and reads its file.
base::Result<std::vector<OneNoteBook>> readNotebooks(const PsBridge& bridge);
// The pages of `ids`, relayed to `sink` as the page script finishes them.
base::Result<void> readPages(const PsBridge& bridge, const std::vector<std::string>& ids, const OneNotePageSink& sink);

// Splits output into lines as it arrives (LF, CR LF or a lone CR) and relays the page lines.
class PageLines {
 public:
  PageLines(std::filesystem::path folder, std::size_t count, OneNotePageSink sink)
      : folder_(std::move(folder)), count_(count), sink_(std::move(sink)) {}
  // False once the sink stopped or a page file failed (see `result`).
  bool feed(std::string_view piece);
  // The last line without a line end.
  bool finish();
  const base::Result<void>& result() const { return result_; }

 private:
  bool line(std::string_view text);
  std::filesystem::path folder_;
  std::size_t count_;
  OneNotePageSink sink_;
  std::string pending_;
  bool afterCr_ = false, stopped_ = false;
  base::Result<void> result_;
};

// A Windows command line (UTF-16) for the arguments, each quoted so that the C runtime's
// splitting gives them back unchanged: the program gets an argument vector, never a shell line.
std::u16string windowsCommandLine(const std::vector<std::string>& args);

// The real PowerShell on Windows; elsewhere a bridge whose starts fail with NotAvailable.
PsBridge systemPowerShell();

}  // namespace vellumor::onenote
