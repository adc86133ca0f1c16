#include "EmfRendering.h"

#include "FileDescriptor.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <emf2svg.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARN_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUARN_ADDRESS_SANITIZER 1
#endif

#ifdef QUARN_ADDRESS_SANITIZER
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace quarn {

namespace {

QString InvalidMetafileText()
{
    return QStringLiteral("Metafile is not valid");
}

// ---- Header and records -------------------------------------------------------------------

constexpr quint32 EmrHeader = 1;
constexpr quint32 EmrEndOfFile = 14;
constexpr quint32 EmfSignature = 0x464D4520; // " EMF"
constexpr qsizetype RecordPrefixSize = 8;     // type and size
constexpr qsizetype MinimumHeaderSize = 88;   // the header object without its extensions
constexpr qsizetype MinimumEndOfFileSize = 20;
constexpr qint64 HundredthsOfMillimetrePerInch = 2540;
constexpr qint64 ScreenPixelsPerInch = 96;
constexpr qsizetype DescriptionFields = 60; // its length in characters, then its offset
constexpr qsizetype DescriptionFieldsSize = 8;

quint32 ReadUnsigned32(QByteArrayView data, qsizetype offset)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data()) + offset;
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 |
           quint32(bytes[3]) << 24;
}

qint32 ReadSigned32(QByteArrayView data, qsizetype offset)
{
    return static_cast<qint32>(ReadUnsigned32(data, offset));
}

quint16 ReadUnsigned16(QByteArrayView data, qsizetype offset)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data()) + offset;
    return quint16(bytes[0] | bytes[1] << 8);
}

QRect ReadRectangle(QByteArrayView data, qsizetype offset)
{
    return QRect(QPoint(ReadSigned32(data, offset), ReadSigned32(data, offset + 4)),
                 QPoint(ReadSigned32(data, offset + 8), ReadSigned32(data, offset + 12)));
}

// A length in hundredths of a millimetre as screen pixels, rounded to the nearest pixel (halves
// away from zero); a negative length has no pixels.
int FrameLengthInPixels(qint64 hundredths)
{
    if (hundredths <= 0)
        return 0;
    return int((hundredths * ScreenPixelsPerInch * 2 + HundredthsOfMillimetrePerInch) /
               (HundredthsOfMillimetrePerInch * 2));
}

// ---- The converter's child process -----------------------------------------------------------

constexpr auto ConverterTimeLimit = std::chrono::milliseconds(20000);
constexpr qsizetype MaximumSvgSize = qsizetype(64) << 20;
constexpr int WorkFailed = 3;

// Owns a child process: unless it has been waited for, it is killed and reaped on every way out.
class TChildProcess {
public:
    explicit TChildProcess(pid_t process) : FProcess(process) {}
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;
    ~TChildProcess()
    {
        if (FProcess > 0) {
            ::kill(FProcess, SIGKILL);
            Wait();
        }
    }
    // The status that waitpid reports.
    int Wait()
    {
        int status = 0;
        while (::waitpid(FProcess, &status, 0) < 0 && errno == EINTR) {
        }
        FProcess = -1;
        return status;
    }

private:
    pid_t FProcess;
};

// The converter reads untrusted data: when it crashes, no core file with the parent's memory (the
// user's pictures, settings, anything else the program held at the fork) is written, neither by
// the kernel nor by a core handler that reads the dumpable flag.
void ForbidCoreFiles()
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// Runs in the child: the work, then _exit, so nothing of the parent (Qt, exit handlers, the
// parent's signal handlers) runs here. Core files are forbidden before anything else.
[[noreturn]] void RunChild(const detail::TIsolatedWork &work, int output)
{
    ForbidCoreFiles();
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE})
        std::signal(number, SIG_DFL);
#ifdef QUARN_ADDRESS_SANITIZER
    // A fault found in the child ends it quietly; the parent reports it.
    __sanitizer_set_death_callback(nullptr);
#endif
    const int silent = ::open("/dev/null", O_WRONLY);
    if (silent >= 0) {
        ::dup2(silent, STDOUT_FILENO);
        ::dup2(silent, STDERR_FILENO);
    }
    ::_exit(work(output) ? 0 : WorkFailed);
}

detail::TIsolatedResult CollectChild(int input, TChildProcess &child,
                                     std::chrono::milliseconds timeLimit, qsizetype outputLimit)
{
    using Clock = std::chrono::steady_clock;
    using detail::TIsolatedOutcome;
    const auto deadline = Clock::now() + timeLimit;
    detail::TIsolatedResult result;
    char buffer[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return {TIsolatedOutcome::TimedOut, {}, 0};
        pollfd ready{input, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(left.count()));
        if (polled < 0 && errno != EINTR)
            return {TIsolatedOutcome::Failed, {}, 0};
        if (polled <= 0)
            continue;
        const ssize_t count = ::read(input, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count < 0)
            return {TIsolatedOutcome::Failed, {}, 0};
        if (count == 0)
            break;
        if (result.Output.size() + count > outputLimit)
            return {TIsolatedOutcome::TooLarge, {}, 0};
        result.Output.append(buffer, count);
    }
    const int status = child.Wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.Outcome = TIsolatedOutcome::Done;
    else if (WIFSIGNALED(status))
        result = {TIsolatedOutcome::Crashed, {}, WTERMSIG(status)};
    else
        result = {TIsolatedOutcome::Failed, {}, 0};
    return result;
}

// libemf2svg's part, run in the child.
bool ConvertInChild(QByteArrayView data, QSize size, int output)
{
    generatorOptions options{};
    char noNamespace[] = "";
    options.nameSpace = noNamespace;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char *svg = nullptr;
    size_t length = 0;
    const int converted = emf2svg(const_cast<char *>(data.data()), size_t(data.size()), &svg,
                                  &length, &options);
    return converted != 0 && svg != nullptr && detail::WriteAll(output, svg, length);
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TEmfHeader ReadEmfHeader(QByteArrayView data)
{
    if (data.size() < MinimumHeaderSize || ReadUnsigned32(data, 0) != EmrHeader ||
        ReadUnsigned32(data, 40) != EmfSignature)
        throw EInvalidGraphic(InvalidMetafileText());
    const quint32 headerSize = ReadUnsigned32(data, 4);
    if (headerSize < MinimumHeaderSize || headerSize > quint64(data.size()))
        throw EInvalidGraphic(InvalidMetafileText());

    TEmfHeader header;
    header.Bounds = ReadRectangle(data, 8);
    header.Frame = ReadRectangle(data, 24);
    header.PixelSize =
        QSize(FrameLengthInPixels(qint64(header.Frame.right()) - header.Frame.left()),
              FrameLengthInPixels(qint64(header.Frame.bottom()) - header.Frame.top()));

    // Every record must lie inside the data; the chain ends with the end-of-file record, and a
    // second header is not allowed.
    qsizetype offset = headerSize;
    for (;;) {
        if (data.size() - offset < RecordPrefixSize)
            throw EInvalidGraphic(InvalidMetafileText());
        const quint32 type = ReadUnsigned32(data, offset);
        const quint32 size = ReadUnsigned32(data, offset + 4);
        if (size < RecordPrefixSize || size > quint64(data.size() - offset) || type == EmrHeader)
            throw EInvalidGraphic(InvalidMetafileText());
        if (type == EmrEndOfFile) {
            if (size < MinimumEndOfFileSize)
                throw EInvalidGraphic(InvalidMetafileText());
            header.Length = offset + size;
            return header;
        }
        offset += size;
    }
}

bool IsWindowsMetafile(QByteArrayView data)
{
    constexpr quint32 PlaceableKey = 0x9AC6CDD7;
    constexpr qsizetype PlaceableHeaderSize = 22;
    constexpr qsizetype MetaHeaderSize = 18;
    qsizetype offset = 0;
    if (data.size() >= 4 && ReadUnsigned32(data, 0) == PlaceableKey)
        offset = PlaceableHeaderSize;
    if (data.size() - offset < MetaHeaderSize)
        return false;
    const quint16 type = ReadUnsigned16(data, offset);
    const quint16 headerWords = ReadUnsigned16(data, offset + 2);
    return (type == 1 || type == 2) && headerWords == MetaHeaderSize / 2;
}

namespace detail {

bool WriteAll(int descriptor, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= size_t(written);
    }
    return true;
}

TIsolatedResult RunIsolated(const TIsolatedWork &work, std::chrono::milliseconds timeLimit,
                            qsizetype outputLimit)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {TIsolatedOutcome::CannotStart, {}, errno};
    TFileDescriptor input(ends[0]);
    TFileDescriptor output(ends[1]);
    const pid_t process = ::fork();
    if (process < 0)
        return {TIsolatedOutcome::CannotStart, {}, errno};
    if (process == 0)
        RunChild(work, output.Get());

    TChildProcess child(process);
    // The parent keeps only the reading end, so the pipe reports its end when the child exits.
    output.Close();
    return CollectChild(input.Get(), child, timeLimit, outputLimit);
}

} // namespace detail

QByteArray ConvertEmfToSvg(QByteArrayView data, QSize size)
{
    const detail::TIsolatedResult result = detail::RunIsolated(
        [&](int output) { return ConvertInChild(data, size, output); }, ConverterTimeLimit,
        MaximumSvgSize);
    switch (result.Outcome) {
    case detail::TIsolatedOutcome::Done:
        return result.Output;
    case detail::TIsolatedOutcome::CannotStart:
        throw EInvalidGraphic(QStringLiteral("Cannot start the metafile converter: %1")
                                  .arg(QString::fromLocal8Bit(std::strerror(result.Code))));
    case detail::TIsolatedOutcome::Crashed:
        throw EInvalidGraphic(QStringLiteral("The metafile could not be converted (the converter "
                                             "stopped with signal %1)")
                                  .arg(result.Code));
    case detail::TIsolatedOutcome::TimedOut:
        throw EInvalidGraphic(QStringLiteral("The metafile took too long to convert"));
    case detail::TIsolatedOutcome::TooLarge:
        throw EInvalidGraphic(QStringLiteral("The metafile's drawing is too large"));
    case detail::TIsolatedOutcome::Failed:
        break;
    }
    throw EInvalidGraphic(QStringLiteral("The metafile could not be converted"));
}

QImage RenderEmf(QByteArrayView data)
{
    const TEmfHeader header = ReadEmfHeader(data);
    const QSize size = header.PixelSize;
    if (size.isEmpty())
        return QImage();
    if (ExceedsPictureMemoryLimit(size.width(), size.height(), 24))
        throw EInvalidGraphic(PictureTooLargeText(size.width(), size.height()));
    if (!HasGuiApplication())
        throw EInvalidGraphic(
            QStringLiteral("Drawing a metafile needs a running graphical application"));

    // The header's description is never drawn, and libemf2svg reads it without checking that it
    // lies inside the header; the copy it gets has none.
    QByteArray records = data.first(header.Length).toByteArray();
    std::memset(records.data() + DescriptionFields, 0, DescriptionFieldsSize);
    const QByteArray svg = ConvertEmfToSvg(records, size);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        throw EInvalidGraphic(QStringLiteral("The metafile's drawing could not be read"));

    QImage bitmap(size, QImage::Format_BGR888);
    if (bitmap.isNull())
        throw EInvalidGraphic(PictureTooLargeText(size.width(), size.height()));
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    // The drawing keeps its own size (libemf2svg fitted it into the bitmap's) at the top left.
    renderer.render(&painter, QRectF(QPointF(0, 0), renderer.viewBoxF().size()));
    painter.end();
    return bitmap;
}

QImage RenderEmfFile(const QString &path)
{
    QByteArray data;
    if (const QString error = ReadPictureFile(path, data); !error.isEmpty())
        throw EInvalidGraphic(error);
    return RenderEmf(data);
}

} // namespace quarn
