#include "BelvaneApp/presentation/Icons.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace belvane {
namespace {

TEST(Icons, bundledSymbolsArePaintedInTheAskedColour)
{
    const QIcon icon = symbolIcon(QStringLiteral("stop.fill"), QColor(255, 0, 0));
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(24, 24).toImage();
    // The middle of the filled square carries the colour, a corner stays clear.
    EXPECT_EQ(image.pixelColor(12, 12), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol")).isNull());
}

} // namespace
} // namespace belvane
