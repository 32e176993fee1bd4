// The tab strip of recently opened notes, kept in the device state.
#pragma once

#include <string>
#include <vector>

#include "home_core.h"

namespace vellumor::library {

class NoteSessions;

class HomeTabs {
 public:
  HomeTabs(HomeCore& core, NoteSessions& sessions) : core_(core), sessions_(sessions) {}

  const std::vector<TabInfo>& tabs() const { return tabs_; }
  // Reads the tabs again, leaving out notes that are gone.
  void readTabs();
  void openTab(std::string relPath);
  void closeTab(std::string relPath);

 private:
  HomeCore& core_;
  NoteSessions& sessions_;
  std::vector<TabInfo> tabs_;
};

}  // namespace vellumor::library
