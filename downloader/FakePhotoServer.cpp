#include "FakePhotoServer.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <thread>

namespace pixhaul::fake {

namespace {

constexpr char XmlType[] = "text/xml; charset=utf-8";
constexpr char JpegType[] = "image/jpeg";
constexpr char SearchMethod[] = "flickr.photos.search";
constexpr size_t ServerThreads = 32;
constexpr char GarbageAnswer[] = "<html><body>Bad gateway <<< not an answer";

// The switches: name, what follows, and where the value goes.
enum class TValueKind { None, Integer, Text };
struct TSwitch {
    const char16_t *Name;
    TValueKind Kind;
    const char16_t *Help;
    void (*Apply)(TFakeServiceOptions &options, const QString &text, int number);
};
constexpr std::array<TSwitch, 8> Switches = {{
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
}};

void SetContent(httplib::Response &response, const QByteArray &bytes, const char *type)
{
    response.set_content(bytes.toStdString(), type);
}

} // namespace

std::optional<TFakeServiceOptions> ParseServiceOptions(const QStringList &arguments, QString &error)
{
    TFakeServiceOptions options;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const TSwitch *found = nullptr;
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
            text = arguments[++at];
            bool ok = true;
            if (found->Kind == TValueKind::Integer)
                number = text.toInt(&ok);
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
    for (const TSwitch &item : Switches)
        usage += QStringLiteral("  ") + QString::fromUtf16(item.Name) + u' ' + QString::fromUtf16(item.Help) + u'\n';
    return usage;
}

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
    Route();
}

TFakePhotoServer::~TFakePhotoServer() = default;

int TFakePhotoServer::Bind()
{
    if (FOptions.Port == 0)
        FPort = FServer->bind_to_any_port("127.0.0.1");
    else
        FPort = FServer->bind_to_port("127.0.0.1", FOptions.Port) ? FOptions.Port : -1;
    return FPort;
}

void TFakePhotoServer::Serve()
{
    FServer->listen_after_bind();
}

void TFakePhotoServer::Stop()
{
    FServer->stop();
}

bool TFakePhotoServer::IsRunning() const
{
    return FServer->is_running();
}

QString TFakePhotoServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(FPort);
}

void TFakePhotoServer::Route()
{
    FServer->Get("/services/rest/", [this](const httplib::Request &request, httplib::Response &response) {
        if (FOptions.SlowMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(FOptions.SlowMilliseconds));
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
            const QString page = QString::fromStdString(request.get_param_value("page"));
            answer = SearchAnswer(
                MatchingPhotos(FPhotos, QString::fromStdString(request.get_param_value("text"))),
                page.isEmpty() ? 1 : std::max(1, page.toInt()),
                QString::fromStdString(request.get_param_value("extras")), BaseUrl());
        }
        if (!FOptions.DropConnection) {
            SetContent(response, answer, XmlType);
            return;
        }
        // The whole length is announced and only the first half is sent.
        const std::string body = answer.toStdString();
        response.set_content_provider(body.size(), XmlType,
                                      [body](size_t offset, size_t, httplib::DataSink &sink) {
                                          if (offset > 0)
                                              return false;
                                          sink.write(body.data(), body.size() / 2);
                                          return true;
                                      });
    });
    FServer->Get(R"(/farm\d+/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        const QString path = QString::fromStdString(request.path);
        const std::optional<TPictureRequest> picture = FindPicture(FPhotos, path);
        if (!picture) {
            response.status = 404;
            response.set_content("<html><body>404 Not Found</body></html>", "text/html");
            return;
        }
        const bool thumbnail = path.endsWith(QStringLiteral("_m.jpg"));
        if (!thumbnail && FOptions.PictureStatus != 0) {
            response.status = FOptions.PictureStatus;
            response.set_content("<html><body>Refused on purpose</body></html>", "text/html");
            return;
        }
        SetContent(response, PictureJpeg(*picture), JpegType);
    });
}

} // namespace pixhaul::fake
