/*
 * Checks how cancellation is told apart from failure and how Result stores either outcome of a
 * call. isCancellation looks into an exception_ptr, throwIfCancelled turns a stopped token into
 * Cancelled, and Result::capture holds back what its function throws until take() is called.
 */
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/concurrency/Result.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace belvane;

namespace {

struct CancellationRow {
    const char* name;
    std::exception_ptr error;
    bool cancellation;
};

class IsCancellation : public testing::TestWithParam<CancellationRow> {};

// The rows include a null pointer and a thrown int, so the check must cope with no error and with
// one not derived from std::exception.
INSTANTIATE_TEST_SUITE_P(
    Errors, IsCancellation,
    testing::Values(CancellationRow{"none", nullptr, false},
                    CancellationRow{"cancelled", std::make_exception_ptr(Cancelled{}), true},
                    CancellationRow{"otherStdError", std::make_exception_ptr(std::runtime_error("x")), false},
                    CancellationRow{"notAnException", std::make_exception_ptr(42), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(IsCancellation, tellsCancelledFromEverythingElse)
{
    EXPECT_EQ(isCancellation(GetParam().error), GetParam().cancellation);
}

TEST(Cancelled, throwIfCancelledThrowsOnlyAfterAStop)
{
    std::stop_source stop;
    EXPECT_NO_THROW(throwIfCancelled(stop.get_token()));
    // A default-constructed token has no stop source and so can never report a stop.
    EXPECT_NO_THROW(throwIfCancelled({}));
    stop.request_stop();
    EXPECT_THROW(throwIfCancelled(stop.get_token()), Cancelled);
}

TEST(Result, capturesTheValueOrTheTypedError)
{
    auto value = Result<std::string>::capture([] { return std::string("wert"); });
    EXPECT_TRUE(value.hasValue());
    EXPECT_EQ(value.take(), "wert");

    // The explicit int return type is needed: a body that only throws would be deduced as void and
    // not fit Result<int>.
    auto failed = Result<int>::capture([]() -> int { throw std::out_of_range("zu weit"); });
    EXPECT_FALSE(failed.hasValue());
    EXPECT_THROW(failed.take(), std::out_of_range);

    auto nothing = Result<void>::capture([] {});
    EXPECT_TRUE(nothing.hasValue());
    EXPECT_NO_THROW(nothing.take());
    // capture itself does not throw; the error comes out of take() with its type kept.
    EXPECT_THROW(Result<void>::capture([] { throw Cancelled{}; }).take(), Cancelled);
}

} // namespace
