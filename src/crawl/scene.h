// The crawl's scene: projection, camera, text plane and stroke width.
//
// The drawing (view.cpp) hands these to GL; the reckoning of which rows can
// light a pixel (visible_rows.cpp) works them out in plain arithmetic. One
// set of values for both, so the two cannot drift apart.
#pragma once

// Projection: the same square field of view whatever the window's shape.
constexpr double kFieldOfView = 60.0;  // vertical, degrees
constexpr double kAspect = 1.0;        // stretched over the whole viewport
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 3200.0;

// Camera: 30 up and 100 back, looking down at the origin.
constexpr double kEyeX = 0.0, kEyeY = 30.0, kEyeZ = 100.0;
constexpr double kUpY = 1.0;

// The text plane: 100 below the origin, leaning back 20 degrees, font units
// scaled to a tenth of a scene unit.
constexpr float kPlaneDrop = -100.0f;
constexpr float kPlaneTilt = -20.0f;  // degrees about x
constexpr float kFontScale = 0.1f;
constexpr int kCharOffset = 37;   // font units a row starts left of centre, per byte
constexpr int kRowPitch = 200;    // font units between rows

constexpr float kLineWidth = 3.0f;  // pixels

// Rows [first, end) of the caption table: the rows a frame draws.
struct RowSpan {
    int first = 0;
    int end = 0;
};

// The Roman stroke font's reach above and below a row's baseline, font
// units: brackets and '|' reach 119.048, descenders -33.333. Rounded outwards.
constexpr double kGlyphTop = 119.05;
constexpr double kGlyphBottom = -33.34;
