/*
 * Renders a recording event as text for messages. caseName picks the name by the variant's index,
 * and displayText adds the payload in parentheses for the cases that carry one.
 */
#include "BelvaneCore/domain/RecordingEvent.h"

#include "BelvaneCore/domain/RecordingState.h"

namespace belvane {

namespace {

// Merges several lambdas into one visitor; the using declaration makes all their call operators
// take part in overload resolution.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};

} // namespace

QString RecordingEvent::caseName() const
{
    // The order must match the alternatives of Value: index 5 is PermissionGranted, so entry 5 is
    // "permissionGranted".
    static const char16_t* const names[] = {
        u"startRequested",    u"permissionDenied", u"prepared",
        u"finished",          u"failed",           u"permissionGranted",
        u"stopRequested",     u"cancelRequested",  u"reset",
    };
    return QString::fromUtf16(names[value.index()]);
}

QString RecordingEvent::displayText() const
{
    const QString name = caseName();
    const auto inParentheses = [&](const QString& text) { return name + u'(' + text + u')'; };
    // The generic lambda catches the cases without a payload; a lambda naming the exact type wins
    // over it.
    return std::visit(
        Overloaded {
            [&](const StartRequested& c) { return inParentheses(belvane::displayText(c.source)); },
            [&](const PermissionDenied& c) { return inParentheses(QStringLiteral("message: ") + c.message); },
            [&](const Prepared& c) { return inParentheses(belvane::displayText(c.session.source)); },
            [&](const Finished& c) { return inParentheses(c.document.displayName()); },
            [&](const Failed& c) {
                QString text = QStringLiteral("message: ") + c.message;
                if (c.recoverySuggestion)
                    text += QStringLiteral(", recoverySuggestion: ") + *c.recoverySuggestion;
                return inParentheses(text);
            },
            [&](const auto&) { return name; },
        },
        value);
}

} // namespace belvane
