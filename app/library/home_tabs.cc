// The tab strip of recently opened notes.
#include "home_tabs.h"

#include "note_sessions.h"

namespace vellumor::library {

void HomeTabs::readTabs() {
  if (!core_.library || !core_.device) return;
  std::vector<TabInfo> out;
  for (const NoteTab& t : core_.device->tabs()) {
    // The tab is left out of the strip only; its entry in the device state stays.
    if (!core_.library->noteAt(t.note)) continue;
    out.push_back(TabInfo{t.note, withoutPdf(fileNameOf(t.note)), t.colour});
  }
  tabs_ = std::move(out);
}

// Does nothing for the note already open. If the note has gone, the strip is read again so the
// dead tab disappears. Opening over another note replaces it without animation.
void HomeTabs::openTab(std::string relPath) {
  if (!core_.library || sessions_.openNote() == relPath) return;
  auto note = core_.library->noteAt(relPath);
  if (!note) {
    readTabs();
    core_.tabsChanged();
    return;
  }
  OpenNoteOptions o;
  o.animate = !sessions_.noteOpen();
  o.replace = sessions_.noteOpen();
  sessions_.open(*note, o);
}

void HomeTabs::closeTab(std::string relPath) {
  if (!core_.device) return;
  // Removed from the device state first, because readTabs rebuilds the strip from there.
  core_.device->closeTab(relPath);
  readTabs();
  core_.tabsChanged();
  if (sessions_.openNote() == relPath && *core_.alive) sessions_.toHome();
}

}  // namespace vellumor::library
