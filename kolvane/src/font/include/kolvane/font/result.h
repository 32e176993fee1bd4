// The project's value-or-error type, under the font reader's names.
#pragma once

#include "base/result.h"

namespace kolvane::font {

using vellumor::base::Error;
using vellumor::base::ErrorKind;
using vellumor::base::Result;
using vellumor::base::Unexpected;

}  // namespace kolvane::font
