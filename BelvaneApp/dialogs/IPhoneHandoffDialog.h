#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

namespace belvane {

// The window-modal dialog after an .m4a export: the file, the three steps to a
// ringtone on the iPhone, and the way to the file. Linux has no AirDrop, so
// the primary action shows the file in the file manager, from where it goes
// to the phone; the dialog stays open meanwhile. Escape, the close button and
// "Später" reject it.
class IPhoneHandoffDialog : public QDialog {
    Q_OBJECT
public:
    IPhoneHandoffDialog(const QUrl& url, std::function<void()> reveal, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }

    // Its fixed width and the height its wrapped texts and step cards take at
    // that width; the window is sized from this before it is first shown.
    QSize sizeHint() const override;

private:
    QUrl m_url;
};

} // namespace belvane
