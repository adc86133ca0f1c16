#pragma once

// The stand-in photo service on its own thread for one test, with the program's REST and
// picture addresses pointed at it for the test's scope.

#include "FakePhotoServer.h"
#include "PhotoSearch.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace pixhaul::testing {

class TRunningService {
public:
    explicit TRunningService(fake::TFakeServiceOptions options = {}) : FServer(options)
    {
        EXPECT_GT(FServer.Bind(), 0);
        FThread = std::thread([this] { FServer.Serve(); });
        while (!FServer.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FRest.emplace(RestUrlVariable, FServer.RestUrl().toUtf8());
        FStatic.emplace(StaticUrlVariable, FServer.StaticUrl().toUtf8());
    }
    ~TRunningService()
    {
        FServer.Stop();
        FThread.join();
    }
    TRunningService(const TRunningService &) = delete;
    TRunningService &operator=(const TRunningService &) = delete;

    fake::TFakePhotoServer &Server() { return FServer; }

private:
    fake::TFakePhotoServer FServer;
    std::thread FThread;
    std::optional<quarn::testing::TScopedEnvironment> FRest;
    std::optional<quarn::testing::TScopedEnvironment> FStatic;
};

} // namespace pixhaul::testing
