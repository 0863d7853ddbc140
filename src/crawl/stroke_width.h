// How wide the crawl's strokes are drawn in a frame of a given size: the
// one rule for every picture but the desktop window (which keeps its fixed
// kLineWidth, crawl/scene.h): the web page's canvas, its videos, the
// recorder and the snapshot tool.
//
// Plain arithmetic; no GL. Why these figures: docs/recording.md.
#pragma once

// The stroke width, in whole pixels, of a frame of width x height pixels:
// kStrokeAt720 pixels at 1280x720 and in proportion to the frame's scale
// against it elsewhere (the smaller of width / 1280 and height / 720, so a
// frame of another shape takes the side that holds its letters smaller),
// to the nearest whole pixel, a half down, and at least 1: 4 at 1920x1080,
// 9 at 3840x2160, 2 at the desktop window's 800x400. A supersampled frame
// is drawn with N times this width at N times the size.
int frameStrokeWidth(int width, int height);

constexpr double kStrokeAt720 = 3.0;  // pixels, at a scale of 1
