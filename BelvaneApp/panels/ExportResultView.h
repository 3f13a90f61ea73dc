#pragma once

#include "BelvaneCore/domain/ExportVerification.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

namespace belvane {

class EditorViewModel;
class ElidingLabel;

// The card of the last verified export: what was written (file name, format,
// bit rate, duration) and what to do next. An .m4a (in any case) is the
// GarageBand hand-off file and leads to the guide; any other file is handed
// on through the file manager, as Linux has no share dialog. `compact` stacks
// the card for the inspector and lets the detail take two lines.
class ExportResultView : public QFrame {
    Q_OBJECT
public:
    ExportResultView(EditorViewModel* model, const ExportVerification& verification, bool compact,
                     std::function<void()> showIPhoneHandoff, QWidget* parent = nullptr);

    void setExport(const ExportVerification& verification);

    // "Song.m4a · AAC-LC / MPEG-4 · 256 kbit/s · 00:30.00".
    static QString detailLine(const ExportVerification& verification);
    static bool isGarageBandFile(const QUrl& url);

private:
    void arrange();
    void reveal();

    QPointer<EditorViewModel> m_model;
    std::function<void()> m_showIPhoneHandoff;
    bool m_compact = false;
    QWidget* m_summary = nullptr;
    QWidget* m_actions = nullptr;
    QLabel* m_title = nullptr;
    ElidingLabel* m_detail = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_showGuide = nullptr;
    QPushButton* m_share = nullptr;
};

} // namespace belvane
