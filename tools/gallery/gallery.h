// Every component of the design system on one board, for people to look at together.
#pragma once

#include <memory>

#include "toolkit/view.h"

namespace vellumor::gallery {

// The board; it lays out at about 1280 x 1040.
std::unique_ptr<toolkit::View> buildGallery();

}  // namespace vellumor::gallery
