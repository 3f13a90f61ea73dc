#pragma once

#include "BelvaneCore/services/AudioExporting.h"
#include "tests/support/fakes/Gate.h"
#include "tests/support/fakes/Script.h"

#include <vector>

namespace belvane::test {

// Exporter for view-model tests. exportAudio() waits at its gate (a stop there
// ends the export with Cancelled, as the real exporter does) and answers the
// scripted verification or error; without one it answers verificationFor(call).
class FakeAudioExporter : public AudioExporting {
public:
    struct ExportCall {
        QString sourcePath;
        QString destinationPath;
        TimeSelection selection;
        ExportConfiguration configuration;
    };

    QCoro::Task<ExportVerification> exportAudio(QString sourcePath, QString destinationPath,
                                                TimeSelection selection,
                                                ExportConfiguration configuration,
                                                std::stop_token stop) override;

    Script<ExportVerification>& exportResults() { return m_exportResults; }
    Gate& exportGate() { return m_exportGate; }
    const std::vector<ExportCall>& exportCalls() const { return m_exportCalls; }
    int cancelledExports() const { return m_cancelledExports; }

    // What a successful export of the call would report.
    static ExportVerification verificationFor(const ExportCall& call);

private:
    Script<ExportVerification> m_exportResults { "exportAudio" };
    Gate m_exportGate;
    std::vector<ExportCall> m_exportCalls;
    int m_cancelledExports = 0;
};

} // namespace belvane::test
