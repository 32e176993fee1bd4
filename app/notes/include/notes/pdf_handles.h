// The PDF layer's classes that the note documents' public headers name by reference only. Their
// definitions are on the include path of the notes package and of those that link the PDF layer
// themselves (the composition root, tests and benchmarks), not of the packages above.
#pragma once

namespace vellumor::pdf {
class Worker;
class Session;
}  // namespace vellumor::pdf
