#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace belvane::test {

// Fails the running test on a Qt warning, critical or fatal message that is
// not one of Qt's own known-harmless ones; every message is still written to
// standard error as Qt writes it. Outside a test Qt's own handler is in place.
class QtMessageGuard final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override;
    void OnTestEnd(const testing::TestInfo&) override;

    // Messages Qt raises by itself on the test platform, by exact text.
    static bool isKnownHarmless(const QString& message);
};

} // namespace belvane::test
