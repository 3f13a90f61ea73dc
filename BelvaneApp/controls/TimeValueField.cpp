#include "BelvaneApp/controls/TimeValueField.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/StyledLabel.h"

#include "BelvaneApp/presentation/AccessibleOverride.h"
#include "BelvaneApp/presentation/PlainText.h"
#include "BelvaneApp/presentation/ScrollingColumn.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/presentation/WrappingLabel.h"
#include "BelvaneApp/controls/TimeLineEdit.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace belvane {

namespace {

QString formatHint()
{
    return QStringLiteral("mm:ss.SS");
}

QString unreadableMessage()
{
    return QStringLiteral("Bitte mm:ss.SS eingeben.");
}

QString formatHelp()
{
    return QStringLiteral("Zeitformat Minuten:Sekunden.Hundertstel");
}

} // namespace

TimeValueField::TimeValueField(const QString& title, const QString& identifier, QWidget* parent)
    : QWidget(parent)
    , m_caption(new QLabel(this))
    , m_edit(new TimeLineEdit(this))
    , m_hint(new WrappingLabel(this, [this] { return std::max(m_caption->sizeHint().width(), m_edit->sizeHint().width()); }))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(metrics::hintGap);

    makePlainTextLabel(m_caption);
    applyTextStyle(m_caption, TextStyle::caption);
    setForeground(m_caption, theme::secondary(palette()));
    m_caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_caption->setObjectName(identifier + QStringLiteral(".label"));
    layout->addWidget(m_caption, 0, Qt::AlignLeading);

    m_edit->setObjectName(identifier);
    m_edit->setText(formatTime(m_value, true));
    layout->addWidget(m_edit, 0, Qt::AlignLeading);

    // A refusal wraps at the field's width and the field grows to hold it;
    // its length never widens the field.
    makePlainTextLabel(m_hint);
    m_hint->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    QSizePolicy wrapping(QSizePolicy::Ignored, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    m_hint->setSizePolicy(wrapping);
    applyTextStyle(m_hint, TextStyle::smallCaption);
    m_hint->setObjectName(identifier + QStringLiteral(".validation"));
    setAccessibleOverride(m_hint, {QAccessible::StaticText, false});
    layout->addWidget(m_hint);

    setTitle(title);
    updateHint();

    connect(m_edit, &QLineEdit::returnPressed, this, &TimeValueField::commit);
    connect(m_edit, &TimeLineEdit::focusGained, this, &TimeValueField::onFocusGained);
    connect(m_edit, &TimeLineEdit::focusLost, this, &TimeValueField::onFocusLost);
    connect(m_edit, &TimeLineEdit::escapePressed, this, &TimeValueField::revert);
}

void TimeValueField::setTitle(const QString& title)
{
    m_title = title;
    m_caption->setText(title);
    m_edit->setAccessibleName(title + QStringLiteral(", Zeit im Format Minuten Doppelpunkt Sekunden"));
}

void TimeValueField::setValue(double seconds)
{
    if (seconds == m_value)
        return;
    m_value = seconds;
    // While the user is typing the text stays; a refused one was given up.
    if (m_focusedByUser && !m_message)
        return;
    revert();
}

void TimeValueField::revert()
{
    m_edit->setText(formatTime(m_value, true));
    setMessage(std::nullopt);
}

void TimeValueField::setValidation(Validation check)
{
    m_validation = std::move(check);
}

QString TimeValueField::draft() const
{
    return m_edit->text();
}

QLineEdit* TimeValueField::lineEdit() const
{
    return m_edit;
}

void TimeValueField::commit()
{
    const std::optional<double> parsed = parseTimeText(m_edit->text());
    if (!parsed) {
        setMessage(unreadableMessage());
        return;
    }
    const double seconds = *parsed;
    if (m_validation) {
        std::optional<QString> refusal = m_validation(seconds);
        if (refusal) {
            setMessage(std::move(refusal));
            return;
        }
    }
    setMessage(std::nullopt);
    emit valueCommitted(seconds);
    m_edit->setText(formatTime(seconds, true));
    if (!m_focusedByUser)
        showCallerValue();
}

void TimeValueField::onFocusGained(Qt::FocusReason reason)
{
    // The window's first activation hands its focus to the first field in the
    // tab chain; a time field does not take it, so passing through commits
    // nothing (a commit rounds to hundredths and would edit the project).
    if (reason == Qt::ActiveWindowFocusReason && !m_everFocused) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_edit->hasFocus() && !m_focusedByUser)
                    m_edit->clearFocus();
            },
            Qt::QueuedConnection);
        return;
    }
    m_everFocused = true;
    m_focusedByUser = true;
}

void TimeValueField::onFocusLost(Qt::FocusReason reason)
{
    // A menu or another window (an alert that appears while typing) takes the
    // focus only for a while: the user is still in the field.
    if (!m_focusedByUser || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    m_focusedByUser = false;
    commit();
}

void TimeValueField::showCallerValue()
{
    // After an accepted commit that the caller ignored (it refuses edits
    // while it exports, say), the field shows what really holds.
    if (m_message)
        return;
    m_edit->setText(formatTime(m_value, true));
}

void TimeValueField::setMessage(std::optional<QString> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    updateHint();
    if (m_message)
        scrollIntoView(this);
}

void TimeValueField::updateHint()
{
    const bool refused = m_message.has_value();
    m_edit->setShowsError(refused);
    m_hint->setText(refused ? *m_message : formatHint());
    setForeground(m_hint, refused ? theme::recordRed() : theme::withOpacity(theme::secondary(palette()), 0.8));
    setPlainToolTip(m_hint, refused ? *m_message : formatHelp());
    m_hint->setAccessibleName(refused ? *m_message : formatHelp());
    setAccessibleHidden(m_hint, !refused);
}

} // namespace belvane
