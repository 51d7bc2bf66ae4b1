/*
 * Checks that ToolBarIcon takes a button's picture from the desktop icon theme where the theme has
 * one, and otherwise falls back to the program's own picture. A button that has only a caption
 * gets a null icon. The test builds a throwaway theme whose only picture is a red 20 x 20 print
 * icon, points Qt's theme search path and name at it, then restores both.
 */
#include "mainwindow/window/toolbarimages.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace toolbarimages_test {

using mainwindow::ToolBarIcon;

// Whether every pixel of the icon's 20 x 20 picture has the colour.
bool AllOf(const QIcon &icon, QColor colour)
{
    // Converting to ARGB32 lets pixelColor compare equal to the colour whatever format the pixmap
    // had.
    const QImage image = icon.pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != colour)
                return false;
    // A null image skips both loops, so this check keeps an empty icon from counting as all one
    // colour.
    return !image.isNull();
}

TEST(ToolBarImages, TheDesktopThemesPictureWhereItHasOneOurOwnElsewhere)
{
    // A theme with a picture for printing only.
    QTemporaryDir root;
    const QString theme = root.filePath("testtheme");
    ASSERT_TRUE(QDir().mkpath(theme + "/20x20/actions"));
    QFile index(theme + "/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=testtheme\nDirectories=20x20/actions\n\n"
                "[20x20/actions]\nSize=20\nType=Fixed\n");
    index.close();
    QImage red(20, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(theme + "/20x20/actions/document-print.png"));

    // The theme settings are process-wide, so they are saved here and restored before the last
    // checks, which need the normal theme again.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({root.path()});
    QIcon::setThemeName("testtheme");
    EXPECT_TRUE(AllOf(ToolBarIcon("printbtn"), Qt::red));
    EXPECT_FALSE(ToolBarIcon("SaveBtn").isNull()) << "not in the theme: our own";
    EXPECT_FALSE(AllOf(ToolBarIcon("SaveBtn"), Qt::red));
    QIcon::setThemeName(name);
    QIcon::setThemeSearchPaths(paths);

    EXPECT_FALSE(AllOf(ToolBarIcon("printbtn"), Qt::red)) << "without the theme: our own";
    EXPECT_TRUE(ToolBarIcon("StartStopbutton").isNull()) << "a caption, no picture";
}

} // namespace toolbarimages_test
