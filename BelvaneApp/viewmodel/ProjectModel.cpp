/*
 * Holds the project's values and hands each assignment the signal that belongs to it. The last
 * export is tied to a token made of the document's id and the dirty state's current revision:
 * recordExport sets the tie, applyDirtyState breaks it when the revision moves, and
 * forgetLastExport drops it without marking it stale. setDocument itself writes just the document,
 * so a caller that opens another one resets the dependent values through their own writers.
 */
#include "BelvaneApp/viewmodel/ProjectModel.h"

namespace belvane {

std::optional<ProjectRevisionToken> ProjectModel::currentRevisionToken() const
{
    if (!m_document)
        return std::nullopt;
    return ProjectRevisionToken(m_document->id(), m_dirtyState.currentRevision);
}

bool ProjectModel::isLastExportCurrent() const
{
    // Two absent tokens compare equal, so has_value() gives the answer when there is neither an
    // export nor a document.
    return m_lastExport.has_value() && m_lastExportRevision == currentRevisionToken();
}

void ProjectModel::setZoom(double zoom)
{
    assign(m_zoom, zoom, &ProjectModel::zoomChanged);
}

void ProjectModel::setActiveBoundary(SelectionBoundary boundary)
{
    assign(m_activeBoundary, boundary, &ProjectModel::activeBoundaryChanged);
}

void ProjectModel::setDocument(std::optional<AudioDocument> document)
{
    assign(m_document, std::move(document), &ProjectModel::documentChanged);
}

void ProjectModel::setSelection(std::optional<TimeSelection> selection)
{
    assign(m_selection, std::move(selection), &ProjectModel::selectionChanged);
}

void ProjectModel::setExportConfiguration(ExportConfiguration configuration)
{
    assign(m_exportConfiguration, std::move(configuration), &ProjectModel::exportConfigurationChanged);
}

void ProjectModel::setLoopEnabled(bool enabled)
{
    assign(m_loopEnabled, enabled, &ProjectModel::loopEnabledChanged);
}

void ProjectModel::advanceWaveformRevision()
{
    ++m_waveformRevision;
    emit waveformRevisionChanged(m_waveformRevision);
}

void ProjectModel::applyDirtyState(DirtyState state)
{
    // Read before the assignment overwrites it. A move from 4 to 5 withdraws the export; a change
    // of other counters at 4 keeps it.
    const std::int64_t revisionBefore = m_dirtyState.currentRevision;
    assign(m_dirtyState, state, &ProjectModel::dirtyStateChanged);
    if (m_dirtyState.currentRevision == revisionBefore)
        return;
    // Must precede the reset of m_lastExport, which this test reads.
    if (m_lastExport)
        assign(m_lastExportIsStale, true, &ProjectModel::lastExportIsStaleChanged);
    assign(m_lastExport, std::nullopt, &ProjectModel::lastExportChanged);
    m_lastExportRevision.reset();
}

void ProjectModel::recordExport(ExportVerification verification, std::optional<ProjectRevisionToken> revision)
{
    assign(m_lastExport, std::move(verification), &ProjectModel::lastExportChanged);
    assign(m_lastExportIsStale, false, &ProjectModel::lastExportIsStaleChanged);
    m_lastExportRevision = revision;
}

void ProjectModel::forgetLastExport()
{
    assign(m_lastExport, std::nullopt, &ProjectModel::lastExportChanged);
    assign(m_lastExportIsStale, false, &ProjectModel::lastExportIsStaleChanged);
    m_lastExportRevision.reset();
}

void ProjectModel::clearUndo()
{
    // The QPointer turns null when the stack is destroyed.
    if (m_undoStack)
        m_undoStack->clear();
}

} // namespace belvane
