/*
 * Tells whether a RecordingState is active and which source it has, and converts it to display
 * text and JSON. Much of this is done by std::visit over the variant, with one lambda per
 * alternative. caseName() gives the word that both the display text and the JSON encoder start
 * from, while decode() goes from a name's position back to an alternative. The variant, the name
 * table and the reader's list therefore have to keep one common order.
 */
#include "BelvaneCore/domain/RecordingState.h"

#include "BelvaneCore/json/JsonRecord.h"

namespace {

// Joins several lambdas into one object whose call operators overload each other, so std::visit
// picks the one for the alternative held. An alternative without a matching lambda stops the build
// instead of being skipped at run time.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};

} // namespace

namespace belvane {

namespace {

// Nests when the value is itself a source text: "preparing" with "file(song.mp3)" gives
// "preparing(file(song.mp3))".
QString withValue(const QString& name, const QString& value)
{
    return name + u'(' + value + u')';
}

} // namespace

// Shows just the file name of a url, so files of the same name in different folders read alike.
QString displayText(const AudioSource& source)
{
    return std::visit(Overloaded {
                          [](const AudioSource::File& c) {
                              return QStringLiteral("file(") + c.url.fileName() + u')';
                          },
                          [](const AudioSource::SystemAudio&) { return QStringLiteral("systemAudio"); },
                          [](const AudioSource::InputDevice& c) {
                              return QStringLiteral("inputDevice(") + c.device.name + u')';
                          },
                      },
                      source.value);
}

// The state machine refuses a start while this is true and a cancel while it is false, so a new
// busy state has to be listed here as well.
bool RecordingState::isActive() const
{
    return is<RequestingPermission>() || is<Preparing>() || is<Recording>() || is<Stopping>();
}

// std::visit needs one return type from all the lambdas, hence the spelled-out optional where a
// plain source or nullopt is returned. Cancelled and Failed pass on their own optional, which may
// be empty.
std::optional<AudioSource> RecordingState::activeSource() const
{
    return std::visit(Overloaded {
                          [](const Idle&) -> std::optional<AudioSource> { return std::nullopt; },
                          [](const RequestingPermission& c) -> std::optional<AudioSource> { return c.source; },
                          [](const Preparing& c) -> std::optional<AudioSource> { return c.source; },
                          [](const Recording& c) -> std::optional<AudioSource> { return c.session.source; },
                          [](const Stopping& c) -> std::optional<AudioSource> { return c.session.source; },
                          [](const Completed& c) -> std::optional<AudioSource> { return c.result.session.source; },
                          [](const Cancelled& c) { return c.source; },
                          [](const Failed& c) { return c.failure.source; },
                      },
                      value);
}

// Indexes the table with the variant's position, so Completed, at index 5, gives "completed". A
// name out of place would mislabel states, and a missing one would let the last index run past the
// table.
QString RecordingState::caseName() const
{
    static const char16_t* const names[] = {
        u"idle", u"requestingPermission", u"preparing", u"recording",
        u"stopping", u"completed", u"cancelled", u"failed",
    };
    return QString::fromUtf16(names[value.index()]);
}

// The free function is called as belvane::displayText because this member hides it. Completed
// shows the document's name and Failed its message, not the source.
QString RecordingState::displayText() const
{
    const QString name = caseName();
    return std::visit(Overloaded {
                          [&](const Idle&) { return name; },
                          [&](const RequestingPermission& c) { return withValue(name, belvane::displayText(c.source)); },
                          [&](const Preparing& c) { return withValue(name, belvane::displayText(c.source)); },
                          [&](const Recording& c) { return withValue(name, belvane::displayText(c.session.source)); },
                          [&](const Stopping& c) { return withValue(name, belvane::displayText(c.session.source)); },
                          [&](const Completed& c) { return withValue(name, c.result.document.displayName()); },
                          [&](const Cancelled& c) {
                              // An empty source leaves the bare "cancelled" without parentheses.
                              return c.source ? withValue(name, belvane::displayText(*c.source)) : name;
                          },
                          [&](const Failed& c) { return withValue(name, c.failure.message); },
                      },
                      value);
}

} // namespace belvane

namespace belvane::json {

QJsonValue Codec<RecordingState>::encode(const RecordingState& state)
{
    using S = RecordingState;
    const QString name = state.caseName();
    return std::visit(Overloaded {
                          [&](const S::Idle&) { return caseObject(name); },
                          [&](const S::RequestingPermission& c) { return caseObject(name, c.source); },
                          [&](const S::Preparing& c) { return caseObject(name, c.source); },
                          [&](const S::Recording& c) { return caseObject(name, c.session); },
                          [&](const S::Stopping& c) { return caseObject(name, c.session); },
                          [&](const S::Completed& c) { return caseObject(name, c.result); },
                          [&](const S::Cancelled& c) {
                              // Without a source the object is built from the name alone; decode()
                              // reads this case with optionalValue to match.
                              return c.source ? caseObject(name, *c.source) : caseObject(name);
                          },
                          [&](const S::Failed& c) { return caseObject(name, c.failure); },
                      },
                      state.value);
}

RecordingState Codec<RecordingState>::decode(const QJsonValue& value)
{
    using S = RecordingState;
    // The switch below relies on the order of this list: "stopping" stands at index 4, and case 4
    // reads a RecordingSession.
    const CaseReader reader(value, { u"idle", u"requestingPermission", u"preparing", u"recording",
                                     u"stopping", u"completed", u"cancelled", u"failed" });
    switch (reader.index()) {
    case 0:
        return S::Idle {};
    case 1:
        return S::RequestingPermission { reader.value<AudioSource>() };
    case 2:
        return S::Preparing { reader.value<AudioSource>() };
    case 3:
        return S::Recording { reader.value<RecordingSession>() };
    case 4:
        return S::Stopping { reader.value<RecordingSession>() };
    case 5:
        return S::Completed { reader.value<RecordingResult>() };
    case 6:
        return S::Cancelled { reader.optionalValue<AudioSource>() };
    // Stands for index 7, "failed", and leaves the function no path without a return.
    default:
        return S::Failed { reader.value<RecordingFailure>() };
    }
}

} // namespace belvane::json
