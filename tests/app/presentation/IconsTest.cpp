/*
 * Checks where symbol icons come from and in which colour they are drawn, by rendering them and
 * reading single pixels. The fixture swaps the process-wide icon theme for a tiny one written to a
 * scratch folder, or for a name without a theme, and puts the old one back afterwards. The tiny
 * theme's icons fill their whole square, so a painted corner tells them from the bundled symbols
 * used as a fallback. Other tests hold the list of roles against the bundled files in both
 * directions.
 */
#include "BelvaneApp/presentation/Icons.h"
#include "tests/support/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace belvane {
namespace {

// Whether the icon draws anything at 24 pixels.
bool draws(const QIcon& icon)
{
    // Looks at pixels because an icon can be non-null and still paint nothing. A null icon gives
    // an empty image, the loops do not run, and the answer is false.
    const QImage image = icon.pixmap(24, 24).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
        }
    }
    return false;
}

// The desktop's icon theme for one test: a named theme in its own folder, or none.
class IconThemeTest : public testing::Test {
protected:
    // Search paths and theme name are global to the process, so both are saved here and restored
    // after each test, even a failed one.
    void SetUp() override
    {
        m_paths = QIcon::themeSearchPaths();
        m_name = QIcon::themeName();
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }
    // A theme with three icons that fill their whole square: "media-playback-start"
    // in one colour, "media-skip-backward" in its symbolic form only, and
    // "media-playback-pause" in two colours.
    void useTinyTheme()
    {
        const QString root = test::scratchDirectory(QStringLiteral("icon-theme"));
        const QString theme = root + QStringLiteral("/tiny");
        ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/scalable/actions")));
        // The index has to list the folder for its icons to be found. The range from 8 to 512
        // covers the 24 pixels the tests ask for.
        writeFile(theme + QStringLiteral("/index.theme"),
                  "[Icon Theme]\nName=tiny\nDirectories=scalable/actions\n\n"
                  "[scalable/actions]\nSize=24\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        // The dark grey differs from the red the tests ask for, so a red pixel proves that the
        // icon was tinted.
        const QByteArray square = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" "
                                  "height=\"24\"><rect width=\"24\" height=\"24\" fill=\"#2e3436\"/></svg>";
        writeFile(theme + QStringLiteral("/scalable/actions/media-playback-start.svg"), square);
        // No file with the plain name exists, so the role can only be served by the "-symbolic"
        // one.
        writeFile(theme + QStringLiteral("/scalable/actions/media-skip-backward-symbolic.svg"), square);
        writeFile(theme + QStringLiteral("/scalable/actions/media-playback-pause.svg"),
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" height=\"24\">"
                  "<rect width=\"12\" height=\"24\" fill=\"#0000ff\"/>"
                  "<rect x=\"12\" width=\"12\" height=\"24\" fill=\"#ffff00\"/></svg>");
        // The scratch folder is the only search path, and it is set once the files are complete.
        QIcon::setThemeSearchPaths({root});
        QIcon::setThemeName(QStringLiteral("tiny"));
    }
    static void useNoTheme()
    {
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QStringLiteral("belvane-no-such-theme"));
    }

private:
    // Returns void because the ASSERT macros leave the function with a plain return. Truncating
    // replaces whatever an earlier run left in the file.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QStringList m_paths;
    QString m_name;
};

TEST_F(IconThemeTest, EveryRoleDrawsWithAndWithoutATheme)
{
    // The tiny theme covers three icons only, so the run with a theme also exercises the fallback
    // for the other roles.
    for (const bool withTheme : {false, true}) {
        if (withTheme)
            useTinyTheme();
        else
            useNoTheme();
        for (const QString& role : symbolRoles()) {
            EXPECT_TRUE(draws(symbolIcon(role))) << role.toStdString() << (withTheme ? " with" : " without") << " a theme";
            EXPECT_TRUE(draws(symbolSource(role))) << role.toStdString();
        }
    }
    // An unknown role gives a null icon instead of a placeholder.
    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol")).isNull());
}

TEST_F(IconThemeTest, EveryBundledSymbolHasItsRole)
{
    const QStringList roles = symbolRoles();
    // completeBaseName() drops only the last suffix, so a file "a.b.svg" would need the role
    // "a.b".
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList(QDir::Files))
        EXPECT_TRUE(roles.contains(QFileInfo(file).completeBaseName())) << file.toStdString() << " has no role";
}

TEST_F(IconThemeTest, TheThemesIconIsTakenWhereItHasOneInTheAskedColour)
{
    const QColor red(255, 0, 0);
    // The bundled play symbol leaves its corners clear; the theme's fills them.
    useNoTheme();
    // The reference for the checks below: without a theme this corner is transparent, so paint
    // there later must come from the theme.
    EXPECT_EQ(symbolIcon(QStringLiteral("media-playback-start"), red).pixmap(24, 24).toImage().pixelColor(1, 1).alpha(), 0);

    useTinyTheme();
    // One role is found under its plain name, the other only in its symbolic form; both must be
    // tinted.
    for (const char* role : {"media-playback-start", "media-skip-backward"}) {
        const QImage fromTheme = symbolIcon(QString::fromLatin1(role), red).pixmap(24, 24).toImage();
        EXPECT_EQ(fromTheme.pixelColor(1, 1), red) << role;
        EXPECT_EQ(fromTheme.pixelColor(12, 12), red) << role;
    }
    // A full-colour icon keeps its colours: tinted it would be a blot.
    const QImage colourful = symbolIcon(QStringLiteral("media-playback-pause"), red).pixmap(24, 24).toImage();
    // Blue covers x from 0 to 11 and yellow from 12 to 23, so 3 and 20 sample each half well away
    // from the seam.
    EXPECT_EQ(colourful.pixelColor(3, 12), QColor(0, 0, 255));
    EXPECT_EQ(colourful.pixelColor(20, 12), QColor(255, 255, 0));
    // A role the theme lacks keeps the bundled symbol.
    const QImage fallback = symbolIcon(QStringLiteral("media-playback-stop"), red).pixmap(24, 24).toImage();
    // The red centre shows that the fallback is tinted too, and the clear corner that it is not
    // one of the theme's full squares.
    EXPECT_EQ(fallback.pixelColor(12, 12), red);
    EXPECT_EQ(fallback.pixelColor(0, 0).alpha(), 0);
}

} // namespace
} // namespace belvane
