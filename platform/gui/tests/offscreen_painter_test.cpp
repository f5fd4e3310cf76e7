/*
 * Checks painting through a buffer that reaches the target in one step, and messages posted to an
 * object's event queue. The buffer is written back when the offscreen painter is destroyed, so it
 * has to go before the painter it was made from; the tests arrange that by scopes and by the order
 * of declaration, and read the finished target afterwards.
 */
#include "platform/gui/offscreen_painter.h"
#include "platform/gui/posted_message.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace {

TEST(OffscreenPainter, PaintsTheAreaAtOnceAtTheSamePlace)
{
    QImage target(60, 40, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        // A background unlike the target's white shows which pixels the buffer covered, even where
        // nothing was drawn.
        painter.setBackground(Qt::yellow);
        {
            gui::OffscreenPainter offscreen(painter, QRect(10, 5, 20, 10));
            ASSERT_TRUE(offscreen.IsOffscreen());
            EXPECT_EQ(offscreen.Pixmap().size(), QSize(20, 10));
            // Coordinates are the target's, not the buffer's: (12, 6) lies at (2, 1) inside the
            // buffer, whose corner is at (10, 5).
            offscreen.Painter().fillRect(QRect(12, 6, 2, 2), Qt::red);
            // Nothing reaches the target before the end.
            EXPECT_EQ(target.pixelColor(12, 6), QColor(Qt::white));
        }
    }
    EXPECT_EQ(target.pixelColor(12, 6), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(13, 7), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(10, 5), QColor(Qt::yellow)); // the background fill
    // The last pixel of the area: 10 + 20 - 1 across and 5 + 10 - 1 down.
    EXPECT_EQ(target.pixelColor(29, 14), QColor(Qt::yellow));
    EXPECT_EQ(target.pixelColor(30, 15), QColor(Qt::white)); // outside the area
    EXPECT_EQ(target.pixelColor(9, 5), QColor(Qt::white));
}

TEST(OffscreenPainter, ScaledTargetKeepsLogicalCoordinates)
{
    QImage target(80, 80, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        painter.scale(2, 2);
        gui::OffscreenPainter offscreen(painter, QRect(5, 5, 10, 10));
        // The buffer has the device size of the area.
        EXPECT_EQ(offscreen.Pixmap().size(), QSize(20, 20));
        // At a scale of 2 this one logical pixel covers device pixels 12 and 13 in both
        // directions; 14 is the first beyond it.
        offscreen.Painter().fillRect(QRect(6, 6, 1, 1), Qt::blue);
    }
    EXPECT_EQ(target.pixelColor(12, 12), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(13, 13), QColor(Qt::blue));
    EXPECT_NE(target.pixelColor(14, 14), QColor(Qt::blue));
}

TEST(OffscreenPainter, WithoutAnAreaBuffersTheClip)
{
    QImage target(50, 50, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        painter.setClipRect(QRect(0, 0, 10, 10));
        gui::OffscreenPainter offscreen(painter);
        // Given no rectangle, the painter must take the clip and not the whole 50 by 50 image.
        EXPECT_EQ(offscreen.Area(), QRect(0, 0, 10, 10));
    }
}

class MessageReceiver : public QObject
{
public:
    bool event(QEvent* e) override
    {
        // The type check comes first because the cast below is unchecked; other events go on to
        // QObject.
        if (e->type() != gui::MessageEvent::EventType())
            return QObject::event(e);
        const auto* m = static_cast<gui::MessageEvent*>(e);
        messages.push_back({m->Message(), m->WParam(), m->LParam()});
        return true;
    }
    struct Message
    {
        UINT message;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Message> messages;
};

TEST(PostedMessage, ArrivesLaterOnTheReceiversThread)
{
    MessageReceiver receiver;
    EXPECT_FALSE(gui::PostMessage(nullptr, 0x8001, 0, 0));
    // Message 0 is refused, just as a null receiver is.
    EXPECT_FALSE(gui::PostMessage(&receiver, 0, 0, 0));
    EXPECT_TRUE(gui::PostMessage(&receiver, 0x8001, 2, 3));
    EXPECT_TRUE(receiver.messages.empty());
    QDeadlineTimer deadline(10000);
    // Each pass handles events for up to 50 ms; the deadline turns a lost message into a failed
    // test instead of an endless loop.
    while (receiver.messages.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(receiver.messages.size(), 1u);
    EXPECT_EQ(receiver.messages[0].message, 0x8001u);
    EXPECT_EQ(receiver.messages[0].w, 2u);
    EXPECT_EQ(receiver.messages[0].l, 3);
}
} // namespace
