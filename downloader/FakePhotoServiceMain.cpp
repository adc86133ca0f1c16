// fake-photo-service: the stand-in photo service for tests and for trying Pixhaul without the
// internet. It prints the two configuration values that point Pixhaul at it, then serves until
// it gets SIGINT or SIGTERM.

#include "FakePhotoServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int at = 1; at < argc; ++at)
        arguments << QString::fromLocal8Bit(argv[at]);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(pixhaul::fake::ServiceUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    QString error;
    const auto options = pixhaul::fake::ParseServiceOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "fake-photo-service: %s\n%s", error.toLocal8Bit().constData(),
                     pixhaul::fake::ServiceUsage().toLocal8Bit().constData());
        return 2;
    }

    // The stop signals are taken by one thread with sigwait, blocked everywhere else.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    pixhaul::fake::TFakePhotoServer server(*options);
    if (server.Bind() < 0) {
        std::fprintf(stderr, "fake-photo-service: cannot listen on 127.0.0.1:%d\n", options->Port);
        return 1;
    }
    std::printf("fake-photo-service listening on %s\n", server.BaseUrl().toUtf8().constData());
    std::printf("PIXHAUL_REST_URL=%s\n", server.RestUrl().toUtf8().constData());
    std::printf("PIXHAUL_STATIC_URL=%s\n", server.StaticUrl().toUtf8().constData());
    std::fflush(stdout);

    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal that arrives before serving began waits until the server can be stopped.
        while (!ended && !server.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!ended)
            server.Stop();
    });
    server.Serve();
    ended = true;
    // Wakes the stopper when it still waits for a signal, so it can end too.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
