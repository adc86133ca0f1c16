#pragma once

// Test helpers that change process-wide settings and put them back at the end of a scope.

#include "ProgramFlavour.h"

#include <QByteArray>
#include <QtGlobal>

namespace quarn::testing {

// Sets (or, with a null value, removes) an environment variable and restores it at the end.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char *name, const QByteArray &value)
        : FName(name), FHadValue(qEnvironmentVariableIsSet(name)), FOldValue(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TScopedEnvironment()
    {
        if (FHadValue)
            qputenv(FName, FOldValue);
        else
            qunsetenv(FName);
    }
    TScopedEnvironment(const TScopedEnvironment &) = delete;
    TScopedEnvironment &operator=(const TScopedEnvironment &) = delete;

private:
    const char *FName;
    bool FHadValue;
    QByteArray FOldValue;
};

// Serves one program for the scope.
class TScopedFlavour {
public:
    explicit TScopedFlavour(TProgramFlavour flavour) : FOld(ProgramFlavour())
    {
        SetProgramFlavour(flavour);
    }
    ~TScopedFlavour() { SetProgramFlavour(FOld); }
    TScopedFlavour(const TScopedFlavour &) = delete;
    TScopedFlavour &operator=(const TScopedFlavour &) = delete;

private:
    TProgramFlavour FOld;
};

} // namespace quarn::testing
