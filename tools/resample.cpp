// resample IN.ppm OUT.ppm WIDTH HEIGHT FILTER
//
// Resamples a binary PPM (P6, maxval 255) to WIDTH × HEIGHT pixels with one of the resampler's
// filters and writes the result as a binary PPM. Exit status: 0 done, 1 reading, resampling or
// writing failed, 2 bad arguments.

#include "Resampler.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {

// These values are the exit statuses promised in the usage header.
enum ExitStatus { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// The filter list is built from FilterTable, so the help text names exactly the filters FindFilter
// accepts.
int Usage(const char *problem)
{
    QStringList names;
    for (const quarn::ResamplingFilter &filter : quarn::FilterTable)
        names << QString::fromLatin1(filter.Name);
    std::fprintf(stderr, "resample: %s\n", problem);
    std::fprintf(stderr, "usage: resample IN.ppm OUT.ppm WIDTH HEIGHT FILTER\n");
    std::fprintf(stderr, "filters: %s\n", qPrintable(names.join(QStringLiteral(", "))));
    return ExitUsage;
}

int Failure(const QString &message)
{
    std::fprintf(stderr, "resample: %s\n", qPrintable(message));
    return ExitFailed;
}

// Reads the PPM header fields in order: whitespace separated, '#' starting a comment that runs
// to the end of the line.
class THeaderReader {
public:
    explicit THeaderReader(const QByteArray &data) : FData(data) {}

    // Returns the bytes up to the next whitespace or '#', after skipping any whitespace and
    // comments; for "P6 4" it returns "P6". At the end of the data it returns an empty token.
    QByteArray Token()
    {
        SkipSpaceAndComments();
        const qsizetype start = FPosition;
        while (FPosition < FData.size() && !IsSpace(FData[FPosition]) && FData[FPosition] != '#')
            ++FPosition;
        return FData.mid(start, FPosition - start);
    }

    // A non-negative decimal number of at most nine digits, or nothing.
    std::optional<int> Number()
    {
        const QByteArray token = Token();
        // Nine digits keep the value at most 999999999, below the int limit, so the loop below
        // cannot overflow. "1234567890" is rejected here rather than wrapping.
        if (token.isEmpty() || token.size() > 9)
            return std::nullopt;
        int value = 0;
        for (const char digit : token) {
            if (digit < '0' || digit > '9')
                return std::nullopt;
            value = value * 10 + (digit - '0');
        }
        return value;
    }

    // The single whitespace character that ends the header; the pixels follow it.
    bool EndOfHeader()
    {
        // Exactly one whitespace byte is consumed, with no comment skipping, because the pixel
        // bytes that follow may themselves look like whitespace or '#'.
        if (FPosition >= FData.size() || !IsSpace(FData[FPosition]))
            return false;
        ++FPosition;
        return true;
    }

    qsizetype Position() const { return FPosition; }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    void SkipSpaceAndComments()
    {
        while (FPosition < FData.size()) {
            if (IsSpace(FData[FPosition])) {
                ++FPosition;
            } else if (FData[FPosition] == '#') {
                // The '\n' that ends the comment is left in place; the next pass takes it as
                // whitespace.
                while (FPosition < FData.size() && FData[FPosition] != '\n')
                    ++FPosition;
            } else {
                break;
            }
        }
    }

    // Only a reference is held, so the reader must not outlive the byte array it was given.
    const QByteArray &FData;
    qsizetype FPosition = 0;
};

// Decodes a P6 picture into a 24-bit image; returns an error text on failure.
QString DecodePpm(const QByteArray &data, QImage &image)
{
    THeaderReader header(data);
    if (header.Token() != "P6")
        return QStringLiteral("not a binary PPM (P6)");
    const std::optional<int> width = header.Number();
    const std::optional<int> height = header.Number();
    const std::optional<int> maxValue = header.Number();
    if (!width || !height || !maxValue || !header.EndOfHeader())
        return QStringLiteral("malformed PPM header");
    if (*maxValue != 255)
        return QStringLiteral("only PPM files with maxval 255 are supported");
    if (*width < 1 || *height < 1)
        return QStringLiteral("the picture has no pixels");
    // A 64-bit row size keeps 3 × width and rowBytes × height from overflowing int. For example, a
    // 2 × 3 picture needs 18 pixel bytes after the header.
    const qint64 rowBytes = 3 * static_cast<qint64>(*width);
    // Trailing bytes beyond the last row are allowed; only a shortfall is rejected.
    if (data.size() - header.Position() < rowBytes * *height)
        return QStringLiteral("the PPM file is truncated");

    // Scan lines may be padded, so pixels are copied row by row through scanLine rather than with
    // one block copy.
    image = QImage(*width, *height, QImage::Format_BGR888);
    if (image.isNull())
        return QStringLiteral("not enough memory for the picture");
    const char *pixels = data.constData() + header.Position();
    for (int y = 0; y < *height; ++y) {
        const char *in = pixels + y * rowBytes;
        uchar *out = image.scanLine(y);
        // PPM stores red, green, blue; the image stores blue, green, red.
        for (int x = 0; x < *width; ++x) {
            // PPM stores red, green, blue while this format stores blue, green, red, so bytes 0
            // and 2 are swapped; for example, PPM bytes (10, 20, 30) land as (30, 20, 10).
            out[3 * x] = static_cast<uchar>(in[3 * x + 2]);
            out[3 * x + 1] = static_cast<uchar>(in[3 * x + 1]);
            out[3 * x + 2] = static_cast<uchar>(in[3 * x]);
        }
    }
    return QString();
}

QByteArray EncodePpm(const QImage &image)
{
    // A 640 × 480 image gives the header "P6\n640 480\n255\n".
    QByteArray data = QByteArrayLiteral("P6\n") + QByteArray::number(image.width()) + ' '
                      + QByteArray::number(image.height()) + QByteArrayLiteral("\n255\n");
    const qsizetype headerBytes = data.size();
    // The body size, 3 × width × height, is computed in qsizetype so that large images do not
    // overflow int.
    data.resize(headerBytes + 3 * static_cast<qsizetype>(image.width()) * image.height());
    char *out = data.data() + headerBytes;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *in = image.constScanLine(y);
        // This reverses the swap in DecodePpm, writing blue, green, red back out as red, green,
        // blue.
        for (int x = 0; x < image.width(); ++x) {
            *out++ = static_cast<char>(in[3 * x + 2]);
            *out++ = static_cast<char>(in[3 * x + 1]);
            *out++ = static_cast<char>(in[3 * x]);
        }
    }
    return data;
}

// A positive size given on the command line.
std::optional<int> SizeArgument(const char *text)
{
    bool ok = false;
    // toInt fails on text that is not a number or on overflow; "0" and "-5" parse but are then
    // refused by the lower bound.
    const int value = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

int Run(int argc, char **argv)
{
    // Six counts the program name plus the five arguments.
    if (argc != 6)
        return Usage("expected five arguments");
    const QString inputPath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);
    const std::optional<int> width = SizeArgument(argv[3]);
    const std::optional<int> height = SizeArgument(argv[4]);
    if (!width || !height)
        return Usage("WIDTH and HEIGHT must be positive whole numbers");
    // A negative result means no entry in FilterTable has that name; otherwise it is an index into
    // that table.
    const int filter = quarn::FindFilter(QString::fromLocal8Bit(argv[5]));
    if (filter < 0)
        return Usage("unknown filter");

    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly))
        return Failure(QStringLiteral("cannot read %1: %2").arg(inputPath, input.errorString()));
    const QByteArray data = input.readAll();
    input.close();
    QImage source;
    const QString problem = DecodePpm(data, source);
    if (!problem.isEmpty())
        return Failure(QStringLiteral("%1: %2").arg(inputPath, problem));

    QImage destination(*width, *height, QImage::Format_BGR888);
    if (destination.isNull())
        return Failure(QStringLiteral("not enough memory for the result"));
    const quarn::ResamplingFilter &chosen = quarn::FilterTable[filter];
    // ResampleBitmap may throw TResampleError, which main turns into exit status 1.
    quarn::ResampleBitmap(source, destination, chosen.Kernel, chosen.Support);

    // The result is written under a temporary name and renamed into place when complete.
    QSaveFile output(outputPath);
    // QSaveFile writes under a temporary name, so an existing output file stays untouched until
    // commit succeeds.
    if (!output.open(QIODevice::WriteOnly))
        return Failure(QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString()));
    const QByteArray encoded = EncodePpm(destination);
    // A short write or a failed commit discards the temporary file and reports through
    // errorString.
    if (output.write(encoded) != encoded.size() || !output.commit())
        return Failure(QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString()));
    return ExitDone;
}

} // namespace

int main(int argc, char **argv)
{
    // Errors thrown from Run, including allocation failures when reading or encoding large
    // pictures, become exit status 1 instead of ending the program uncaught.
    try {
        return Run(argc, argv);
    } catch (const quarn::TResampleError &error) {
        return Failure(QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc &) {
        return Failure(QStringLiteral("not enough memory"));
    }
}
