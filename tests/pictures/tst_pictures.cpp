// The embedded pictures and icon, and the libjpeg decoder behind them.

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <jpeglib.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryFile>
#include <QtTest>

#include "resources/resourcepaths.h"
#include "testorder.h"
#include "ui/pictures/jpeg.h"
#include "ui/pictures/pictures.h"

namespace {

// Sends everything written to the process's stderr (fd 2, where libjpeg and
// qWarning write) into a temporary file until finish().
class StderrCapture {
public:
    // Redirects on construction, so a test creates the object just before the code it listens to.
    // If a failed check returns early, the destructor still gives fd 2 back.
    StderrCapture()
    {
        file_.open();
        // Text still buffered from before the capture has to leave now, or it would be flushed
        // into the temporary file and count as output of the code under test.
        std::fflush(stderr);
        saved_ = dup(2);
        // After this, fd 2 and the temporary file's own handle share one open file, including its
        // write position.
        dup2(file_.handle(), 2);
    }
    ~StderrCapture() { finish(); }

    // Restores stderr and returns what was caught. The saved_ check makes a second call harmless,
    // which matters because the destructor calls it again after a test already has.
    QByteArray finish()
    {
        if (saved_ >= 0) {
            // Flushed while fd 2 still points at the file, so late buffered output is counted.
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        // The writes through fd 2 moved the shared position to the end, so reading has to start
        // over from the beginning.
        file_.seek(0);
        return file_.readAll();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// Gives an empty array when the resource cannot be opened. Callers notice through a failed header
// read, a null image or an explicit isEmpty() check.
QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// ---- an independent look at a JPEG through libjpeg -----------------------

struct TestErrors {
    // Has to stay the first member: libjpeg only knows a pointer to this part, and testErrorExit
    // casts that pointer back to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. It must not return to libjpeg,
// so it jumps back to the setjmp in readHeaderInto.
[[noreturn]] void testErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<TestErrors*>(cinfo->err)->jump, 1);
}

// The defaults describe a failed read: ok stays false and progressive stays true, so a header that
// was never filled in cannot pass for a baseline picture.
struct JpegHeader {
    bool ok = false;
    int width = 0;
    int height = 0;
    int components = 0;
    int colorSpace = JCS_UNKNOWN;
    bool progressive = true;
};

// Works through pointers to objects owned by readHeader. They live outside the frame that calls
// setjmp, so their contents remain well defined after a longjmp, and no local with a destructor is
// jumped over here.
void readHeaderInto(const QByteArray* bytes, jpeg_decompress_struct* cinfo, TestErrors* errors,
                    JpegHeader* header)
{
    cinfo->err = jpeg_std_error(&errors->pub);
    // Set after jpeg_std_error, which fills in the whole table and would overwrite it.
    errors->pub.error_exit = testErrorExit;
    // The jump target must be in place before the first libjpeg call that can fail. On an error
    // control comes back here with 1, the decoder is released and header keeps its failure
    // defaults.
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(cinfo);
        return;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes->constData()),
                 static_cast<unsigned long>(bytes->size()));
    // TRUE makes a file that holds only tables and no image an error too.
    jpeg_read_header(cinfo, TRUE);
    header->ok = true;
    header->width = int(cinfo->image_width);
    header->height = int(cinfo->image_height);
    header->components = cinfo->num_components;
    header->colorSpace = cinfo->jpeg_color_space;
    header->progressive = cinfo->progressive_mode;
    jpeg_destroy_decompress(cinfo);
}

JpegHeader readHeader(const QByteArray& bytes)
{
    jpeg_decompress_struct cinfo{};
    TestErrors errors{};
    JpegHeader header;
    readHeaderInto(&bytes, &cinfo, &errors, &header);
    return header;
}

// The start-of-frame markers before the first scan: 0xC0 is baseline.
QList<int> frameMarkers(const QByteArray& bytes)
{
    QList<int> markers;
    // Skips the two-byte start-of-image marker, which carries no length field.
    qsizetype at = 2;
    // Each step needs four readable bytes, two for the marker and two for its length. A byte other
    // than 0xFF where a marker should be ends the walk.
    while (at + 4 <= bytes.size() && uchar(bytes[at]) == 0xFF) {
        const int marker = uchar(bytes[at + 1]);
        // Start of scan: compressed data follows it, which cannot be walked by segment lengths.
        if (marker == 0xDA)
            break;
        // C4, C8 and CC lie within the frame marker range but are not frame headers: they stand
        // for Huffman tables, a reserved code and arithmetic coding conditions.
        if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            markers.append(marker);
        // The big-endian length counts its own two bytes but not the marker. With a segment at 2
        // and length bytes 00 10, the next marker is at 2 + 2 + 16 = 20.
        at += 2 + (uchar(bytes[at + 2]) << 8 | uchar(bytes[at + 3]));
    }
    return markers;
}

// Encodes a Grayscale8 or RGB888 image with libjpeg at full quality and no
// chroma subsampling, so a decode must come back within a few levels.
QByteArray encodeJpeg(const QImage& image, bool progressive)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);  // a failure here ends the test run
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer and size 0, libjpeg allocates the output itself and may replace it as it
    // grows. Both variables are only meaningful after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    const bool grey = image.format() == QImage::Format_Grayscale8;
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space, so that must be set first. It also resets the other parameters, so
    // quality, sampling and progression have to follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // The defaults for colour halve the chroma resolution in both directions, which would blur the
    // hard blue edge of testPattern far beyond the tolerance in decoderRoundTrips. Factors of 1
    // keep every component at full size.
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline. Fetching each row through constScanLine steps
    // over the padding QImage puts at the end of rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        // JSAMPROW is not const, but the compressor only reads from the row.
        JSAMPROW row = const_cast<uchar*>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // This constructor copies the bytes, so the buffer libjpeg allocated with malloc can be freed
    // right after. jpeg_destroy_compress does not free it.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// Smooth gradients per channel with a hard edge, distinct in each channel,
// so swapped channels, a wrong row stride or a flipped image all show.
QImage testPattern(int width, int height, bool grey)
{
    QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Runs from 30 in the first column to 220 in the last: at width 13, x = 12 gives 30 +
            // 190 * 12 / 12. The std::max avoids a division by zero for one-pixel sizes, and
            // staying clear of 0 and 255 keeps clipping from hiding an error.
            const int r = 30 + 190 * x / std::max(1, width - 1);
            const int g = 220 - 180 * y / std::max(1, height - 1);
            const int b = x < width / 2 ? 60 : 200;
            if (grey) {
                // Grey still varies both across and down. A 1x1 picture gets (30 + 220) / 2 = 125.
                row[x] = uchar((r + g) / 2);
            } else {
                row[3 * x] = uchar(r);
                row[3 * x + 1] = uchar(g);
                row[3 * x + 2] = uchar(b);
            }
        }
    }
    return image;
}

// Largest difference between any two corresponding bytes. Both images must share size and format,
// which decoderRoundTrips checks before calling.
int maxDifference(const QImage& a, const QImage& b)
{
    // Counts pixel bytes only. A 13 pixel RGB888 row uses 39 bytes but occupies 40, and the
    // padding byte has no defined value to compare.
    const int bytesPerRow = a.width() * (a.format() == QImage::Format_Grayscale8 ? 1 : 3);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int i = 0; i < bytesPerRow; ++i)
            worst = std::max(worst, std::abs(int(ra[i]) - int(rb[i])));
    }
    return worst;
}

// Finds the first 0xFF followed by the given code by plain byte search, or gives -1. Callers add
// offsets to the result without checking, so they may only ask for markers their picture contains.
qsizetype findMarker(const QByteArray& bytes, uchar marker)
{
    return bytes.indexOf(QByteArray("\xFF", 1) + char(marker));
}

// Offset of the first byte of entropy-coded data after the first SOS.
qsizetype scanDataStart(const QByteArray& bytes)
{
    // The segment length again includes its own two bytes: length bytes 00 0C put the data at sos
    // + 14.
    const qsizetype sos = findMarker(bytes, 0xDA);
    return sos + 2 + (uchar(bytes[sos + 2]) << 8 | uchar(bytes[sos + 3]));
}

} // namespace

// Qt Test picks the tests from the private slots. A slot with a twin ending in _data runs once for
// each row the twin adds, and QFETCH reads the columns by name, so names and types must agree in
// both.
class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void embeddedFilesArePresent_data();
    void embeddedFilesArePresent();
    void embeddedJpegsAreBaselineWithTheirComponents_data();
    void embeddedJpegsAreBaselineWithTheirComponents();
    void decodedPicturesHaveTheirSizeAndFormat();
    void builtPicturesAreTheFilesDecoded();
    void builtIconIsTheFilesDecoded_data();
    void builtIconIsTheFilesDecoded();
    void chassisPartsLieUnderTheirBoxes_data();
    void chassisPartsLieUnderTheirBoxes();
    void chassisMarginsArePlain();
    void aboutPictureIsWhiteBehindTheLabels();
    void bannerIsTransparentInItsLowerLeftThird();
    void iconHasEverySizeWithAlpha_data();
    void iconHasEverySizeWithAlpha();
    void denseDisplaysGetALargerDrawnSize_data();
    void denseDisplaysGetALargerDrawnSize();
    void decoderRoundTrips_data();
    void decoderRoundTrips();
    void goodPicturesDecodeSilently();
    void damagedDataGivesNullSilently_data();
    void damagedDataGivesNullSilently();
    void everyTruncationGivesNull();
};

void PicturesTest::embeddedFilesArePresent_data()
{
    QTest::addColumn<QString>("path");
    for (const char* path : {":/veltrane/chassis.jpg", ":/veltrane/about.jpg", ":/veltrane/banner.gif"})
        QTest::newRow(path) << QString::fromLatin1(path);
    // Spelled out instead of taken from resources::iconSizes, so a size dropped from that list is
    // still looked for here.
    for (int size : {128, 96, 80, 72, 64, 48, 32, 24, 16}) {
        const QString path = QStringLiteral(":/veltrane/icons/veltrane-%1.png").arg(size);
        QTest::newRow(qPrintable(path)) << path;
    }
}

// This program never calls Q_INIT_RESOURCE: linking the library must be enough.
void PicturesTest::embeddedFilesArePresent()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QVERIFY(file.size() > 100);
}

void PicturesTest::embeddedJpegsAreBaselineWithTheirComponents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("colorSpace");
    QTest::newRow("chassis") << ":/veltrane/chassis.jpg" << 380 << 507 << 3 << int(JCS_YCbCr);
    QTest::newRow("about") << ":/veltrane/about.jpg" << 350 << 260 << 1 << int(JCS_GRAYSCALE);
}

// Looks at the files through readHeader and frameMarkers rather than through ui::decodeJpeg, so a
// mistake in the decoder cannot hide a wrong file.
void PicturesTest::embeddedJpegsAreBaselineWithTheirComponents()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, components);
    QFETCH(int, colorSpace);
    const QByteArray bytes = resourceBytes(path);
    const JpegHeader header = readHeader(bytes);
    QVERIFY(header.ok);
    QCOMPARE(header.width, width);
    QCOMPARE(header.height, height);
    QCOMPARE(header.components, components);
    QCOMPARE(header.colorSpace, colorSpace);
    QVERIFY(!header.progressive);
    // Stricter than the progressive flag: an extended sequential file, marker 0xC1, is not
    // progressive either but would fail here.
    QCOMPARE(frameMarkers(bytes), QList<int>{0xC0});
}

void PicturesTest::decodedPicturesHaveTheirSizeAndFormat()
{
    const QImage chassis = ui::chassisPicture();
    QCOMPARE(chassis.size(), QSize(380, 507));
    QCOMPARE(chassis.format(), QImage::Format_RGB32);
    QVERIFY(!chassis.isGrayscale());

    const QImage about = ui::aboutPicture();
    QCOMPARE(about.size(), QSize(350, 260));
    QCOMPARE(about.format(), QImage::Format_Grayscale8);
}

// The program shows the pictures as the build decoded them: pixel for pixel
// what decoding the files at start-up gives.
void PicturesTest::builtPicturesAreTheFilesDecoded()
{
    const QImage chassis = ui::decodeJpeg(resourceBytes(resources::chassisJpeg));
    // Needed before the comparison, since two null images compare equal and a failure on both
    // sides would pass.
    QVERIFY(!chassis.isNull());
    QCOMPARE(chassis.format(), QImage::Format_RGB888);
    // The decoder delivers RGB888 and the built picture is RGB32. QImage treats images of
    // different formats as unequal, hence the conversion.
    QVERIFY(ui::chassisPicture() == chassis.convertToFormat(QImage::Format_RGB32));
    const QImage about = ui::decodeJpeg(resourceBytes(resources::aboutJpeg));
    QVERIFY(!about.isNull());
    QVERIFY(ui::aboutPicture() == about);
    const QImage banner = QImageReader(resources::bannerGif, "gif").read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!banner.isNull());
    const QImage built = ui::bannerPicture();
    QCOMPARE(built.format(), QImage::Format_ARGB32);
    QVERIFY(built == banner);
}

void PicturesTest::builtIconIsTheFilesDecoded_data()
{
    QTest::addColumn<int>("size");
    for (int size : resources::iconSizes)
        QTest::addRow("%d px", size) << size;
}

void PicturesTest::builtIconIsTheFilesDecoded()
{
    QFETCH(int, size);
    // Compared premultiplied, as a pixmap keeps it.
    const QImage file = QImage(resources::iconPath(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Also catches a file that failed to load, because a null image has size 0 x 0.
    QCOMPARE(file.size(), QSize(size, size));
    const QImage shown = ui::applicationIcon().pixmap(QSize(size, size)).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    QVERIFY(shown == file);
}

void PicturesTest::chassisPartsLieUnderTheirBoxes_data()
{
    // Top-left corners of the 44 x 21 tooth-count boxes laid over the picture.
    QTest::addColumn<QPoint>("box");
    QTest::addColumn<QString>("part");
    QTest::newRow("front pulley") << QPoint(165, 43) << "pulley";
    QTest::newRow("inner crossover") << QPoint(165, 168) << "pulley";
    QTest::newRow("outer crossover") << QPoint(57, 168) << "pulley";
    QTest::newRow("rear side pulley") << QPoint(57, 366) << "pulley";
    QTest::newRow("rear middle pulley") << QPoint(165, 366) << "pulley";
    QTest::newRow("rear pulley") << QPoint(165, 440) << "pulley";
    QTest::newRow("clutch bell 1") << QPoint(272, 323) << "bell";
    QTest::newRow("clutch bell 2") << QPoint(315, 323) << "bell";
    QTest::newRow("spur gear 1") << QPoint(272, 366) << "spur";
    QTest::newRow("spur gear 2") << QPoint(315, 366) << "spur";
}

// Just above and just below each box the part's rim must show: blue
// anodised pulleys, steel clutch bells, cream nylon spur gears.
void PicturesTest::chassisPartsLieUnderTheirBoxes()
{
    QFETCH(QPoint, box);
    QFETCH(QString, part);
    const QImage chassis = ui::chassisPicture();
    QVERIFY(!chassis.isNull());
    const int centreX = box.x() + 22;
    // Five pixels above the box and four below its last edge. For the front pulley at (165, 43)
    // the samples are (187, 38) and (187, 68).
    for (int y : {box.y() - 5, box.y() + 21 + 4}) {
        const QColor c = chassis.pixelColor(centreX, y);
        const QString where = QStringLiteral("%1 at %2,%3 is %4").arg(part).arg(centreX).arg(y).arg(c.name());
        if (part == "pulley") {
            QVERIFY2(c.blue() - c.red() > 90 && c.blue() > 180, qPrintable(where));
        } else if (part == "bell") {
            // Steel is told by being fairly light and nearly neutral, with red and blue less than
            // 25 apart.
            QVERIFY2(c.lightness() > 120 && std::abs(c.red() - c.blue()) < 25, qPrintable(where));
        } else {
            QVERIFY2(c.red() > 190 && c.red() - c.blue() > 8, qPrintable(where));
        }
    }
}

// The window shows only the left 361 x 505; the rest must be the plain
// background, and so must the outer corners of the drawing.
void PicturesTest::chassisMarginsArePlain()
{
    const QImage chassis = ui::chassisPicture();
    QVERIFY(!chassis.isNull());
    // The reference colour comes from the right margin, beyond column 360. It must itself be
    // light, or an evenly dark margin would pass the comparison below.
    const QColor background = chassis.pixelColor(375, 5);
    QVERIFY2(background.lightness() > 225, qPrintable(background.name()));
    int worst = 0;
    for (int y = 0; y < chassis.height(); ++y) {
        for (int x = 0; x < chassis.width(); ++x) {
            // Leaves the 19 columns from 361 to 379 and the two rows 505 and 506 to be compared.
            if (x < 361 && y < 505)
                continue;
            const QColor c = chassis.pixelColor(x, y);
            worst = std::max({worst, std::abs(c.red() - background.red()),
                              std::abs(c.green() - background.green()),
                              std::abs(c.blue() - background.blue())});
        }
    }
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    // And the drawing is really there: a black tyre at the front right.
    QVERIFY(chassis.pixelColor(339, 60).lightness() < 80);
}

void PicturesTest::aboutPictureIsWhiteBehindTheLabels()
{
    const QImage about = ui::aboutPicture();
    // The loops below index raw rows up to y = 56 and beyond x = 140, so the size has to be right
    // before they run.
    QCOMPARE(about.size(), QSize(350, 260));
    // Title at 144..336 x 8..33, "Code by" and the author's name below it.
    for (int y = 0; y <= 56; ++y) {
        const uchar* row = about.constScanLine(y);
        for (int x = 140; x < about.width(); ++x)
            QVERIFY2(row[x] == 255, qPrintable(QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(row[x])));
    }
    // Elsewhere the drawing of the car covers a good part of the picture.
    int drawn = 0;
    for (int y = 0; y < about.height(); ++y)
        for (int x = 0; x < about.width(); ++x)
            drawn += about.constScanLine(y)[x] < 200;
    // More than 350 * 260 / 5 = 18200 pixels must be darker than 200, so an all-white picture
    // cannot pass.
    QVERIFY2(drawn > about.width() * about.height() / 5, qPrintable(QString::number(drawn)));
}

void PicturesTest::bannerIsTransparentInItsLowerLeftThird()
{
    const QImage banner = ui::bannerPicture();
    QCOMPARE(banner.size(), QSize(296, 69));
    QVERIFY(banner.hasAlphaChannel());
    qint64 transparent = 0;
    qint64 sumX = 0;
    qint64 sumY = 0;
    int inUpperRight = 0;
    for (int y = 0; y < banner.height(); ++y) {
        for (int x = 0; x < banner.width(); ++x) {
            const int alpha = qAlpha(banner.pixel(x, y));
            QVERIFY2(alpha == 0 || alpha == 255, "a GIF has one transparent colour, no partial alpha");
            if (alpha != 0)
                continue;
            ++transparent;
            sumX += x;
            sumY += y;
            // Counts transparent pixels in the upper right quarter, here x from 148 and y below
            // 34. None are allowed.
            inUpperRight += x >= banner.width() / 2 && y < banner.height() / 2;
        }
    }
    const double share = double(transparent) / (banner.width() * banner.height());
    // Of 296 * 69 = 20424 pixels, roughly 5107 to 8578 may be transparent. This check also ensures
    // transparent is not zero before the divisions that follow.
    QVERIFY2(share > 0.25 && share < 0.42, qPrintable(QString::number(share)));
    // The average position of the transparent pixels must lie left of column 98 and, on the next
    // line, below row 34. A mirrored or flipped banner fails.
    QVERIFY(sumX / transparent < banner.width() / 3);
    QVERIFY(sumY / transparent > banner.height() / 2);
    QCOMPARE(inUpperRight, 0);
    QCOMPARE(qAlpha(banner.pixel(0, 68)), 0);
    QCOMPARE(qAlpha(banner.pixel(295, 0)), 255);
}

void PicturesTest::iconHasEverySizeWithAlpha_data()
{
    QTest::addColumn<int>("size");
    for (int size : {128, 96, 80, 72, 64, 48, 32, 24, 16})
        QTest::addRow("%d px", size) << size;
}

void PicturesTest::iconHasEverySizeWithAlpha()
{
    QFETCH(int, size);
    const QIcon icon = ui::applicationIcon();
    // An exact count, so an extra size fails as well as a missing one.
    QCOMPARE(icon.availableSizes().size(), 9);
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));

    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    // The spanner runs corner to corner, leaving the other two corners clear.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
    int solid = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            solid += qAlpha(image.pixel(x, y)) >= 128;
    // Bounds the pixels that are at least half opaque. At 16 px that means more than 25 and fewer
    // than 128 of 256, ruling out both an empty icon and a filled square.
    QVERIFY2(solid > size * size / 10 && solid < size * size / 2, qPrintable(QString::number(solid)));
}

// On a dense display the icon is taken from the drawn size that fits the
// device pixels, not scaled up from a small one.
void PicturesTest::denseDisplaysGetALargerDrawnSize_data()
{
    QTest::addColumn<int>("logical");
    // Qt Test checks each value's type against its column, so the ratios are written as 2.0 and
    // not 2.
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("drawn");
    QTest::newRow("16 at 1.5") << 16 << 1.5 << 24;
    QTest::newRow("16 at 2") << 16 << 2.0 << 32;
    QTest::newRow("32 at 1.5") << 32 << 1.5 << 48;
    QTest::newRow("32 at 2") << 32 << 2.0 << 64;
    QTest::newRow("48 at 2") << 48 << 2.0 << 96;
    QTest::newRow("64 at 2") << 64 << 2.0 << 128;
}

void PicturesTest::denseDisplaysGetALargerDrawnSize()
{
    QFETCH(int, logical);
    QFETCH(qreal, ratio);
    QFETCH(int, drawn);
    // The size is in logical pixels and the ratio scales it: 16 at 1.5 asks for 24 device pixels.
    const QPixmap pixmap = ui::applicationIcon().pixmap(QSize(logical, logical), ratio);
    // Compared premultiplied, as a pixmap keeps it.
    const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage file = QImage(QStringLiteral(":/veltrane/icons/veltrane-%1.png").arg(drawn))
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.size(), QSize(drawn, drawn));
    // Equality with the file of that size shows the drawing was used as it is; one scaled from
    // another size would differ.
    QVERIFY(shown == file);
}

void PicturesTest::decoderRoundTrips_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<bool>("progressive");
    // Odd widths make rows whose length is not a multiple of 4 bytes.
    QTest::newRow("colour 13x7") << QSize(13, 7) << false << false;
    QTest::newRow("colour 33x17 progressive") << QSize(33, 17) << false << true;
    QTest::newRow("colour 64x3") << QSize(64, 3) << false << false;
    QTest::newRow("grey 13x7") << QSize(13, 7) << true << false;
    QTest::newRow("grey 21x40 progressive") << QSize(21, 40) << true << true;
    // The smallest picture: a single pixel in an otherwise padded 8x8 block, and the case the
    // std::max guards in testPattern exist for.
    QTest::newRow("grey 1x1") << QSize(1, 1) << true << false;
}

void PicturesTest::decoderRoundTrips()
{
    QFETCH(QSize, size);
    QFETCH(bool, grey);
    QFETCH(bool, progressive);
    const QImage original = testPattern(size.width(), size.height(), grey);
    const QImage decoded = ui::decodeJpeg(encodeJpeg(original, progressive));
    QCOMPARE(decoded.size(), size);
    QCOMPARE(decoded.format(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const int difference = maxDifference(original, decoded);
    // Even at quality 100 the colour conversion and rounding lose a little, so a few levels are
    // allowed. Swapped channels or a shifted row would differ by far more.
    QVERIFY2(difference <= 6, qPrintable(QString::number(difference)));
}

void PicturesTest::goodPicturesDecodeSilently()
{
    StderrCapture capture;
    const QImage chassis = ui::decodeJpeg(resourceBytes(":/veltrane/chassis.jpg"));
    const QImage about = ui::decodeJpeg(resourceBytes(":/veltrane/about.jpg"));
    // Ends the capture before the checks, so stderr is back in place whatever they report.
    const QByteArray printed = capture.finish();
    QVERIFY(!chassis.isNull());
    QVERIFY(!about.isNull());
    QCOMPARE(printed, QByteArray());
}

void PicturesTest::damagedDataGivesNullSilently_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray chassis = resourceBytes(":/veltrane/chassis.jpg");
    const QByteArray about = resourceBytes(":/veltrane/about.jpg");
    // The rows below compute offsets into these bytes, so empty resources have to stop the
    // function here.
    QVERIFY(!chassis.isEmpty() && !about.isEmpty());

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a JPEG") << QByteArray("GIF89a, certainly not a JPEG");
    QTest::newRow("start marker only") << QByteArray("\xFF\xD8", 2);
    QTest::newRow("header only") << chassis.left(scanDataStart(chassis));
    // For data that runs out, libjpeg only issues a warning and carries on with a made-up end
    // marker. These rows pass only if the decoder turns that into a null image.
    QTest::newRow("cut in the middle") << chassis.left(chassis.size() / 2);
    QTest::newRow("end marker missing") << about.left(about.size() - 2);

    QByteArray endInScan = about;
    // Overwrites two bytes 200 into the compressed data, so the file keeps its length and the
    // picture ends early from within.
    endInScan.replace(scanDataStart(about) + 200, 2, QByteArray("\xFF\xD9", 2));
    QTest::newRow("end marker inside the scan") << endInScan;

    // Stuffed 0xFF bytes read as a run of one bits: no Huffman code is that long.
    QByteArray badCodes = chassis;
    // Writes 32 pairs. Each FF 00 stands for one data byte 0xFF, giving 256 one bits in a row,
    // while a JPEG Huffman code has at most 16.
    for (qsizetype i = 0; i < 64; i += 2)
        badCodes.replace(scanDataStart(chassis) + 300 + i, 2, QByteArray("\xFF\x00", 2));
    QTest::newRow("bad Huffman codes") << badCodes;

    // Offsets from this marker: length at 2, sample precision at 4, height at 5 and 6, width at 7
    // and 8, component count at 9. The next rows alter these fields in place.
    const qsizetype sof = findMarker(chassis, 0xC0);
    QByteArray zeroWidth = chassis;
    zeroWidth[sof + 7] = 0;
    zeroWidth[sof + 8] = 0;
    QTest::newRow("zero width") << zeroWidth;

    QByteArray hugeSize = chassis;
    for (int i = 5; i <= 8; ++i)
        hugeSize[sof + i] = char(0xFF);
    QTest::newRow("65535 x 65535 claimed") << hugeSize;

    QByteArray badComponents = about;
    // The segment length is left as it was for one component, 11 bytes where seven would need 29,
    // so count and length contradict each other.
    badComponents[findMarker(about, 0xC0) + 9] = 7;
    QTest::newRow("seven components claimed") << badComponents;

    QByteArray noTables = about;
    const qsizetype dqt = findMarker(about, 0xDB);
    // Removes the first such segment whole, marker included, so the remaining segments still
    // follow on correctly. With length bytes 00 43 that is 2 + 67 = 69 bytes.
    noTables.remove(dqt, 2 + (uchar(about[dqt + 2]) << 8 | uchar(about[dqt + 3])));
    QTest::newRow("quantisation table removed") << noTables;
}

void PicturesTest::damagedDataGivesNullSilently()
{
    QFETCH(QByteArray, bytes);
    StderrCapture capture;
    const QImage image = ui::decodeJpeg(bytes);
    const QByteArray printed = capture.finish();
    QVERIFY(image.isNull());
    QCOMPARE(printed, QByteArray());
}

// Tries the lengths 0, 37, 74 and so on, always short of the full file. Lengths that decode are
// collected and compared after the capture ends, so one run reports on the whole series.
void PicturesTest::everyTruncationGivesNull()
{
    const QByteArray about = resourceBytes(":/veltrane/about.jpg");
    QVERIFY(!about.isEmpty());
    StderrCapture capture;
    QList<qsizetype> decodedAt;
    for (qsizetype length = 0; length < about.size(); length += 37) {
        if (!ui::decodeJpeg(about.left(length)).isNull())
            decodedAt.append(length);
    }
    const QByteArray printed = capture.finish();
    QCOMPARE(decodedAt, QList<qsizetype>());
    QCOMPARE(printed, QByteArray());
}

int main(int argc, char** argv)
{
    // Has to happen before QGuiApplication is constructed, which is when the platform plugin is
    // chosen. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The icon tests create pixmaps, which need a running QGuiApplication.
    QGuiApplication app(argc, argv);
    PicturesTest test;
    return testorder::run(test, argc, argv);
}

#include "tst_pictures.moc"
