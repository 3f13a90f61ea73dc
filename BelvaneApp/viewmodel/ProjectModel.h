#pragma once

#include "BelvaneApp/viewmodel/ModelPart.h"
#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/DirtyState.h"
#include "BelvaneCore/domain/ExportConfiguration.h"
#include "BelvaneCore/domain/ExportVerification.h"
#include "BelvaneCore/domain/ProjectRevisionToken.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QPointer>
#include <QUndoStack>

#include <cstdint>
#include <optional>

namespace belvane {

// The project's values: the document, its selection and the boundary the
// keys move, the zoom, the export settings and the loop switch, the unsaved
// changes with the revision they make, the last export of that revision and
// the undo stack. Every part of the editor reads and writes the project here;
// the writers below are the parts' (no undo entry, no revision of their own).
class ProjectModel final : public ModelPart {
    Q_OBJECT

public:
    using ModelPart::ModelPart;

    const std::optional<AudioDocument>& document() const { return m_document; }
    const std::optional<TimeSelection>& selection() const { return m_selection; }
    SelectionBoundary activeBoundary() const { return m_activeBoundary; }
    double zoom() const { return m_zoom; }
    const ExportConfiguration& exportConfiguration() const { return m_exportConfiguration; }
    bool loopEnabled() const { return m_loopEnabled; }
    const DirtyState& dirtyState() const { return m_dirtyState; }
    // Moves with every change of the envelope or the live samples.
    std::uint64_t waveformRevision() const { return m_waveformRevision; }
    const std::optional<ExportVerification>& lastExport() const { return m_lastExport; }
    bool lastExportIsStale() const { return m_lastExportIsStale; }
    // The document and its current revision; absent without a document.
    std::optional<ProjectRevisionToken> currentRevisionToken() const;
    bool isLastExportCurrent() const;
    std::optional<ProjectRevisionToken> lastExportRevision() const { return m_lastExportRevision; }
    QUndoStack* undoStack() const { return m_undoStack; }

    // Zoom factor of the waveform editor; 1.0 at first.
    void setZoom(double zoom);
    void setActiveBoundary(SelectionBoundary boundary);
    // The window's undo stack; edits apply without undo while none is attached.
    void setUndoStack(QUndoStack* stack) { m_undoStack = stack; }

    void setDocument(std::optional<AudioDocument> document);
    void setSelection(std::optional<TimeSelection> selection);
    void setExportConfiguration(ExportConfiguration configuration);
    void setLoopEnabled(bool enabled);
    // Every change of the counters goes through here, so the last export is
    // withdrawn whenever the current revision moves.
    template <typename F>
    void mutateDirty(F&& change)
    {
        DirtyState next = m_dirtyState;
        change(next);
        applyDirtyState(next);
    }
    // Unsigned arithmetic wraps from the largest value to 0.
    void advanceWaveformRevision();
    void setWaveformRevision(std::uint64_t revision) { m_waveformRevision = revision; }
    // The export of `revision` becomes the last export.
    void recordExport(ExportVerification verification, std::optional<ProjectRevisionToken> revision);
    // The last export no longer belongs to the project (a new document).
    void forgetLastExport();
    void clearUndo();

signals:
    void documentChanged(const std::optional<belvane::AudioDocument>& document);
    void selectionChanged(const std::optional<belvane::TimeSelection>& selection);
    void activeBoundaryChanged(belvane::SelectionBoundary boundary);
    void zoomChanged(double zoom);
    void exportConfigurationChanged(const belvane::ExportConfiguration& configuration);
    void loopEnabledChanged(bool enabled);
    void dirtyStateChanged(const belvane::DirtyState& state);
    void waveformRevisionChanged(std::uint64_t revision);
    void lastExportChanged(const std::optional<belvane::ExportVerification>& verification);
    void lastExportIsStaleChanged(bool stale);

private:
    void applyDirtyState(DirtyState state);

    std::optional<AudioDocument> m_document;
    std::optional<TimeSelection> m_selection;
    SelectionBoundary m_activeBoundary = SelectionBoundary::start;
    double m_zoom = 1.0;
    ExportConfiguration m_exportConfiguration = ExportConfiguration::standard();
    bool m_loopEnabled = false;
    DirtyState m_dirtyState{0, 0, 0};
    std::uint64_t m_waveformRevision = 0;
    std::optional<ExportVerification> m_lastExport;
    bool m_lastExportIsStale = false;
    std::optional<ProjectRevisionToken> m_lastExportRevision;
    QPointer<QUndoStack> m_undoStack;
};

} // namespace belvane
