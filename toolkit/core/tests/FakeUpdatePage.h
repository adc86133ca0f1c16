#pragma once

// A stand-in product site for update-check tests, served on 127.0.0.1 for one test:
//
//   /product          the product page (set with SetPage)
//   /second           a second page, for QuarnRedirection (set with SetSecondPage)
//   /files/NAME       the update file (set with SetFile); requests are counted
//   /missing          404, with a page holding a newer version that must not be read
//   /moved            302 to /product
//   /away             302 to the same port on 127.0.0.2, an address the check must refuse
//   /slow             the product page, held back until ReleaseSlow (or 30 s); SlowArrived
//                     opens when the request came in
//
// and an HTTPS server on 127.0.0.1 with a self-signed certificate, which a client trusts only
// when told to.

#include "LocalHttpServer.h"
#include "UpdateCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <string>

namespace quarn::testing {

// A page holding the non-empty tags of `tags` between some ordinary markup.
inline std::string UpdatePageHtml(const quarn::TVersionTags &tags)
{
    const struct {
        const char *Name;
        const QString &Value;
    } fields[] = {
        {"QuarnAuthor", tags.Author},         {"QuarnEmail", tags.Email},
        {"QuarnClientSideName", tags.ClientSideName}, {"QuarnDownload", tags.Download},
        {"QuarnProduct", tags.Product},       {"QuarnRedirection", tags.Redirection},
        {"QuarnRunParameters", tags.RunParameters}, {"QuarnVersion", tags.Version},
    };
    std::string page = "<html><head><title>Product</title></head><body>\n<p>Our product.</p>\n";
    for (const auto &field : fields)
        if (!field.Value.isEmpty())
            page += std::string("<") + field.Name + ">" + field.Value.toStdString() + "</" + field.Name + ">\n";
    return page + "</body></html>\n";
}

// A page with a version and, when given, a download address.
inline std::string UpdatePageHtml(const QString &version, const QString &download = {})
{
    quarn::TVersionTags tags;
    tags.Version = version;
    tags.Download = download;
    return UpdatePageHtml(tags);
}

class TFakeUpdatePage {
public:
    TFakeUpdatePage()
    {
        httplib::Server &server = FServer.Server();
        server.Get("/product", [this](const httplib::Request &, httplib::Response &response) {
            ++FRequests;
            response.set_content(Text(FPage), "text/html");
        });
        server.Get("/second", [this](const httplib::Request &, httplib::Response &response) {
            ++FRequests;
            response.set_content(Text(FSecondPage), "text/html");
        });
        server.Get(R"(/files/.*)", [this](const httplib::Request &, httplib::Response &response) {
            ++FRequests;
            ++FFileRequests;
            response.set_content(Text(FFile), "application/octet-stream");
        });
        server.Get("/missing", [this](const httplib::Request &, httplib::Response &response) {
            ++FRequests;
            response.status = 404;
            response.set_content(UpdatePageHtml(QStringLiteral("99.0")), "text/html");
        });
        server.Get("/moved", [this](const httplib::Request &, httplib::Response &response) {
            ++FRequests;
            response.set_redirect("/product");
        });
        server.Get("/away", [this](const httplib::Request &, httplib::Response &response) {
            ++FRequests;
            response.set_redirect("http://127.0.0.2:" + std::to_string(FServer.Port()) + "/product");
        });
        server.Get("/slow", [this](const httplib::Request &, httplib::Response &response) {
            ++FRequests;
            FSlowArrived.Open();
            FSlowReleased.Wait(std::chrono::seconds(30));
            FSlowAnswered = true;
            response.set_content(Text(FPage), "text/html");
        });
    }
    ~TFakeUpdatePage()
    {
        // A held request must not keep the server's threads waiting when the test ends early.
        FSlowReleased.Open();
    }
    TFakeUpdatePage(const TFakeUpdatePage &) = delete;
    TFakeUpdatePage &operator=(const TFakeUpdatePage &) = delete;

    void SetPage(const std::string &page) { SetText(FPage, page); }
    void SetSecondPage(const std::string &page) { SetText(FSecondPage, page); }
    void SetFile(const std::string &body) { SetText(FFile, body); }

    QString Url(const char *path) const { return FServer.Url(path); }
    int Port() const { return FServer.Port(); }
    int Requests() const { return FRequests; }
    int FileRequests() const { return FFileRequests; }

    // Whether the /slow request came in within `timeout`.
    bool WaitForSlowRequest(std::chrono::milliseconds timeout) { return FSlowArrived.Wait(timeout); }
    void ReleaseSlow() { FSlowReleased.Open(); }
    // Whether /slow has given its answer.
    bool SlowAnswered() const { return FSlowAnswered; }

private:
    std::string Text(const std::string &text)
    {
        std::lock_guard lock(FMutex);
        return text;
    }
    void SetText(std::string &target, const std::string &text)
    {
        std::lock_guard lock(FMutex);
        target = text;
    }

    std::mutex FMutex;
    std::string FPage, FSecondPage, FFile;
    std::atomic<int> FRequests{0};
    std::atomic<int> FFileRequests{0};
    TGate FSlowArrived, FSlowReleased;
    std::atomic<bool> FSlowAnswered{false};
    // Last, so that the server stops before the state its handlers use goes.
    TLocalServer FServer;
};

// A self-signed certificate for 127.0.0.1 and localhost (its own authority), valid from 2000
// to 2100, and its key: made for these tests and trusted nowhere else.
inline constexpr char LoopbackCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBZjCCAQ2gAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABBQMZwZDcLHUjmCC
p+ct6S5dy6tyGYexzBlsW8WXq1s+pyDa23j/C5Ogr719+sav2Xi9fFvfdgTdaG3l
/Nl+/7WjTjBMMBoGA1UdEQQTMBGHBH8AAAGCCWxvY2FsaG9zdDAPBgNVHRMBAf8E
BTADAQH/MB0GA1UdDgQWBBRQTkaCTWirT2iz+zThDGbS1HxfTTAKBggqhkjOPQQD
AgNHADBEAiAKyRklYdr4I0/KpxZ4x31zxLssaSWOYUK8RRGUXQAwhwIgIgxjv21i
1xV/e7EANtfBiEtCu2oB4uBrjexcRTfLp2o=
-----END CERTIFICATE-----
)";
inline constexpr char LoopbackKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg9fno8rk+1sh3Hwu+
CI++awHYIhNBvm+657spZpdUWUyhRANCAAQUDGcGQ3Cx1I5ggqfnLekuXcurchmH
scwZbFvFl6tbPqcg2tt4/wuToK+9ffrGr9l4vXxb33YE3Wht5fzZfv+1
-----END PRIVATE KEY-----
)";

// An HTTPS server on 127.0.0.1 at a free port with LoopbackCertificate, serving on its own
// thread for one test.
class TLocalSecureServer {
public:
    TLocalSecureServer()
        : FCertificateFile(WriteFile(FFolder, "certificate.pem", LoopbackCertificate)),
          FKeyFile(WriteFile(FFolder, "key.pem", LoopbackKey)),
          FServer(QFile::encodeName(FCertificateFile).constData(), QFile::encodeName(FKeyFile).constData())
    {
        FServer.set_keep_alive_timeout(1);
        FPort = FServer.bind_to_any_port("127.0.0.1");
        FThread = std::thread([this] { FServer.listen_after_bind(); });
        while (FServer.is_valid() && !FServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TLocalSecureServer()
    {
        FServer.stop();
        FThread.join();
    }
    TLocalSecureServer(const TLocalSecureServer &) = delete;
    TLocalSecureServer &operator=(const TLocalSecureServer &) = delete;

    httplib::SSLServer &Server() { return FServer; }
    bool IsValid() const { return FServer.is_valid(); }
    QString Url(const char *path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(FPort).arg(QString::fromLatin1(path));
    }
    // The certificate as a PEM file, for a client told to trust it.
    QString CertificateFile() const { return FCertificateFile; }

private:
    static QString WriteFile(const QTemporaryDir &folder, const char *name, const char *text)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        return path;
    }

    QTemporaryDir FFolder;
    QString FCertificateFile, FKeyFile;
    httplib::SSLServer FServer;
    int FPort = 0;
    std::thread FThread;
};

} // namespace quarn::testing
