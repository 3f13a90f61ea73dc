#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;

namespace belvane {

class EditorViewModel;

// "Schnittschutz": the fade-in and fade-out switches. A switch is on while its
// fade is longer than 0; switching it on sets the standard 0.02 s, off sets 0,
// each one undo step. The boxes always show the model's value again, also
// after a change the view model ignored.
class FadeControls : public QWidget {
    Q_OBJECT
public:
    explicit FadeControls(EditorViewModel* model, QWidget* parent = nullptr);

    QCheckBox* fadeIn() const { return m_fadeIn; }
    QCheckBox* fadeOut() const { return m_fadeOut; }

    static constexpr double standardFade = 0.02;

private:
    void toggle(bool fadeIn, bool on);
    void refresh();

    QPointer<EditorViewModel> m_model;
    QCheckBox* m_fadeIn = nullptr;
    QCheckBox* m_fadeOut = nullptr;
};

} // namespace belvane
