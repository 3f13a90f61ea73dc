#pragma once

#include "BelvaneCore/services/AudioImporting.h"
#include "tests/support/fakes/Gate.h"
#include "tests/support/fakes/Script.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace belvane::test {

// Importer for view-model tests. Without a scripted answer inspect() returns
// documentFor(the path's file URL, 60 s). The gate holds inspect() before it
// answers.
class FakeAudioImporter : public AudioImporting {
public:
    FakeAudioImporter();

    QCoro::Task<AudioDocument> inspect(QString path, std::stop_token stop) override;

    Script<AudioDocument>& inspectResults() { return m_inspectResults; }
    Gate& inspectGate() { return m_inspectGate; }
    const std::vector<QString>& inspectCalls() const { return m_inspectCalls; }

    // A plausible document of a user's file: a new id, the file name as display
    // name, 44.1 kHz stereo.
    static AudioDocument documentFor(const QUrl& url, double duration);

private:
    Script<AudioDocument> m_inspectResults { "inspect" };
    Gate m_inspectGate;
    std::vector<QString> m_inspectCalls;
};

} // namespace belvane::test
