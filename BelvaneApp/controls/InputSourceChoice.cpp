/*
 * Lays a device menu button, or a plain chevron when there are no devices, over the corner of a
 * source card. setDevices() rebuilds the menu and swaps the two; a chosen entry passes its device
 * id to the callback. No layout manages the children: resizeEvent() stretches the card over the
 * whole widget, and placeMenu() puts both corner widgets on top of it.
 */
#include "BelvaneApp/controls/InputSourceChoice.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/Icons.h"
#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/PlainText.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/controls/SourceCardButton.h"

#include <QMenu>
#include <QToolButton>

namespace belvane {

InputSourceChoice::InputSourceChoice(std::function<void(std::uint32_t)> select, QWidget* parent)
    : QWidget(parent)
    , m_select(std::move(select))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_card = new SourceCardButton(QStringLiteral("Mikrofon"), QStringLiteral("audio-input-microphone"), QStringLiteral("source.input-device"), this);

    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("source.input-device-menu"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_menuButton->setIcon(symbolIcon(QStringLiteral("chevron.down.circle.fill"), theme::secondary(palette())));
    m_menuButton->setIconSize(QSize(metrics::sectionSymbol, metrics::sectionSymbol));
    m_menuButton->setToolTip(QStringLiteral("Audioeingang auswählen"));
    m_menuButton->setAccessibleName(QStringLiteral("Audioeingang auswählen"));
    // The arrow Qt adds to a menu button would sit beside the chevron.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_menuButton->setMenu(new QMenu(m_menuButton));

    m_placeholder = new DecorativeSymbol(QStringLiteral("chevron.down.circle.fill"), metrics::sectionSymbol, this);
    m_placeholder->setColour([](const QPalette& palette) { return theme::tertiary(palette); });
    // Must come last, as it uses the menu and the placeholder created above. It sets the initial
    // visibility, with the chevron shown.
    setDevices({});
}

void InputSourceChoice::setDevices(const std::vector<AudioInputDevice>& devices)
{
    // An unchanged list keeps its actions, so a repeated report does not rebuild the menu. The
    // second condition lets the constructor's first call through, where both lists are empty but
    // nothing has been shown yet.
    if (devices == m_devices && !m_menuButton->menu()->isEmpty())
        return;
    m_devices = devices;
    QMenu* menu = m_menuButton->menu();
    // Deletes the old actions, which the menu owns, and their connections with them.
    menu->clear();
    for (const AudioInputDevice& device : devices) {
        // Qt menus read a single & as a mnemonic mark, so the name is escaped first.
        QAction* action = menu->addAction(escapedMnemonic(device.name));
        action->setData(device.id);
        const std::uint32_t id = device.id;
        // The id is captured by value because the device reference ends with the loop pass. The
        // callback is called unchecked, so the constructor needs a real one: an empty
        // std::function would throw.
        connect(action, &QAction::triggered, this, [this, id] { m_select(id); });
    }
    m_menuButton->setVisible(!devices.empty());
    m_placeholder->setVisible(devices.empty());
    placeMenu();
}

void InputSourceChoice::setIncreasedContrast(bool increased)
{
    m_card->setIncreasedContrast(increased);
}

QSize InputSourceChoice::sizeHint() const
{
    // Without a layout QWidget has no size of its own to suggest, so the card's hints stand for
    // the whole widget.
    return m_card->sizeHint();
}

QSize InputSourceChoice::minimumSizeHint() const
{
    return m_card->minimumSizeHint();
}

void InputSourceChoice::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_card->setGeometry(rect());
    placeMenu();
}

void InputSourceChoice::placeMenu()
{
    for (QWidget* corner : {static_cast<QWidget*>(m_menuButton), static_cast<QWidget*>(m_placeholder)}) {
        const QSize size = corner->sizeHint();
        // Measured from the right edge: at a width of 200, an inset of 8 and a 20 wide corner, x
        // is 172.
        corner->setGeometry(width() - metrics::cardInset - size.width(), metrics::cardInset, size.width(), size.height());
        // The card fills the same area as a sibling; below it the button would be hidden and get
        // no clicks.
        corner->raise();
    }
}

} // namespace belvane
