// Hand-made PDFs for tests: object bodies joined with a classic cross-reference table at the
// right offsets, so a test can state exactly the objects a reader meets.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace vellumor::testing {

// Object i + 1 is objects[i]; "" leaves that number free. `trailer` is the trailer dictionary
// (empty: `<< /Size n /Root 1 0 R >>`). `xrefAt` receives the xref section's offset;
// `startxrefShift` moves the startxref pointer off it (a damaged file readers must repair).
inline std::string pdfOfObjects(const std::vector<std::string>& objects, std::string trailer = {},
                                std::size_t* xrefAt = nullptr, long long startxrefShift = 0,
                                const std::string& head = "%PDF-1.7\n") {
  std::string out = head;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    at.push_back(out.size());
    if (!objects[i].empty()) out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].empty())
      std::snprintf(line, sizeof line, "0000000000 65535 f \n");
    else
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", at[i]);
    out += line;
  }
  if (trailer.empty()) trailer = "<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>";
  out += "trailer\n" + trailer + "\nstartxref\n" + std::to_string(static_cast<long long>(xref) + startxrefShift) +
         "\n%%EOF\n";
  if (xrefAt) *xrefAt = xref;
  return out;
}

}  // namespace vellumor::testing
