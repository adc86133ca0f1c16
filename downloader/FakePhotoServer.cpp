/*
 * Serves a local imitation of a photo search service over cpp-httplib. A table of switches fills
 * TFakeServiceOptions, and the constructor builds the photo set and registers three routes; Bind,
 * then Serve, then Stop run the server. A search request passes the status and huge-answer checks
 * before its XML answer is built. A picture request is looked up by its path, may then be held,
 * refused, throttled, slowed or cut off, and is otherwise answered with cached JPEG bytes. The
 * worker threads share the picture cache and the throttle record under one mutex, while the
 * counters and the stop flag are atomics.
 */
#include "FakePhotoServer.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace pixhaul::fake {

namespace {

constexpr char XmlType[] = "text/xml; charset=utf-8";
constexpr char JpegType[] = "image/jpeg";
constexpr char SearchMethod[] = "flickr.photos.search";
constexpr size_t ServerThreads = 32;
// Starts like HTML and never closes its tags, so a client expecting XML cannot parse it.
constexpr char GarbageAnswer[] = "<html><body>Bad gateway <<< not an answer";

// The switches: name, what follows, and where the value goes.
enum class TValueKind { None, Integer, Text };
// ParseServiceOptions reads Kind to decide whether the next argument is consumed and whether it
// must be a non-negative integer; Apply then gets the raw text for Text switches and the parsed
// number for Integer ones.
struct TSwitch {
    const char16_t *Name;
    TValueKind Kind;
    const char16_t *Help;
    void (*Apply)(TFakeServiceOptions &options, const QString &text, int number);
};
// The usage text lists the switches in this order. A name that appeared twice would resolve to its
// last entry, because the lookup keeps the last match.
constexpr std::array<TSwitch, 18> Switches = {{
    {u"--port", TValueKind::Integer, u"N      listen on port N (default: any free port)",
     [](TFakeServiceOptions &o, const QString &, int n) { o.Port = n; }},
    {u"--seed", TValueKind::Integer, u"N      the seed of the photo set (default 1)",
     [](TFakeServiceOptions &o, const QString &, int n) { o.Seed = unsigned(n); }},
    {u"--photos", TValueKind::Integer, u"N    the number of photos in the set (default 250)",
     [](TFakeServiceOptions &o, const QString &, int n) { o.Photos = n; }},
    {u"--fail-stat", TValueKind::Text, u"TEXT searches answer <rsp stat=\"TEXT\">",
     [](TFakeServiceOptions &o, const QString &t, int) { o.FailStat = t; }},
    {u"--garbage", TValueKind::None, u"       searches answer with text that is not XML",
     [](TFakeServiceOptions &o, const QString &, int) { o.Garbage = true; }},
    {u"--slow", TValueKind::Integer, u"MS       searches answer after MS milliseconds",
     [](TFakeServiceOptions &o, const QString &, int n) { o.SlowMilliseconds = n; }},
    {u"--drop", TValueKind::None, u"          searches break the connection halfway",
     [](TFakeServiceOptions &o, const QString &, int) { o.DropConnection = true; }},
    {u"--picture-status", TValueKind::Integer, u"N pictures answer with status N (404, 429)",
     [](TFakeServiceOptions &o, const QString &, int n) { o.PictureStatus = n; }},
    {u"--slow-pictures", TValueKind::Integer, u"MS full-size pictures come in 1 KiB pieces, MS milliseconds apart",
     [](TFakeServiceOptions &o, const QString &, int n) { o.SlowPictureMilliseconds = n; }},
    {u"--throttle-once", TValueKind::None, u"  the first request for each full-size picture answers 429, Retry-After: 1",
     [](TFakeServiceOptions &o, const QString &, int) { o.ThrottleOnce = true; }},
    {u"--redirect-pictures", TValueKind::None, u"picture addresses lead through /moved, which redirects",
     [](TFakeServiceOptions &o, const QString &, int) { o.RedirectPictures = true; }},
    {u"--drop-pictures", TValueKind::None, u"  full-size pictures break the connection halfway",
     [](TFakeServiceOptions &o, const QString &, int) { o.DropPictures = true; }},
    {u"--picture-kib", TValueKind::Integer, u"N   full-size pictures padded to about N KiB (for benchmarks)",
     [](TFakeServiceOptions &o, const QString &, int n) { o.PictureKib = n; }},
    {u"--search-status", TValueKind::Integer, u"N  searches answer with HTTP status N (500, 503)",
     [](TFakeServiceOptions &o, const QString &, int n) { o.SearchStatus = n; }},
    {u"--fail-from-page", TValueKind::Integer, u"P --search-status only for result page P and later",
     [](TFakeServiceOptions &o, const QString &, int n) { o.FailFromPage = n; }},
    {u"--huge-answer", TValueKind::Integer, u"MIB  searches answer with MIB MiB of XML, its length announced",
     [](TFakeServiceOptions &o, const QString &, int n) { o.HugeAnswerMib = n; }},
    {u"--huge-unannounced", TValueKind::Integer, u"MIB searches answer with MIB MiB of XML without a length",
     [](TFakeServiceOptions &o, const QString &, int n) {
         // Both huge switches set the size, but only this one sets the flag and nothing clears it.
         // So after "--huge-unannounced 2 --huge-answer 5" the answer is 5 MiB and still has no
         // length.
         o.HugeAnswerMib = n;
         o.HugeAnswerUnannounced = true;
     }},
    {u"--silent-pictures", TValueKind::None, u"full-size picture requests are never answered",
     [](TFakeServiceOptions &o, const QString &, int) { o.SilentPictures = true; }},
}};

// The pieces of a slow picture, and the prefix of redirected picture addresses.
constexpr size_t SlowPieceBytes = 1024;
// Put in front of picture paths under --redirect-pictures; the /moved route takes the rest of the
// path and redirects to it.
constexpr char MovedPrefix[] = "/moved";
constexpr qint64 KiB = 1024;
// Each call of the huge answer's provider writes at most this many bytes.
constexpr size_t HugePieceBytes = 64 * 1024;
// Opens rsp and photos and never closes them, because the filler that follows has no end.
constexpr char HugeAnswerStart[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">\n"
                                   "<photos page=\"1\" pages=\"1\" perpage=\"100\" total=\"1\">\n";
// A held request looks this often whether the service is stopping.
constexpr auto SilentPoll = std::chrono::milliseconds(20);

// Up to `length` bytes of a huge answer from `offset` on: its start, then photo elements without
// end. The answer is never meant to be read as a whole, so the elements need not line up between
// pieces.
std::string HugeAnswerPiece(size_t offset, size_t length)
{
    // Built once for the process; C++ initialises function-local statics once, even with several
    // server threads.
    static const std::string start = HugeAnswerStart;
    // Repeats one photo element until the text reaches at least HugePieceBytes, so a single append
    // always fills a whole piece.
    static const std::string filler = [] {
        std::string text;
        while (text.size() < HugePieceBytes)
            text += "<photo id=\"1\" owner=\"o\" secret=\"s\" server=\"1\" farm=\"1\" title=\"padding\" />\n";
        return text;
    }();
    // Only pieces that begin inside the head carry it: offset 10 starts at byte 10 of the head,
    // and pieces from the head's length on are pure filler. Filler is always appended from its own
    // start.
    std::string piece = offset < start.size() ? start.substr(offset) : std::string();
    while (piece.size() < length)
        piece += filler;
    // Cuts the overshoot of the last append so the piece is exactly `length` bytes.
    piece.resize(length);
    return piece;
}

void SetContent(httplib::Response &response, const QByteArray &bytes, const char *type)
{
    response.set_content(bytes.toStdString(), type);
}

} // namespace

// Arguments are read left to right, so a later switch overrides an earlier one. Integer values
// must parse fully with toInt and be at least 0, so "--port -1" and "--port x" both fail. Text
// values are taken as they are, even when they begin with dashes.
std::optional<TFakeServiceOptions> ParseServiceOptions(const QStringList &arguments, QString &error)
{
    TFakeServiceOptions options;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const TSwitch *found = nullptr;
        // Compares against every entry without breaking, so the last matching name wins.
        for (const TSwitch &candidate : Switches)
            if (arguments[at] == QString::fromUtf16(candidate.Name))
                found = &candidate;
        if (found == nullptr) {
            error = QStringLiteral("unknown switch: ") + arguments[at];
            return std::nullopt;
        }
        QString text;
        int number = 0;
        if (found->Kind != TValueKind::None) {
            if (at + 1 >= arguments.size()) {
                error = arguments[at] + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            // Advances past the value so the loop does not read it as a switch; from here `at`
            // points at the value, which is why the error text uses at - 1 for the switch.
            text = arguments[++at];
            bool ok = true;
            if (found->Kind == TValueKind::Integer)
                number = text.toInt(&ok);
            // For Text switches ok stays true and number stays 0, so only integer values can fail
            // here.
            if (!ok || number < 0) {
                error = QStringLiteral("not a number for ") + arguments[at - 1] + QStringLiteral(": ") + text;
                return std::nullopt;
            }
        }
        found->Apply(options, text, number);
    }
    return options;
}

QString ServiceUsage()
{
    QString usage = QStringLiteral("usage: fake-photo-service [SWITCHES]\n");
    // Each line is two spaces, the name, one space, then the help text, whose own leading spaces
    // line up the columns.
    for (const TSwitch &item : Switches)
        usage += QStringLiteral("  ") + QString::fromUtf16(item.Name) + u' ' + QString::fromUtf16(item.Help) + u'\n';
    return usage;
}

// The photo set depends only on Seed and Photos, so two servers with the same options serve
// identical photos.
TFakePhotoServer::TFakePhotoServer(const TFakeServiceOptions &options)
    : FOptions(options), FPhotos(MakePhotoSet(options.Seed, options.Photos)),
      FServer(std::make_unique<httplib::Server>())
{
    // A browser that keeps its connection open must not hold up Stop for long.
    FServer->set_keep_alive_timeout(1);
    // A browser opens several connections at once, some of them ahead of any request; each
    // holds a thread while it waits, so the pool is larger than the library's default and an
    // idle connection is dropped after a second.
    FServer->set_read_timeout(1, 0);
    // The server takes ownership of the queue it gets.
    FServer->new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
    // Routes are registered before Bind, so they are in place as soon as Serve starts.
    Route();
}

TFakePhotoServer::~TFakePhotoServer() = default;

int TFakePhotoServer::Bind()
{
    // Port 0 lets the system pick a free port; the result is kept in FPort because BaseUrl and the
    // redirects need it.
    if (FOptions.Port == 0)
        FPort = FServer->bind_to_any_port("127.0.0.1");
    else
        FPort = FServer->bind_to_port("127.0.0.1", FOptions.Port) ? FOptions.Port : -1;
    return FPort;
}

void TFakePhotoServer::Serve()
{
    // Needs a successful Bind first, and blocks the calling thread until Stop.
    FServer->listen_after_bind();
}

void TFakePhotoServer::Stop()
{
    // The flag is set first, so requests parked in HoldUntilStopping return instead of keeping
    // their worker threads busy.
    FStopping = true;
    FServer->stop();
}

bool TFakePhotoServer::IsRunning() const
{
    return FServer->is_running();
}

QString TFakePhotoServer::BaseUrl() const
{
    // Before a successful Bind this gives port -1.
    return QStringLiteral("http://127.0.0.1:") + QString::number(FPort);
}

void TFakePhotoServer::Route()
{
    // The order of the checks decides which switch wins. With --garbage and --search-status 500
    // both set, the answer is 500; the api key and method are checked only when no failure switch
    // applies.
    FServer->Get("/services/rest/", [this](const httplib::Request &request, httplib::Response &response) {
        // The delay comes before every search answer, including error pages and huge answers.
        if (FOptions.SlowMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(FOptions.SlowMilliseconds));
        if (AnswerSearchWithStatus(request, response) || AnswerHugeSearch(response))
            return;
        const QString method = QString::fromStdString(request.get_param_value("method"));
        QByteArray answer;
        if (FOptions.Garbage)
            answer = GarbageAnswer;
        else if (!FOptions.FailStat.isEmpty())
            answer = FailAnswer(FOptions.FailStat);
        else if (!IsValidApiKey(QString::fromStdString(request.get_param_value("api_key"))))
            answer = InvalidKeyAnswer();
        else if (method != QLatin1String(SearchMethod))
            answer = UnknownMethodAnswer(method);
        else {
            // An empty page means 1; "0", negative or non-numeric values give at most 0 from
            // toInt, which std::max raises to 1 (page=abc gives 1).
            const QString page = QString::fromStdString(request.get_param_value("page"));
            answer = SearchAnswer(
                MatchingPhotos(FPhotos, QString::fromStdString(request.get_param_value("text"))),
                page.isEmpty() ? 1 : std::max(1, page.toInt()),
                QString::fromStdString(request.get_param_value("extras")),
                FOptions.RedirectPictures ? BaseUrl() + QString::fromLatin1(MovedPrefix) : BaseUrl());
        }
        if (!FOptions.DropConnection) {
            SetContent(response, answer, XmlType);
            return;
        }
        // The whole length is announced and only the first half is sent.
        const std::string body = answer.toStdString();
        // A 1000-byte body announces 1000 bytes and writes 500 on the first call. The next call
        // comes at offset 500 and returns false, so the connection ends short of the announced
        // length.
        response.set_content_provider(body.size(), XmlType,
                                      [body](size_t offset, size_t, httplib::DataSink &sink) {
                                          if (offset > 0)
                                              return false;
                                          sink.write(body.data(), body.size() / 2);
                                          return true;
                                      });
    });
    // Any path under /farm<digits>/ lands here. FindPicture compares it with every path of every
    // photo, so unknown paths become 404.
    FServer->Get(R"(/farm\d+/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        const QString path = QString::fromStdString(request.path);
        const std::optional<TPictureRequest> picture = FindPicture(FPhotos, path);
        if (!picture) {
            response.status = 404;
            response.set_content("<html><body>404 Not Found</body></html>", "text/html");
            return;
        }
        // Thumbnails are recognised by their suffix alone and skip every fault switch below.
        const bool thumbnail = path.endsWith(QStringLiteral("_m.jpg"));
        // Returns an empty response only after Stop, so the client sees no answer while the server
        // runs.
        if (!thumbnail && FOptions.SilentPictures) {
            HoldUntilStopping();
            return;
        }
        // Checked before the throttle, so with --picture-status set, --throttle-once never records
        // a path.
        if (!thumbnail && FOptions.PictureStatus != 0) {
            response.status = FOptions.PictureStatus;
            response.set_content("<html><body>Refused on purpose</body></html>", "text/html");
            return;
        }
        // The first request for each path gets 429 and a later one passes, because FirstRequest
        // records the path.
        if (!thumbnail && FOptions.ThrottleOnce && FirstRequest(path)) {
            response.status = 429;
            response.set_header("Retry-After", "1");
            response.set_content("<html><body>Too many requests</body></html>", "text/html");
            return;
        }
        // Reached only when the request is answered, so refused, throttled and held requests
        // encode nothing.
        const QByteArray bytes = PictureBytes(path, *picture, thumbnail);
        const bool slow = !thumbnail && FOptions.SlowPictureMilliseconds > 0;
        const bool drop = !thumbnail && FOptions.DropPictures;
        if (!slow && !drop) {
            SetContent(response, bytes, JpegType);
            return;
        }
        // The whole length is announced; a dropped picture ends after its first half, and a
        // slow one pauses after every piece.
        const size_t sent = drop ? size_t(bytes.size()) / 2 : size_t(bytes.size());
        const size_t piece = slow ? SlowPieceBytes : sent;
        const auto pause = std::chrono::milliseconds(slow ? FOptions.SlowPictureMilliseconds : 0);
        response.set_content_provider(
            size_t(bytes.size()), JpegType, [bytes, sent, piece, pause](size_t offset, size_t, httplib::DataSink &sink) {
                // Stops after `sent` bytes, which is half the picture when dropped, or as soon as
                // the client is gone.
                if (offset >= sent || !sink.is_writable())
                    return false;
                if (!sink.write(bytes.constData() + offset, std::min(piece, sent - offset)))
                    return false;
                // The pause follows every piece, the last included; without --slow-pictures it is
                // zero.
                std::this_thread::sleep_for(pause);
                return true;
            });
    });
    FServer->Get(R"(/moved(/farm\d+/.*))", [this](const httplib::Request &request, httplib::Response &response) {
        // matches[1] is the path after /moved, so /moved/farm5/x.jpg redirects with 302 to the
        // base address plus /farm5/x.jpg.
        response.set_redirect((BaseUrl() + QString::fromStdString(request.matches[1].str())).toStdString(), 302);
    });
}

// Cached by path, so each size of a photo has its own entry; entries are never removed.
QByteArray TFakePhotoServer::PictureBytes(const QString &path, const TPictureRequest &picture, bool thumbnail)
{
    std::shared_ptr<TCachedPicture> entry;
    {
        std::lock_guard lock(FMutex);
        // operator[] inserts an empty slot on the first lookup of a path, and the slot is then
        // filled here under the lock.
        std::shared_ptr<TCachedPicture> &slot = FPictures[path];
        if (!slot)
            slot = std::make_shared<TCachedPicture>();
        // The shared pointer keeps the entry usable after the lock is released.
        entry = slot;
    }
    // Each picture is encoded once, outside the lock so that other pictures are served
    // meanwhile; a second request for the same picture waits for the first one's bytes.
    std::call_once(entry->Encoded, [&] {
        entry->Bytes = PictureJpeg(picture);
        // `thumbnail` follows from the path, so every request for a path agrees on whether it is
        // padded.
        if (!thumbnail && FOptions.PictureKib > 0)
            entry->Bytes = PaddedJpeg(entry->Bytes, FOptions.PictureKib * KiB, picture.Shade);
        ++FEncodings;
    });
    return entry->Bytes;
}

// The page comes from the request: empty means 1, and a non-numeric value gives 0. FailFromPage 0
// fails every page. With FailFromPage 3, pages 1 and 2 pass and page 3 and later fail; page=abc
// gives 0 and passes.
bool TFakePhotoServer::AnswerSearchWithStatus(const httplib::Request &request, httplib::Response &response)
{
    if (FOptions.SearchStatus == 0)
        return false;
    const QString page = QString::fromStdString(request.get_param_value("page"));
    const int number = page.isEmpty() ? 1 : page.toInt();
    if (FOptions.FailFromPage != 0 && number < FOptions.FailFromPage)
        return false;
    response.status = FOptions.SearchStatus;
    response.set_content("<html><body>Internal error on purpose</body></html>", "text/html");
    return true;
}

bool TFakePhotoServer::AnswerHugeSearch(httplib::Response &response)
{
    if (FOptions.HugeAnswerMib == 0)
        return false;
    // 2 MiB gives 2097152 bytes, which the provider writes as 32 pieces of 64 KiB.
    const size_t total = size_t(FOptions.HugeAnswerMib) * size_t(KiB * KiB);
    // The answer is made piece by piece as the client takes it, so the service itself never
    // holds it; the count shows how much the client took before it broke off.
    const auto provide = [this, total](size_t offset, httplib::DataSink &sink) {
        if (offset >= total)
            return false;
        const std::string piece = HugeAnswerPiece(offset, std::min(HugePieceBytes, total - offset));
        if (!sink.write(piece.data(), piece.size()))
            return false;
        // Counted only after a successful write, so the total shows what reached the sink before
        // the client broke off.
        FHugeBytesSent += qint64(piece.size());
        return true;
    };
    if (!FOptions.HugeAnswerUnannounced) {
        // The announced form sends total as the Content-Length.
        response.set_content_provider(total, XmlType,
                                      [provide](size_t offset, size_t, httplib::DataSink &sink) { return provide(offset, sink); });
        return true;
    }
    response.set_chunked_content_provider(XmlType, [provide, total](size_t offset, httplib::DataSink &sink) {
        // The chunked form has no length, so the end must be signalled with done once the whole
        // size has gone out.
        if (offset >= total) {
            sink.done();
            return true;
        }
        return provide(offset, sink);
    });
    return true;
}

void TFakePhotoServer::HoldUntilStopping()
{
    // Checks every SilentPoll, so a held request ends within about 20 ms after Stop.
    while (!FStopping)
        std::this_thread::sleep_for(SilentPoll);
}

bool TFakePhotoServer::FirstRequest(const QString &path)
{
    std::lock_guard lock(FMutex);
    // insert reports true only for a path not yet recorded. The record is never cleared, so each
    // path is throttled once for the server's life.
    return FRequested.insert(path).second;
}

int TFakePhotoServer::EncodedPictures() const
{
    return FEncodings;
}

} // namespace pixhaul::fake
