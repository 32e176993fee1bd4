// The PDF layer speaks the base layer's Result (ErrorKind::Password lets the UI ask for one).
#pragma once

#include "base/result.h"

namespace vellumor::pdf {

using base::Error;
using base::ErrorKind;
using base::Result;
using base::Unexpected;
using base::bestEffort;
using base::fail;
using base::failWith;
using base::propagate;

}  // namespace vellumor::pdf
