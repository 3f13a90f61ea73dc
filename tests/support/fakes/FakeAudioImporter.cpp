/*
 * Records each path, waits at the gate and replies from the script, whose fallback builds a
 * document from the latest recorded path.
 */
#include "tests/support/fakes/FakeAudioImporter.h"

#include "BelvaneCore/concurrency/Cancelled.h"

#include <QDateTime>
#include <QUuid>

#include <utility>

namespace belvane::test {

FakeAudioImporter::FakeAudioImporter()
{
    m_inspectResults.setFallback([this] { return documentFor(QUrl::fromLocalFile(m_inspectCalls.back()), 60.0); });
}

QCoro::Task<AudioDocument> FakeAudioImporter::inspect(QString path, std::stop_token stop)
{
    // Recorded before next() runs, since the fallback calls back() on this list and needs it not
    // to be empty.
    m_inspectCalls.push_back(std::move(path));
    co_await m_inspectGate.pass(stop);
    throwIfCancelled(stop);
    co_return m_inspectResults.next();
}

AudioDocument FakeAudioImporter::documentFor(const QUrl& url, double duration)
{
    return AudioDocument(QUuid::createUuid(), url, url.fileName(), duration, 44100.0, 2, false,
                         QDateTime::currentDateTimeUtc());
}

} // namespace belvane::test
