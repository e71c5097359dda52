#pragma once

#include "common/logging/abstractappender.h"
#include "common/logging/logger.h"

// Keeps the readers' error lines off the terminal while a fuzzer runs: the
// logger prints to stderr only while no appender is registered.
inline void silenceLog()
{
    class NullAppender : public AbstractAppender
    {
    protected:
        void append(const QDateTime&, Logger::LogLevel, const char*, int, const char*, const QString&) override {}
    };
    static NullAppender* appender = [] {
        auto* a = new NullAppender;
        loggerInstance()->registerAppender(a);
        return a;
    }();
    (void)appender;
}
