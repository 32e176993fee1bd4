// Headless rendering: any view tree into an image, without a window or display.
#pragma once

#include <string>

#include "toolkit/canvas.h"
#include "base/result.h"
#include "toolkit/view.h"

namespace toolkit {

// Errors are the base layer's values.
using vellumor::base::Error;
using vellumor::base::ErrorKind;
using vellumor::base::Result;
using vellumor::base::fail;


class Host;

// Lays root out at size (logical pixels) and paints it at scale; the image is size * scale.
Image renderToImage(View& root, Size size, double scale = 1.0,
                    Color background = colors::kTransparent);
Result<void> renderToPng(View& root, Size size, double scale, const std::string& path,
                         Color background = colors::kTransparent);
// The host's tree at its viewport size and device scale (what a window would show).
Image renderHost(Host& host, Color background = colors::kTransparent);
// Paints only what changed since the last paint (the host's dirty region) into `window`, an
// image of the viewport's pixel size kept between calls, as a window redraws its damaged area.
// Nothing is drawn when nothing changed; a null or wrongly sized image is made afresh whole.
void renderHostDamage(Host& host, Image& window, Color background = colors::kTransparent);

}  // namespace toolkit
