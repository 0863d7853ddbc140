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

// A pixel read as one 32-bit word, in the platform's byte order: where
// each of R, G and B lies in it.
const kLittleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const kRShift = kLittleEndian ? 0 : 24;
const kGShift = kLittleEndian ? 8 : 16;
const kBShift = kLittleEndian ? 16 : 8;
const kColourBits = kLittleEndian ? 0x00ffffff : 0xffffff00;

function words(rgba, pixels) {
  // A view needs whole words; the program's frames start on one.
  const bytes = rgba.byteOffset % 4 === 0 ? rgba : rgba.slice();
  return new Uint32Array(bytes.buffer, bytes.byteOffset, pixels);
}

function luma(p) {
  return (kYr * ((p >>> kRShift) & 255) + kYg * ((p >>> kGShift) & 255) + kYb * ((p >>> kBShift) & 255) +
          kYOffset) >> kShift;
}

// Writes the RGBA pixels `rgba` (alpha ignored) into `planes` as I420:
// Y, then Cb, then Cr, each plane's rows packed; a 2x2 block's colour is
// that of its pixels' mean. The planes start black, and the blocks that
// are, most of a frame, are left so.
export function rgbaToI420(rgba, width, height, planes) {
  const px = words(rgba, width * height);
  const cb = width * height;
  const cr = cb + cb / 4;
  planes.fill(16, 0, cb);
  planes.fill(128, cb);
  let c = 0;  // the block's place in a chroma plane
  for (let y = 0; y < height; y += 2) {
    const rowEnd = (y + 1) * width;
    for (let top = y * width; top < rowEnd; top += 2, ++c) {  // the upper left pixel's place
      const bottom = top + width;
      const p0 = px[top];
      const p1 = px[top + 1];
      const p2 = px[bottom];
      const p3 = px[bottom + 1];
      if (((p0 | p1 | p2 | p3) & kColourBits) === 0) continue;
      planes[top] = luma(p0);
      planes[top + 1] = luma(p1);
      planes[bottom] = luma(p2);
      planes[bottom + 1] = luma(p3);
      const sum = (shift) => ((p0 >>> shift) & 255) + ((p1 >>> shift) & 255) + ((p2 >>> shift) & 255) +
                             ((p3 >>> shift) & 255);
      const r = sum(kRShift);
      const g = sum(kGShift);
      const b = sum(kBShift);
      planes[cb + c] = (kUr * r + kUg * g + kUb * b + kCOffset) >> (kShift + 2);
      planes[cr + c] = (kVr * r + kVg * g + kVb * b + kCOffset) >> (kShift + 2);
    }
  }
  return planes;
}
