// The notes package speaks the base layer's Result; these names keep its callers short.
#pragma once

#include "base/result.h"

namespace vellumor::notes {

using base::Error;
using base::ErrorKind;
using base::Result;
using base::Unexpected;
using base::bestEffort;
using base::fail;
using base::failWith;
using base::propagate;

}  // namespace vellumor::notes
