/*
 * Reads the width, height and bits per pixel of a JPEG, PNG or BMP picture held in memory,
 * choosing the decoder by a lowercase file extension. It also maps image MIME types to such
 * extensions. JPEG and PNG go through libjpeg and libpng and read only the headers. Their error
 * paths longjmp back to the reader, which then returns a default-constructed TPictureGeometry. BMP
 * is parsed by hand from fixed header offsets. An unknown type also gives the default geometry.
 */
#include "taglib/tags/id3v2/PictureGeometry.h"

#include "taglib/model/ByteView.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

// libjpeg and libpng report errors by longjmp; the functions that call them hold no object with a
// destructor between setjmp and the calls, so a jump skips nothing.

namespace {

struct JpegErrorManager {
    // Must stay the first member: libjpeg is handed &base, and jpegErrorExit casts that pointer
    // back to the whole struct to reach jump.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info)
{
    // libjpeg expects error_exit not to return; the jump lands in readJpeg's setjmp branch.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void jpegSilence(j_common_ptr, int) { }
void jpegNoOutput(j_common_ptr) { }

TPictureGeometry readJpeg(const unsigned char* data, unsigned long size)
{
    TPictureGeometry geometry;
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegSilence;
    errors.base.output_message = jpegNoOutput;
    // Set before jpeg_create_decompress, so errors raised there also land here.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return TPictureGeometry();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        jpeg_calc_output_dimensions(&info);
        geometry.Width = info.output_width;
        geometry.Height = info.output_height;
        // One output component means greyscale and counts as 8 bits; every other count is reported
        // as 24.
        geometry.ColourDepth = info.out_color_components == 1 ? 8 : 24;
    }
    jpeg_destroy_decompress(&info);
    return geometry;
}

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngRead(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // offset never exceeds size, so the subtraction cannot wrap; a short read raises a PNG error
    // that longjmps out of png_read_info.
    if (count > source->size - source->offset)
        png_error(png, "truncated");
    for (size_t i = 0; i < count; ++i)
        out[i] = source->data[source->offset + i];
    source->offset += count;
}

void pngWarning(png_structp, png_const_charp) { }

void pngError(png_structp png, png_const_charp)
{
    // libpng requires the error function not to return, so this jumps to the setjmp in readPng.
    png_longjmp(png, 1);
}

// Bits per pixel of the picture once decoded for display: palettes and greys of up to 8 bits keep
// their depth (2 bits widen to 4), colour becomes 24 bits and anything with alpha 32.
quint32 pngDepth(int colourType, int bitDepth)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        // Example: grey at 2 bits gives 4 and 16-bit grey gives 8, while 16-bit colour still
        // reports 24.
        if (bitDepth == 1)
            return 1;
        if (bitDepth <= 4)
            return 4;
        return 8;
    case PNG_COLOR_TYPE_RGB:
        return 24;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 32;
    default:
        return 0;
    }
}

TPictureGeometry readPng(const unsigned char* data, size_t size)
{
    // The 8-byte signature is checked before libpng is set up, so non-PNG data costs no
    // allocation.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return TPictureGeometry();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return TPictureGeometry();
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return TPictureGeometry();
    }
    PngSource source { data, size, 0 };
    TPictureGeometry geometry;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return TPictureGeometry();
    }
    png_set_read_fn(png, &source, pngRead);
    // Reads the chunks up to the image data, which is enough for the header values.
    png_read_info(png, info);
    geometry.Width = png_get_image_width(png, info);
    geometry.Height = png_get_image_height(png, info);
    geometry.ColourDepth = pngDepth(png_get_color_type(png, info), png_get_bit_depth(png, info));
    png_destroy_read_struct(&png, &info, nullptr);
    return geometry;
}

// The bitmap file header, then the info header: its size tells the old OS/2 layout (16-bit
// dimensions) from the later ones (32-bit, height negative for top-down pictures).
TPictureGeometry readBitmap(const QByteArray& bytes)
{
    const ByteView data(bytes);
    if (!data.startsWith("BM"))
        return TPictureGeometry();
    bool ok = false;
    // The info header size sits at offset 14, right after the 14-byte file header.
    const quint32 headerSize = data.uint32LE(14, &ok);
    if (!ok)
        return TPictureGeometry();
    TPictureGeometry geometry;
    quint16 bitCount = 0;
    if (headerSize == 12) {
        geometry.Width = data.uint16LE(18, &ok);
        geometry.Height = data.uint16LE(20);
        bitCount = data.uint16LE(24);
    } else if (headerSize >= 40) {
        // qAbs on a 64-bit value: a top-down height of -600 gives 600, and even the smallest int32
        // turns positive.
        geometry.Width = quint32(qAbs(qint64(data.int32LE(18, &ok))));
        geometry.Height = quint32(qAbs(qint64(data.int32LE(22))));
        bitCount = data.uint16LE(28);
    } else {
        return TPictureGeometry();
    }
    // Needs bytes up to and including the bit count: 26 for the OS/2 layout, 30 for the later
    // ones.
    if (!data.has(0, headerSize == 12 ? 26 : 30))
        return TPictureGeometry();
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        geometry.ColourDepth = bitCount;
        break;
    default:
        // Other bit counts give depth 0 but keep the dimensions.
        geometry.ColourDepth = 0;
    }
    return geometry;
}

} // namespace

TPictureGeometry ReadPictureGeometry(const QByteArray& AData, const QString& AFileExtension)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(AData.constData());
    // Extensions match exactly and in lower case, as PictureFileTypeFromMIME returns them; gif and
    // ico get no geometry.
    if (AFileExtension == QLatin1String("jpg"))
        return readJpeg(bytes, static_cast<unsigned long>(AData.size()));
    if (AFileExtension == QLatin1String("png"))
        return readPng(bytes, static_cast<size_t>(AData.size()));
    if (AFileExtension == QLatin1String("bmp"))
        return readBitmap(AData);
    return TPictureGeometry();
}

QString PictureFileTypeFromMIME(const QString& AMIMEType)
{
    // Lower-cased first, so "IMAGE/PNG" gives "png"; an unknown type gives an empty string.
    const QString mime = AMIMEType.toLower();
    if (mime == QLatin1String("image/jpeg") || mime == QLatin1String("image/jpg"))
        return QStringLiteral("jpg");
    if (mime == QLatin1String("image/bitmap") || mime == QLatin1String("image/bmp"))
        return QStringLiteral("bmp");
    if (mime == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (mime == QLatin1String("image/gif"))
        return QStringLiteral("gif");
    if (mime == QLatin1String("image/ico"))
        return QStringLiteral("ico");
    return {};
}
