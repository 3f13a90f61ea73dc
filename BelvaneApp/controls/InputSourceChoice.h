#pragma once

#include "BelvaneCore/domain/AudioInputDevice.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QToolButton;

namespace belvane {

class DecorativeSymbol;
class SourceCardButton;

// The "Mikrofon" card with the device menu on its top trailing corner. The
// menu button is the card's sibling, not its child, so it stays usable while
// the card is disabled. Without devices a plain chevron stands in its place.
class InputSourceChoice final : public QWidget {
    Q_OBJECT
public:
    // `select` gets the id of the device chosen in the menu.
    InputSourceChoice(std::function<void(std::uint32_t)> select, QWidget* parent = nullptr);

    SourceCardButton* card() const { return m_card; }
    QToolButton* menuButton() const { return m_menuButton; }
    // The menu lists the devices in this order, names shown verbatim.
    void setDevices(const std::vector<AudioInputDevice>& devices);
    void setIncreasedContrast(bool increased);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMenu();

    std::function<void(std::uint32_t)> m_select;
    SourceCardButton* m_card = nullptr;
    QToolButton* m_menuButton = nullptr;
    DecorativeSymbol* m_placeholder = nullptr;
    std::vector<AudioInputDevice> m_devices;
};

} // namespace belvane
