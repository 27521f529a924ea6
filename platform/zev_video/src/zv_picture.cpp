#include "zv_picture.h"

#include "zv_crc32.h"

#include <algorithm>
#include <cstring>

namespace zv {
namespace {

// 0, 1, ..., 255, 0, 1, ... long enough to copy any row of the pattern from any start value.
struct Ramp {
    uint8_t bytes[kMaxSide + 256];
    Ramp()
    {
        for (size_t i = 0; i < sizeof(bytes); i++) {
            bytes[i] = static_cast<uint8_t>(i);
        }
    }
};

const uint8_t *RampFrom(uint32_t start)
{
    static const Ramp ramp;
    return ramp.bytes + (start & 0xFF);
}

void PutLe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetLe32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint8_t Clip(int v)
{
    return static_cast<uint8_t>(std::min(255, std::max(0, v)));
}

}  // namespace

size_t I420Size(uint32_t width, uint32_t height)
{
    size_t cw = (width + 1) / 2;
    size_t ch = (height + 1) / 2;
    return static_cast<size_t>(width) * height + 2 * cw * ch;
}

uint32_t PictureCrc(const uint8_t *data, size_t len)
{
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    if (len <= 4) {
        return Crc32(data, len);
    }
    size_t mid = std::min<size_t>(len - 4, 4);
    uint32_t crc = Crc32Update(0, data, 4);
    crc = Crc32Update(crc, zeros, mid);
    return Crc32Update(crc, data + 4 + mid, len - 4 - mid);
}

bool CheckStamp(const uint8_t *data, size_t len, uint32_t *number)
{
    if (data == nullptr || len < kStampBytes) {
        return false;
    }
    if (number != nullptr) {
        *number = GetLe32(data);
    }
    return GetLe32(data + 4) == PictureCrc(data, len);
}

std::shared_ptr<Picture> PicturePool::Take(size_t bytes)
{
    std::lock_guard<std::mutex> lock(mu_);
    for (auto &p : free_) {
        // Only the pool holds it: no reader can still see its bytes.
        if (p.use_count() == 1) {
            p->data.resize(bytes);
            return p;
        }
    }
    auto p = std::make_shared<Picture>();
    p->data.resize(bytes);
    if (free_.size() < 6) {
        free_.push_back(p);
    }
    return p;
}

std::shared_ptr<Picture> MakePattern(PicturePool &pool, uint32_t width, uint32_t height,
                                     uint32_t number, const uint32_t *knownCrc)
{
    auto pic = pool.Take(I420Size(width, height));
    pic->width = width;
    pic->height = height;
    pic->number = number;
    pic->canonical = true;
    uint8_t *p = pic->data.data();
    const uint32_t cw = (width + 1) / 2;
    const uint32_t ch = (height + 1) / 2;
    for (uint32_t y = 0; y < height; y++, p += width) {
        memcpy(p, RampFrom(y + 3 * number), width);
    }
    for (uint32_t y = 0; y < ch; y++, p += cw) {
        memcpy(p, RampFrom(2 * y + 5 * number + 64), cw);
    }
    for (uint32_t y = 0; y < ch; y++, p += cw) {
        memcpy(p, RampFrom(3 * y + 7 * number + 128), cw);
    }
    uint8_t *d = pic->data.data();
    size_t len = pic->data.size();
    uint8_t stamp[kStampBytes];
    PutLe32(stamp, number);
    PutLe32(stamp + 4, 0);
    memcpy(d, stamp, std::min<size_t>(len, kStampBytes));
    pic->crc = knownCrc != nullptr ? *knownCrc : PictureCrc(d, len);
    if (len >= kStampBytes) {
        PutLe32(d + 4, pic->crc);
    }
    return pic;
}

std::shared_ptr<Picture> PictureFromI420(PicturePool &pool, uint32_t width, uint32_t height,
                                         const uint8_t *data)
{
    size_t len = I420Size(width, height);
    auto pic = pool.Take(len);
    pic->width = width;
    pic->height = height;
    memcpy(pic->data.data(), data, len);
    pic->number = len >= 4 ? GetLe32(data) : 0;
    pic->crc = PictureCrc(pic->data.data(), len);
    pic->canonical = false;
    return pic;
}

std::shared_ptr<Picture> PictureFromRgb24(PicturePool &pool, uint32_t width, uint32_t height,
                                          const uint8_t *data)
{
    size_t len = I420Size(width, height);
    auto pic = pool.Take(len);
    pic->width = width;
    pic->height = height;
    uint8_t *yp = pic->data.data();
    const uint32_t cw = (width + 1) / 2;
    const uint32_t ch = (height + 1) / 2;
    uint8_t *up = yp + static_cast<size_t>(width) * height;
    uint8_t *vp = up + static_cast<size_t>(cw) * ch;
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t *row = data + static_cast<size_t>(y) * width * 3;
        for (uint32_t x = 0; x < width; x++) {
            int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            yp[static_cast<size_t>(y) * width + x] =
                Clip(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        }
    }
    for (uint32_t cy = 0; cy < ch; cy++) {
        for (uint32_t cx = 0; cx < cw; cx++) {
            // The top-left pixel of each 2x2 block gives the chroma.
            const uint8_t *px = data + (static_cast<size_t>(2 * cy) * width + 2 * cx) * 3;
            int b = px[0], g = px[1], r = px[2];
            up[static_cast<size_t>(cy) * cw + cx] =
                Clip(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            vp[static_cast<size_t>(cy) * cw + cx] =
                Clip(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
    pic->number = GetLe32(pic->data.data());
    pic->crc = PictureCrc(pic->data.data(), len);
    pic->canonical = false;
    return pic;
}

size_t BmpSize(uint32_t width, uint32_t height)
{
    size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    return 54 + stride * height;
}

void WriteBmp(const Picture &pic, uint8_t *out)
{
    const uint32_t w = pic.width;
    const uint32_t h = pic.height;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
    const size_t total = BmpSize(w, h);
    memset(out, 0, 54);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out + 2, static_cast<uint32_t>(total));
    PutLe32(out + 10, 54);
    PutLe32(out + 14, 40);
    PutLe32(out + 18, w);
    PutLe32(out + 22, h);  // positive: rows bottom-up
    out[26] = 1;           // planes
    out[28] = 24;          // bits per pixel
    PutLe32(out + 34, static_cast<uint32_t>(stride * h));
    PutLe32(out + 38, 2835);  // 72 dpi
    PutLe32(out + 42, 2835);
    const uint8_t *yp = pic.data.data();
    const uint32_t cw = (w + 1) / 2;
    const uint32_t ch = (h + 1) / 2;
    const uint8_t *up = yp + static_cast<size_t>(w) * h;
    const uint8_t *vp = up + static_cast<size_t>(cw) * ch;
    for (uint32_t y = 0; y < h; y++) {
        uint8_t *row = out + 54 + static_cast<size_t>(h - 1 - y) * stride;
        for (uint32_t x = 0; x < w; x++) {
            int c = yp[static_cast<size_t>(y) * w + x] - 16;
            int d = up[static_cast<size_t>(y / 2) * cw + x / 2] - 128;
            int e = vp[static_cast<size_t>(y / 2) * cw + x / 2] - 128;
            row[3 * x] = Clip((298 * c + 516 * d + 128) >> 8);
            row[3 * x + 1] = Clip((298 * c - 100 * d - 208 * e + 128) >> 8);
            row[3 * x + 2] = Clip((298 * c + 409 * e + 128) >> 8);
        }
        memset(row + 3 * static_cast<size_t>(w), 0, stride - 3 * static_cast<size_t>(w));
    }
    // The first pixels of the top row carry the stamp, as the picture's own first bytes do.
    if (static_cast<size_t>(w) * 3 >= kStampBytes) {
        uint8_t *top = out + 54 + static_cast<size_t>(h - 1) * stride;
        PutLe32(top, pic.number);
        PutLe32(top + 4, 0);
        PutLe32(top + 4, Crc32(out, total));
    }
}

}  // namespace zv
