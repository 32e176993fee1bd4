// PDF-layer errors as the notes package's own.
#pragma once

#include "pdf/result.h"
#include "result.h"

namespace vellumor::notes::detail {

// Turns a PDF-layer error into a failed result of this package with its text kept. Password is
// folded into Format, and a kind outside the listed cases stays Internal, the value set before the
// switch.
inline Unexpected<Error> fromPdf(const pdf::Error& e) {
  ErrorKind kind = ErrorKind::Internal;
  switch (e.kind) {
    case pdf::ErrorKind::Format:
    case pdf::ErrorKind::Password: kind = ErrorKind::Format; break;
    case pdf::ErrorKind::Unsupported: kind = ErrorKind::Unsupported; break;
    case pdf::ErrorKind::Limit: kind = ErrorKind::Limit; break;
    case pdf::ErrorKind::Io: kind = ErrorKind::Io; break;
    case pdf::ErrorKind::Cancelled: kind = ErrorKind::Cancelled; break;
    case pdf::ErrorKind::Internal: kind = ErrorKind::Internal; break;
  }
  return fail(kind, e.text);
}

}  // namespace vellumor::notes::detail
