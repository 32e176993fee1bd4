// The library reports errors with the notes package's Result, so both speak one error type.
#pragma once

#include "notes/result.h"

namespace vellumor::library {

using notes::Error;
using notes::ErrorKind;
using notes::Result;
using notes::bestEffort;
using notes::fail;
using notes::failWith;
using notes::propagate;

}  // namespace vellumor::library
