#pragma once

#include <QFrame>
#include <QUrl>

namespace belvane {

// The three steps from the exported .m4a to a ringtone on the iPhone, on a
// lightly tinted panel. The content is fixed; the file only names the guide's
// subject.
class IPhoneHandoffGuide : public QFrame {
    Q_OBJECT
public:
    explicit IPhoneHandoffGuide(const QUrl& url, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
};

} // namespace belvane
