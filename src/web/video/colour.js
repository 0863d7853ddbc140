// The frames' colours as video holds them, the recorder's way: RGB turned
// into BT.709 Y'CbCr of limited range (black at 16, the brightest luma at
// 235), the colour halved both ways (4:2:0), and tagged so. Done here, not
// by the browser's encoder, which takes an RGB frame for sRGB in full range
// and writes that into the file, where editors and players read the levels
// otherwise.

export const kVideoColourSpace = {primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false};

// BT.709's luma weights, and the ranges of limited-range 8-bit video.
const kR = 0.2126;
const kB = 0.0722;
const kG = 1 - kR - kB;
const kLumaScale = 219 / 255;    // 16 to 235
const kChromaScale = 224 / 255;  // 16 to 240 about 128

const kShift = 16;  // fixed point: the weights times 2^16
const fixed = (x) => Math.round(x * (1 << kShift));
const kYr = fixed(kLumaScale * kR);
const kYg = fixed(kLumaScale * kG);
const kYb = fixed(kLumaScale * kB);
const kYOffset = (16 << kShift) + (1 << (kShift - 1));  // and the rounding
// Cb and Cr from the sum of a 2x2 block's four pixels: two bits more of shift.
const kUr = fixed(kChromaScale * -kR / (2 * (1 - kB)));
const kUg = fixed(kChromaScale * -kG / (2 * (1 - kB)));
const kUb = fixed(kChromaScale * 0.5);
const kVr = fixed(kChromaScale * 0.5);
const kVg = fixed(kChromaScale * -kG / (2 * (1 - kR)));
const kVb = fixed(kChromaScale * -kB / (2 * (1 - kR)));
const kCOffset = (128 << (kShift + 2)) + (1 << (kShift + 1));

// The planes of a width x height I420 picture (both even), one buffer.
export function i420Planes(width, height) {
  return new Uint8Array(width * height * 3 / 2);
}

function luma(r, g, b) {
  return (kYr * r + kYg * g + kYb * b + kYOffset) >> kShift;
}

// Writes the RGBA pixels `rgba` (alpha ignored) into `planes` as I420:
// Y, then Cb, then Cr, each plane's rows packed; a 2x2 block's colour is
// that of its pixels' mean.
export function rgbaToI420(rgba, width, height, planes) {
  const cb = width * height;
  const cr = cb + cb / 4;
  const stride = width * 4;
  let c = 0;  // the block's place in a chroma plane
  for (let y = 0; y < height; y += 2) {
    let top = y * width;  // the upper pixel's place in the luma plane
    for (let x = 0; x < width; x += 2, top += 2, ++c) {
      const bottom = top + width;
      const p = top * 4;
      const q = p + stride;
      const r0 = rgba[p], g0 = rgba[p + 1], b0 = rgba[p + 2];
      const r1 = rgba[p + 4], g1 = rgba[p + 5], b1 = rgba[p + 6];
      const r2 = rgba[q], g2 = rgba[q + 1], b2 = rgba[q + 2];
      const r3 = rgba[q + 4], g3 = rgba[q + 5], b3 = rgba[q + 6];
      planes[top] = luma(r0, g0, b0);
      planes[top + 1] = luma(r1, g1, b1);
      planes[bottom] = luma(r2, g2, b2);
      planes[bottom + 1] = luma(r3, g3, b3);
      const r = r0 + r1 + r2 + r3;
      const g = g0 + g1 + g2 + g3;
      const b = b0 + b1 + b2 + b3;
      planes[cb + c] = (kUr * r + kUg * g + kUb * b + kCOffset) >> (kShift + 2);
      planes[cr + c] = (kVr * r + kVg * g + kVb * b + kCOffset) >> (kShift + 2);
    }
  }
  return planes;
}
