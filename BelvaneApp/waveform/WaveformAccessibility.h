#pragma once

#include <QObject>

class QAccessibleInterface;

namespace belvane {

class WaveformContentView;

// The parts of the detail waveform that screen readers see as elements of
// their own although they are painted: the selection, its two handles and the
// playhead. Each is a small object named by its identifier, so tests and the
// accessibility tree find it like a widget.
class WaveformAccessibleElement final : public QObject {
    Q_OBJECT

public:
    enum class Kind { selection, startHandle, endHandle, playhead };

    WaveformAccessibleElement(Kind kind, WaveformContentView* view);

    Kind kind() const { return m_kind; }
    WaveformContentView* view() const { return m_view; }
    // Whether the element is in the accessibility tree right now.
    bool isPresent() const;

private:
    Kind m_kind;
    WaveformContentView* m_view;
};

// Makes Qt build the waveform's own interfaces; safe to call more than once.
void installWaveformAccessibility();
// Tells assistive technology the new values of the view's sliders.
void announceWaveformValues(WaveformContentView* view);

} // namespace belvane
