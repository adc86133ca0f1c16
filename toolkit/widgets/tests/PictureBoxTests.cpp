/*
 * Checks quarn::FitPictureRect, which returns the rectangle a picture of one size takes inside a
 * box under a fit rule. It also checks TPictureBox, which paints its picture in that rectangle
 * over a background colour.
 */
#include "PictureBox.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using quarn::FitPictureRect;
using quarn::TFitRule;

TEST(PictureBox, FitRules)
{
    // Worked case: 100 by 50 under FitInto in 400 by 400 scales by 4 to 400 by 200, centred at y =
    // (400 - 200) / 2 = 100. Under ShrinkToFit it keeps 100 by 50 at x = 150, y = 175. A
    // zero-sized picture, or a box with a zero side, gives an empty QRect.
    const struct {
        QSize Picture, Box;
        TFitRule Rule;
        QRect Expected;
    } cases[] = {
        // Fitted into the box: enlarged or reduced until one side touches it, centred.
        {{100, 50}, {400, 400}, TFitRule::FitInto, {0, 100, 400, 200}},
        {{1000, 2000}, {300, 300}, TFitRule::FitInto, {75, 0, 150, 300}},
        // Shrunk only: a picture that fits stays at its own size.
        {{100, 50}, {400, 400}, TFitRule::ShrinkToFit, {150, 175, 100, 50}},
        {{1000, 2000}, {300, 300}, TFitRule::ShrinkToFit, {75, 0, 150, 300}},
        {{300, 300}, {300, 300}, TFitRule::ShrinkToFit, {0, 0, 300, 300}},
        {{0, 0}, {300, 300}, TFitRule::FitInto, {}},
        {{10, 10}, {0, 300}, TFitRule::ShrinkToFit, {}},
    };
    for (const auto &item : cases)
        EXPECT_EQ(FitPictureRect(item.Picture, item.Box, item.Rule), item.Expected)
            << item.Picture.width() << "x" << item.Picture.height() << " in " << item.Box.width() << "x" << item.Box.height();
}

TEST(PictureBox, PaintsTheFittedPictureOnItsBackground)
{
    // A 10 by 10 red picture fits the 40 by 40 box, so ShrinkToFit keeps its size and centres it
    // over 15 to 24 on each axis. Pixel (20, 20) is therefore red and (2, 2) is the black
    // background. After Clear the picture is null and the centre paints black.
    quarn::TPictureBox box(TFitRule::ShrinkToFit, Qt::black);
    box.resize(40, 40);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    box.SetPicture(red);
    const QImage shown = box.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::black));
    box.Clear();
    EXPECT_TRUE(box.Picture().isNull());
    EXPECT_EQ(box.grab().toImage().pixelColor(20, 20), QColor(Qt::black));
}
