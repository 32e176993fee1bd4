// Platform calls answer with the base layer's Result. A refused request (a bad link scheme, an
// empty print job) is ErrorKind::Unsupported; a missing service is ErrorKind::NotAvailable.
#pragma once

#include "base/result.h"

namespace toolkit::platform {

using vellumor::base::Error;
using vellumor::base::ErrorKind;
using vellumor::base::Result;
using vellumor::base::Unexpected;
using vellumor::base::fail;

}  // namespace toolkit::platform
