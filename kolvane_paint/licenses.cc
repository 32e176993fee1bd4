/*
 * Hands the licence notices of the two formula packages to the toolkit's licence registry. Each
 * package gets one collector that owns its notices and turns them into entries when it is called.
 */
#include "kolvane_paint/licenses.h"

#include <atomic>

#include "kolvane_paint/license_texts.h"
#include "toolkit/licenses.h"

namespace kolvane::paint {

void addThirdPartyNotices(const std::string& package, std::vector<Notice> notices) {
  // The collector keeps its own copies and only reads them, so it needs nothing from the caller
  // later and gives the same entries on every call.
  toolkit::addLicenseCollector([package, notices = std::move(notices)] {
    std::vector<toolkit::LicenseEntry> out;
    out.reserve(notices.size());
    for (const auto& n : notices) out.push_back({{package}, n.name + "\n\n" + n.covers + "\n\n" + n.license});
    return out;
  });
}

void registerKolvaneLicenses() {
  static std::atomic<bool> done{false};
  // The atomic exchange lets exactly one caller through, even when painters are made on several
  // threads at once.
  if (done.exchange(true)) return;
  addThirdPartyNotices(
      "kolvane",
      {
          {"Unicode Character Database", "Character data for normalisation, line breaking and character names.",
           kUnicodeLicense},
          {"HarfBuzz", "The OpenType layout and font variations follow its implementation.", kHarfBuzzLicense},
          {"Hyphenation patterns", "The US English hyphenation patterns.", kHyphenationLicense},
          {"Latin Modern Math", "The embedded main math font.", kLatinModernMathLicense},
          {"STIX Two Math", "The embedded fallback math font.", kStixTwoMathLicense},
          {"LaTeX packages", "Commands, symbol tables, colours and drawings transcribed from LaTeX packages.",
           kLatexPackagesLicense},
      });
  addThirdPartyNotices("kolvane_paint",
                       {{"Latin Modern", "The text fonts of formulas.", kLatinModernTextLicense}});
}

}  // namespace kolvane::paint
