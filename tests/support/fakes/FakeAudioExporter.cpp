/*
 * Records each export, waits at the gate, then replies from the script or builds a result from the
 * call's own arguments. A cancelled export takes nothing from the script, so the queued answer
 * goes to the next call.
 */
#include "tests/support/fakes/FakeAudioExporter.h"

#include "BelvaneCore/concurrency/Cancelled.h"

#include <QUrl>

#include <utility>

namespace belvane::test {

QCoro::Task<ExportVerification> FakeAudioExporter::exportAudio(QString sourcePath, QString destinationPath,
                                                               TimeSelection selection,
                                                               ExportConfiguration configuration,
                                                               std::stop_token stop)
{
    m_exportCalls.push_back({ std::move(sourcePath), std::move(destinationPath), std::move(selection),
                              std::move(configuration) });
    // A copy, because another export may grow the vector during the wait and invalidate a
    // reference into it.
    const ExportCall call = m_exportCalls.back();
    try {
        co_await m_exportGate.pass(stop);
        throwIfCancelled(stop);
    } catch (const GateGone&) {
        // GateGone derives from Cancelled, so it has to be caught first: the counter below was
        // destroyed with the fake.
        throw;
    } catch (const Cancelled&) {
        ++m_cancelledExports;
        throw;
    }
    if (m_exportResults.isEmpty())
        co_return verificationFor(call);
    co_return m_exportResults.next();
}

ExportVerification FakeAudioExporter::verificationFor(const ExportCall& call)
{
    return ExportVerification(QUrl::fromLocalFile(call.destinationPath), call.selection.duration(),
                              QStringLiteral("AAC-LC / MPEG-4"), call.configuration.sampleRate,
                              call.configuration.channelCount, call.configuration.bitRate, 48'000,
                              true);
}

} // namespace belvane::test
